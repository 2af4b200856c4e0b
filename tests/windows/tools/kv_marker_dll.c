/* A library that leaves a mark when a process loads it: a line appended to the file named by
 * KV_MARKER_FILE, with the path of the program that loaded it and its own. Planted beside a
 * program under the names of system libraries, it shows which the program took from its own
 * folder. */
#include <windows.h>

static void Append(HANDLE file, const char* text, DWORD size) {
    DWORD written = 0;
    WriteFile(file, text, size, &written, NULL);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t marker[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KV_MARKER_FILE", marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return TRUE;
    }
    HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return TRUE;
    }
    char path[MAX_PATH];
    Append(file, path, GetModuleFileNameA(NULL, path, MAX_PATH));
    Append(file, " loaded ", 8);
    Append(file, path, GetModuleFileNameA(instance, path, MAX_PATH));
    Append(file, "\r\n", 2);
    CloseHandle(file);
    return TRUE;
}

/* For rundll32, which loads the library by its path. */
__declspec(dllexport) void CALLBACK
    KvMarkerLoad(HWND window, HINSTANCE instance, LPSTR line, int show) {
    (void)window;
    (void)instance;
    (void)line;
    (void)show;
}
