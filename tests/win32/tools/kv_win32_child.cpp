// A child for the win32 tests: "sleep <ms>" waits, "exit <code> <ms>" waits and then ends
// with that exit code.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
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
