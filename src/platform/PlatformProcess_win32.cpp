// Processes on Windows: the Toolhelp snapshot, the sharing test of CreateFileW, and the
// elevated launch through the shell's "runas" verb.

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include "platform/Platform.h"
#include "platform/Win32Handles.h"
#include "platform/Win32Text.h"

namespace KvDownloader {

struct PlatformProcess {
    OwnedHandle handle;
};

std::vector<std::string> Platform::RunningProcessNames() {
    std::vector<std::string> names;
    const OwnedHandle snapshot = OwnValidHandle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return names;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        names.push_back(Narrow(entry.szExeFile));
    }
    return names;
}

bool Platform::IsFileInUse(const std::string& path) {
    const OwnedHandle file =
        OwnValidHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

void Platform::SetElevationHelper(const std::string&) {}

ElevatedLaunch Platform::LaunchElevated(const std::string& file, const std::string& parameters) {
    // Called on a worker thread: the shell may hand the verb to its extensions over COM, and
    // the thread may end as soon as the call returns.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const ComScope com(SUCCEEDED(init));
    const std::wstring wfile = Widen(file);
    const std::wstring wparameters = Widen(parameters);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // Failures are reported by our own page, not by a system error box.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = wfile.c_str();
    info.lpParameters = wparameters.c_str();
    info.nShow = SW_HIDE;

    ElevatedLaunch launch;
    if (ShellExecuteExW(&info)) {
        launch.result = ElevatedLaunchResult::Started;
        if (info.hProcess) {
            launch.process = new PlatformProcess{OwnedHandle(info.hProcess)};
        }
        return launch;
    }
    launch.error = GetLastError();
    launch.result = launch.error == ERROR_CANCELLED ? ElevatedLaunchResult::Declined
                                                    : ElevatedLaunchResult::Failed;
    return launch;
}

bool Platform::GetProcessExitCode(ProcessHandle process, unsigned long* exitCode) {
    DWORD code = 0;
    if (!process || !GetExitCodeProcess(process->handle.get(), &code)) {
        return false;
    }
    *exitCode = code;
    return true;
}

void Platform::CloseProcess(ProcessHandle process) {
    delete process;
}

}  // namespace KvDownloader
