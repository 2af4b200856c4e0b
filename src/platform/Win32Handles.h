#pragma once

// Owners for the system handles of the Win32 half of the platform layer (compiled only on
// Windows): each closes its handle when it goes, so no early return leaves one open.
#include <windows.h>
// windows.h first: the other system headers build on it.
#include <bcrypt.h>
#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>
#include <wintrust.h>

#include <memory>
#include <type_traits>

namespace KvDownloader {

// Kernel objects: files, snapshots, processes.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// For the calls that fail with INVALID_HANDLE_VALUE rather than null (CreateFileW,
// CreateToolhelp32Snapshot): the owner is then empty.
inline OwnedHandle OwnValidHandle(HANDLE handle) {
    return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

struct RegKeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedRegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;

struct AlgorithmCloser {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};
using OwnedAlgorithm = std::unique_ptr<void, AlgorithmCloser>;

struct HashDestroyer {
    void operator()(BCRYPT_HASH_HANDLE hash) const { BCryptDestroyHash(hash); }
};
using OwnedHash = std::unique_ptr<void, HashDestroyer>;

struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using OwnedInterface = std::unique_ptr<Interface, ComReleaser>;

// Undoes only the COM set-up this thread did itself.
class ComScope {
public:
    explicit ComScope(bool owned) : m_owned(owned) {}
    ~ComScope() {
        if (m_owned) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool m_owned;
};

struct BstrFreer {
    void operator()(BSTR text) const { SysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<OLECHAR, BstrFreer>;

inline OwnedBstr AllocBstr(const wchar_t* text) {
    return OwnedBstr(SysAllocString(text));
}

// WinVerifyTrust keeps what it found from its verify call until a close call with the same
// action and data. The owner points at the caller's data and frees only that state.
class TrustStateCloser {
public:
    explicit TrustStateCloser(const GUID& action) : m_action(action) {}
    void operator()(WINTRUST_DATA* data) const {
        GUID action = m_action;
        data->dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, data);
    }

private:
    GUID m_action;
};
using OwnedTrustState = std::unique_ptr<WINTRUST_DATA, TrustStateCloser>;

}  // namespace KvDownloader
