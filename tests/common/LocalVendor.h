#pragma once

#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ChildProcess.h"
#include "common/TempFolder.h"

namespace KvTest {

// The local vendor (tests/fixtures/local_vendor.py) on free loopback ports: nginx with a test
// CA for HTTPS, package files with Range and the API's usual answers, in front of a fixture
// that records requests and plays scripted answers. Started by the constructor, stopped by
// the destructor; everything it writes stays in its own temporary folder.
class LocalVendor {
public:
    // One scripted answer of the fixture (see local_vendor.py for the meaning of each field).
    struct Step {
        int status = 200;
        std::map<std::string, std::string> headers;
        std::string body;
        long long length = -1;  // >= 0: a generated body of this many bytes instead of body
        int repeat = 1;
        long long cutAfter = -1;  // >= 0: close the connection after this many body bytes
        int dripBytes = 0;
        int dripMs = 0;
        int delayMs = 0;
        bool noLength = false;  // no Content-Length; the body ends with the connection
        // With length: the request's Range of the generated body as a 206 (the whole body
        // when it asks for none).
        bool ranged = false;
    };

    // A plain answer, given repeat times.
    static Step Answer(int status, const std::string& body, int repeat = 1,
                       std::map<std::string, std::string> headers = {});

    // A request as the fixture recorded it.
    struct Request {
        std::string method;
        std::string path;  // with its query, exactly as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // First header of that name, compared without regard to case; "" when absent.
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
    };

    LocalVendor();
    ~LocalVendor();
    LocalVendor(const LocalVendor&) = delete;
    LocalVendor& operator=(const LocalVendor&) = delete;

    // One vendor for the whole test process, started on first use and stopped at exit.
    static LocalVendor& Shared();

    bool Started() const { return m_started; }
    // Trusted HTTPS (the test CA), plain HTTP, HTTPS with a certificate nobody vouches for,
    // and the fixture itself (plain HTTP, no nginx in between).
    std::string HttpsBase() const { return Value("KV_API_BASE"); }
    std::string HttpBase() const { return Value("KV_VENDOR_HTTP"); }
    std::string UntrustedBase() const { return Value("KV_VENDOR_UNTRUSTED"); }
    std::string FixtureBase() const { return Value("KV_VENDOR_FIXTURE"); }
    std::string CaFile() const { return Value("KV_CA_FILE"); }
    // Files here are served under /files/ on every base.
    std::string FilesDir() const { return Value("KV_VENDOR_FILES"); }
    // The file the demo's package answer points at ("/files/" + this name).
    static const char* PackageName() { return "PilvoSetup_2.1.0_x64.exe"; }

    // Points the program's server addresses and CA file here (KV_API_BASE, KV_WEB_BASE,
    // KV_TELEMETRY_BASE, KV_CA_FILE), for this process and the children it starts.
    void ExportEnvironment() const;

    // Scripts the answers for a path (without query); once they are used up the path answers
    // as usual again. An empty list removes the script.
    bool Script(const std::string& path, const std::vector<Step>& steps);
    // Forgets every script and recorded request.
    bool Reset();
    // Requests recorded so far whose path (without query) equals path, or all when empty.
    std::vector<Request> Requests(const std::string& path = std::string()) const;
    // The telemetry events posted so far ("/v1/event/send"), each body decoded to its event
    // by TelemetryEnvelope (null for a body it refuses).
    std::vector<Json::Value> Telemetry() const;
    // nginx's access log, one JSON object per request: method, uri, status, range, bytes.
    std::vector<Json::Value> AccessLog() const;

private:
    std::string Value(const std::string& key) const;
    bool Control(const std::string& method, const std::string& path, const std::string& body,
                 std::string* answer) const;

    TempFolder m_folder;
    std::unique_ptr<ChildProcess> m_process;
    std::map<std::string, std::string> m_env;
    bool m_started = false;
};

}  // namespace KvTest
