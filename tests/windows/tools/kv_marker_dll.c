/* A library that leaves a mark when a process loads it: the file named by KV_MARKER_FILE,
 * holding the path of the program that loaded it. Planted beside a program under the name of
 * a system library, it shows whether the program took it from its own folder. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t marker[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KV_MARKER_FILE", marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return TRUE;
    }
    HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return TRUE;
    }
    char program[MAX_PATH];
    const DWORD size = GetModuleFileNameA(NULL, program, MAX_PATH);
    DWORD written = 0;
    WriteFile(file, program, size, &written, NULL);
    CloseHandle(file);
    return TRUE;
}

/* For rundll32, which loads the library by its path. */
__declspec(dllexport) void CALLBACK KvMarkerLoad(HWND window, HINSTANCE instance, LPSTR line,
                                                 int show) {
    (void)window;
    (void)instance;
    (void)line;
    (void)show;
}
