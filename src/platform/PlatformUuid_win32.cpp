// The machine's hardware UUID from WMI (Win32_ComputerSystemProduct), every step logged.
#define _WIN32_DCOM
#include <windows.h>

#include <objbase.h>
#include <wbemidl.h>

#include <cstdio>

#include "platform/Platform.h"
#include "platform/Win32Handles.h"
#include "platform/Win32Text.h"

namespace KvDownloader {

namespace {

// COM answers these when it was set up earlier by someone else; both are fine for us.
constexpr HRESULT kChangedMode = static_cast<HRESULT>(0x80010106L);
constexpr HRESULT kTooLate = static_cast<HRESULT>(0x80010119L);

// Formats one printf-style line and hands it to the caller's sink. With an empty sink every call
// does nothing, so the query code can log without checking first.
class StepLog {
public:
    explicit StepLog(const std::function<void(const std::string&)>& sink) : m_sink(sink) {}

    // The arguments go on to a C variadic function, so they must match the format exactly. That is
    // why callers cast to unsigned long or int and pass c_str() instead of a std::string.
    template <typename... Args>
    void operator()(const char* format, Args... args) const {
        if (!m_sink) {
            return;
        }
        char line[256];
        // A longer message is cut to 255 characters and still terminated.
        std::snprintf(line, sizeof(line), format, args...);
        m_sink(line);
    }

private:
    // A reference, not a copy: the sink must outlive this object. MachineUuid meets this by
    // logging only while its own parameter is alive.
    const std::function<void(const std::string&)>& m_sink;
};

// HRESULT is signed, while %08lx expects an unsigned long.
unsigned long Hex(HRESULT hres) {
    return static_cast<unsigned long>(hres);
}

// Takes only the first row of the result. An empty string means there was no row or no usable
// UUID, and the log tells which.
std::string ReadUuid(IEnumWbemClassObject* enumerator, const StepLog& log) {
    IWbemClassObject* next = nullptr;
    ULONG returned = 0;
    // Waits without a time limit, because the query was started without waiting for its rows.
    const HRESULT hres = enumerator->Next(WBEM_INFINITE, 1, &next, &returned);
    const OwnedInterface<IWbemClassObject> object(next);
    // Running out of rows is a success code in WMI, so the count has to be checked as well; object
    // would be null below.
    if (FAILED(hres) || returned == 0) {
        log("getSysUUID: pEnumerator->Next failed or no result, hres=0x%08lx uReturn=%lu",
            Hex(hres), static_cast<unsigned long>(returned));
        return std::string();
    }
    std::string uuid;
    VARIANT value;
    // Makes the variant valid before Get, so that VariantClear can run even if Get fails and never
    // fills it.
    VariantInit(&value);
    const HRESULT got = object->Get(L"UUID", 0, &value, nullptr, nullptr);
    // The property can come back as a null variant, so the type is checked before bstrVal is read
    // from the union.
    if (SUCCEEDED(got) && value.vt == VT_BSTR && value.bstrVal) {
        uuid = Narrow(value.bstrVal);
        log("getSysUUID: uuid=%s", uuid.c_str());
    } else {
        log("getSysUUID: Get(UUID) failed or empty, hres=0x%08lx vt=%d", Hex(got),
            static_cast<int>(value.vt));
    }
    VariantClear(&value);
    return uuid;
}

// Each step needs the interface from the one before, and the first failure is logged and ends the
// chain. The owners are locals, so the interfaces are released in reverse order before MachineUuid
// leaves its COM scope.
std::string QueryUuid(const StepLog& log) {
    IWbemLocator* created = nullptr;
    HRESULT hres = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWbemLocator, reinterpret_cast<void**>(&created));
    const OwnedInterface<IWbemLocator> locator(created);
    if (FAILED(hres)) {
        log("getSysUUID: CoCreateInstance(WbemLocator) failed, hres=0x%08lx", Hex(hres));
        return std::string();
    }
    log("getSysUUID: CoCreateInstance ok");

    IWbemServices* connected = nullptr;
    // The temporary BSTR lives until the end of the full statement, so it is valid for the whole
    // call. Null user and password mean the current user's own identity.
    hres = locator->ConnectServer(AllocBstr(L"ROOT\\CIMV2").get(), nullptr, nullptr, nullptr, 0,
                                  nullptr, nullptr, &connected);
    const OwnedInterface<IWbemServices> services(connected);
    if (FAILED(hres)) {
        log("getSysUUID: ConnectServer failed, hres=0x%08lx", Hex(hres));
        return std::string();
    }
    log("getSysUUID: ConnectServer ok");

    // Sets the security for calls through this proxy. WMI needs the impersonation level to run the
    // query as the caller, so this comes before ExecQuery.
    hres =
        CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hres)) {
        log("getSysUUID: CoSetProxyBlanket failed, hres=0x%08lx", Hex(hres));
        return std::string();
    }
    log("getSysUUID: CoSetProxyBlanket ok");

    IEnumWbemClassObject* results = nullptr;
    // With these flags the call returns before the rows are ready, so a query error may first show
    // up in ReadUuid's Next.
    hres = services->ExecQuery(
        AllocBstr(L"WQL").get(), AllocBstr(L"SELECT UUID FROM Win32_ComputerSystemProduct").get(),
        WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &results);
    const OwnedInterface<IEnumWbemClassObject> enumerator(results);
    if (FAILED(hres)) {
        log("getSysUUID: ExecQuery failed, hres=0x%08lx", Hex(hres));
        return std::string();
    }
    log("getSysUUID: ExecQuery ok");
    return ReadUuid(enumerator.get(), log);
}

}  // namespace

std::string Platform::MachineUuid(const std::function<void(const std::string&)>& debugLog) {
    const StepLog log(debugLog);
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // kChangedMode means this thread already uses COM with another threading model. COM is usable
    // then, so the query goes ahead.
    if (FAILED(init) && init != kChangedMode) {
        log("getSysUUID: CoInitializeEx failed, hres=0x%08lx", Hex(init));
        return std::string();
    }
    // S_FALSE, for a thread already set up the same way, is a success and also needs a matching
    // uninitialize. kChangedMode is a failure code and must not be balanced, so owned is false for
    // it.
    const bool owned = SUCCEEDED(init);
    log("getSysUUID: CoInitializeEx ok, hres=0x%08lx, owned=%d", Hex(init), owned ? 1 : 0);
    ComScope com(owned);

    // This applies to the whole process and can be set only once, after COM is initialized. A
    // second call in the same process gives kTooLate, and the settings already in force are kept.
    const HRESULT security =
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(security) && security != kTooLate) {
        log("getSysUUID: CoInitializeSecurity failed, hres=0x%08lx", Hex(security));
        return std::string();
    }
    log("getSysUUID: CoInitializeSecurity ok, hres=0x%08lx", Hex(security));
    return QueryUuid(log);
}

}  // namespace KvDownloader
