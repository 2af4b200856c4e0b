#include "base/KvAppExit.h"

#include <wx/app.h>

namespace KvDownloader {

namespace {

std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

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
