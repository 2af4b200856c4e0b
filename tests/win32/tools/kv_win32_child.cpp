// A child for the win32 tests: "sleep <ms>" waits, "exit <code> <ms>" waits and then ends
// with that exit code; with no arguments it writes the name of the program that started it to
// a file beside itself, named like itself with ".parent" added.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring ParentName() {
    const DWORD self = GetCurrentProcessId();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return L"?";
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
        }
    }
    std::wstring name = L"?";
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent) {
            name = entry.szExeFile;
        }
    }
    CloseHandle(snapshot);
    return name;
}

int WriteParentName() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring file = std::wstring(path, n) + L".parent";
    const HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return 1;
    }
    const std::wstring name = ParentName();
    DWORD written = 0;
    WriteFile(out, name.data(), static_cast<DWORD>(name.size() * sizeof(wchar_t)), &written,
              nullptr);
    CloseHandle(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        return WriteParentName();
    }
    if (argc == 3 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "exit") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[3])));
        return std::atoi(argv[2]);
    }
    return 2;
}
