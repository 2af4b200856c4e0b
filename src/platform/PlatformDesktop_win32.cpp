// Programs and web pages started for the desktop user when we run elevated: the desktop's own
// shell (the one behind the taskbar and the desktop icons) is asked to start them, so they
// get the signed-in user's rights rather than the token "Run as administrator" gave us.

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlobj.h>

#include <cstdio>

#include "platform/Platform.h"
#include "platform/Win32Handles.h"
#include "platform/Win32Text.h"

namespace KvDownloader {

namespace {

// SID_STopLevelBrowser. The system's uuid library defines it in one object with every other
// system GUID, oleacc's included, which the toolkit links from oleacc: the two clash.
constexpr GUID kTopLevelBrowser = {
    0x4c96be40, 0x915c, 0x11cf, {0x99, 0xd3, 0x00, 0xaa, 0x00, 0x4a, 0xe8, 0x37}};

// The code is printed as eight hex digits, so E_ACCESSDENIED reads "hres=0x80070005". A text
// longer than 95 characters is cut to fit the buffer.
std::string Describe(const char* step, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed, hres=0x%08lx", step,
                  static_cast<unsigned long>(result));
    return text;
}

// Each step of the walk from the desktop's window to its shell's automation object.
template <typename Interface>
OwnedInterface<Interface> Ask(IUnknown* from, REFIID id, const char* step, std::string* error) {
    // QueryInterface hands back a reference of its own, which the returned owner takes over; the
    // caller still owns its reference to the object asked.
    void* found = nullptr;
    const HRESULT result = from->QueryInterface(id, &found);
    if (FAILED(result) || !found) {
        *error = Describe(step, result);
        return nullptr;
    }
    return OwnedInterface<Interface>(static_cast<Interface*>(found));
}

// Goes from the shell's list of windows to the desktop's window, then to its browser and that
// browser's active view. Every raw pointer gets an owner before the result is checked, so an early
// return releases whatever was obtained so far. On failure the result is null and error names the
// step that broke off.
OwnedInterface<IShellView> DesktopView(std::string* error) {
    IShellWindows* rawWindows = nullptr;
    // The local server context reaches the object in the shell's process. One created inside our
    // own process would act with our elevated rights, which is what this walk avoids.
    HRESULT result =
        CoCreateInstance(__uuidof(ShellWindows), nullptr, CLSCTX_LOCAL_SERVER,
                         __uuidof(IShellWindows), reinterpret_cast<void**>(&rawWindows));
    const OwnedInterface<IShellWindows> windows(rawWindows);
    if (FAILED(result) || !windows) {
        *error = Describe("ShellWindows", result);
        return nullptr;
    }
    VARIANT desktop;
    VariantInit(&desktop);
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT none;
    VariantInit(&none);
    long window = 0;
    IDispatch* rawDispatch = nullptr;
    result = windows->FindWindowSW(&desktop, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                                   &rawDispatch);
    const OwnedInterface<IDispatch> dispatch(rawDispatch);
    // S_FALSE means that no such window was found, yet FAILED() does not count it as an error, so
    // anything but S_OK ends the walk.
    if (result != S_OK || !dispatch) {
        *error = Describe("FindWindowSW", result);
        return nullptr;
    }
    const auto services = Ask<IServiceProvider>(dispatch.get(), __uuidof(IServiceProvider),
                                                "IServiceProvider", error);
    if (!services) {
        return nullptr;
    }
    IShellBrowser* rawBrowser = nullptr;
    result = services->QueryService(kTopLevelBrowser, __uuidof(IShellBrowser),
                                    reinterpret_cast<void**>(&rawBrowser));
    const OwnedInterface<IShellBrowser> browser(rawBrowser);
    if (FAILED(result) || !browser) {
        *error = Describe("QueryService", result);
        return nullptr;
    }
    IShellView* rawView = nullptr;
    result = browser->QueryActiveShellView(&rawView);
    OwnedInterface<IShellView> view(rawView);
    if (FAILED(result) || !view) {
        *error = Describe("QueryActiveShellView", result);
        return nullptr;
    }
    return view;
}

// Takes the automation object behind the view's background and asks it for its Application. That
// object lives in the shell's process, so a ShellExecute called on it runs there with the shell's
// rights.
OwnedInterface<IShellDispatch2> DesktopShell(std::string* error) {
    const OwnedInterface<IShellView> view = DesktopView(error);
    if (!view) {
        return nullptr;
    }
    IDispatch* rawBackground = nullptr;
    HRESULT result = view->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch),
                                         reinterpret_cast<void**>(&rawBackground));
    const OwnedInterface<IDispatch> background(rawBackground);
    if (FAILED(result) || !background) {
        *error = Describe("GetItemObject", result);
        return nullptr;
    }
    const auto folderView = Ask<IShellFolderViewDual>(
        background.get(), __uuidof(IShellFolderViewDual), "IShellFolderViewDual", error);
    if (!folderView) {
        return nullptr;
    }
    IDispatch* rawApplication = nullptr;
    result = folderView->get_Application(&rawApplication);
    const OwnedInterface<IDispatch> application(rawApplication);
    if (FAILED(result) || !application) {
        *error = Describe("Application", result);
        return nullptr;
    }
    return Ask<IShellDispatch2>(application.get(), __uuidof(IShellDispatch2), "IShellDispatch2",
                                error);
}

// Borrows the string without copying it: the VARIANT must not be cleared, and the string's owner
// has to outlive the call that uses it. A null string gives an empty VARIANT, which stands for an
// argument left out.
VARIANT Text(BSTR text) {
    VARIANT value;
    VariantInit(&value);
    if (text) {
        value.vt = VT_BSTR;
        value.bstrVal = text;
    }
    return value;
}

}  // namespace

// Also false when the token cannot be opened or queried, in which case StartAsDesktopUser answers
// NotNeeded and the caller starts the target itself.
bool Platform::IsElevated() {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
        return false;
    }
    const OwnedHandle token(rawToken);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size) &&
           elevation.TokenIsElevated != 0;
}

// On failure the reason is written through error, which must therefore not be null; the other
// results leave it untouched.
DesktopStart Platform::StartAsDesktopUser(const std::string& target, const std::string& directory,
                                          std::string* error) {
    if (!IsElevated()) {
        return DesktopStart::NotNeeded;
    }
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Declared ahead of the interfaces below, so they are released before COM is closed. S_FALSE,
    // for a thread already initialized in this mode, counts as success and needs its own closing
    // call; a thread in the other mode gives a failure, which must not be balanced.
    const ComScope com(SUCCEEDED(init));
    std::string why;
    const OwnedInterface<IShellDispatch2> shell = DesktopShell(&why);
    if (!shell) {
        *error = why;
        return DesktopStart::Failed;
    }
    const OwnedBstr file = AllocBstr(Widen(target).c_str());
    // An empty directory stays a null string, which Text() turns into an omitted argument.
    const OwnedBstr folder = directory.empty() ? nullptr : AllocBstr(Widen(directory).c_str());
    VARIANT none;
    VariantInit(&none);
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    // The arguments go by position: file, parameters, directory, verb, show. With parameters and
    // verb empty, the shell applies the target's default action, so a web address opens in the
    // browser and a program simply runs.
    const HRESULT result = shell->ShellExecute(file.get(), none, Text(folder.get()), none, show);
    if (FAILED(result)) {
        *error = Describe("ShellExecute", result);
        return DesktopStart::Failed;
    }
    return DesktopStart::Started;
}

}  // namespace KvDownloader
