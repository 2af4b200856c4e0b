// The demo product installed by the demo package as "Pilvo.exe". When started it appends one
// line to a trace file and ends, so a test or a demo run can see that it was started.
// The trace goes to $KV_DEMO_TRACE when set, otherwise to "pilvo-started.txt" beside the
// program. Plain C++ so it builds for Linux and, with mingw, for Windows.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
// windows.h first: tlhelp32.h builds on it.
#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path OwnFolder(const char* argv0) {
    std::error_code ec;
#ifdef _WIN32
    wchar_t buf[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        return fs::path(std::wstring(buf, n)).parent_path();
    }
#else
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return self.parent_path();
    }
#endif
    return fs::absolute(argv0, ec).parent_path();
}

#ifdef _WIN32
// Which program started this one: the installer, or the desktop's shell on its behalf.
std::string ParentName() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return "?";
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
        }
    }
    std::string name = "?";
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent) {
            char utf8[MAX_PATH * 3] = {};
            WideCharToMultiByte(CP_UTF8, 0, entry.szExeFile, -1, utf8, sizeof(utf8), nullptr,
                                nullptr);
            name = utf8;
        }
    }
    CloseHandle(snapshot);
    return name;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("KV_DEMO_TRACE");
    const fs::path trace = (env && *env) ? fs::path(env) : OwnFolder(argv[0]) / "pilvo-started.txt";
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::ofstream out(trace, std::ios::app);
    out << "Pilvo started, pid " << getpid() << ", time " << now << ", args";
    for (int i = 1; i < argc; ++i) {
        out << " " << argv[i];
    }
    // What the installer's own start-up sets for its toolkit must not reach the product.
    if (const char* gl = std::getenv("GDK_GL")) {
        out << ", GDK_GL=" << gl;
    }
#ifdef _WIN32
    out << ", parent " << ParentName();
#endif
    out << "\n";
    out.close();
    if (!out) {
        std::cerr << "Pilvo: cannot write " << trace.string() << "\n";
        return 1;
    }
    std::cout << "Pilvo 2.1.0 (demo) started; trace in " << trace.string() << "\n";
    return 0;
}
