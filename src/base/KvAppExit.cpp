/*
 * Holds the process's exit code and a replaceable exit action, which ExitApplication runs in place
 * of wxExit when one is set.
 */
#include "base/KvAppExit.h"

#include <wx/app.h>

namespace KvDownloader {

namespace {

// Function-local, so it exists on first use, even during static initialization.
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

int& ExitCodeSlot() {
    static int code = -1;
    return code;
}

}  // namespace

void SetExitCode(int code) {
    ExitCodeSlot() = code;
}

int GetExitCode() {
    return ExitCodeSlot();
}

void ExitApplication() {
    if (Handler()) {
        Handler()();
        return;
    }
    wxExit();
}

void SetExitHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

}  // namespace KvDownloader
