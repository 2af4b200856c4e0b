/*
 * Runs the vendor script as a child process and talks to it over HTTP with libcurl. The
 * constructor waits for an environment file that the script leaves in the temporary folder; the
 * base addresses and paths handed out later are looked up in that map and are empty strings until
 * it has been read. Scripts, resets and request listings go through Control as JSON, with bodies
 * in base64 so that any bytes survive, while the access log is read straight from disk.
 */
#include "common/LocalVendor.h"

#include <curl/curl.h>
#include <unistd.h>
#include <wx/base64.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/TelemetryEnvelope.h"

namespace KvTest {

namespace {

// Upper limit of the constructor's wait, which ends sooner when the file appears or the script
// exits.
constexpr int kStartSeconds = 30;

// libcurl's write callback, called once for each piece of a response, hence the append. Returning
// anything but the full byte count would make libcurl abort the transfer.
size_t AppendTo(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// HTTP header names ignore case. The casts matter because std::tolower is undefined for negative
// char values.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Splits at the first '=', so a value may hold more of them: "A=b=c" gives key "A" and value
// "b=c". Lines without '=' are skipped, a repeated key keeps its last value, and an unreadable
// file gives an empty map.
std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

// Sends either length or body, never both: a length of 0 or more wins and the body is left out.
// cut_after is sent only when it is not negative, so 0 is a real setting and differs from the
// default of -1.
Json::Value StepJson(const LocalVendor::Step& step) {
    Json::Value json(Json::objectValue);
    json["status"] = step.status;
    for (const auto& header : step.headers) {
        json["headers"][header.first] = header.second;
    }
    if (step.length >= 0) {
        json["length"] = static_cast<Json::Int64>(step.length);
    } else {
        json["body_b64"] = wxBase64Encode(step.body.data(), step.body.size()).utf8_string();
    }
    json["repeat"] = step.repeat;
    if (step.cutAfter >= 0) {
        json["cut_after"] = static_cast<Json::Int64>(step.cutAfter);
    }
    json["drip_bytes"] = step.dripBytes;
    json["drip_ms"] = step.dripMs;
    json["delay_ms"] = step.delayMs;
    json["no_length"] = step.noLength;
    json["ranged"] = step.ranged;
    return json;
}

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool Parse(const std::string& text, Json::Value* value) {
    Json::CharReaderBuilder builder;
    std::istringstream in(text);
    std::string errors;
    return Json::parseFromStream(builder, in, value, &errors);
}

}  // namespace

LocalVendor::Step LocalVendor::Answer(int status, const std::string& body, int repeat,
                                      std::map<std::string, std::string> headers) {
    Step step;
    step.status = status;
    step.body = body;
    step.repeat = repeat;
    step.headers = std::move(headers);
    return step;
}

std::string LocalVendor::Request::Header(const std::string& name) const {
    for (const auto& header : headers) {
        if (SameName(header.first, name)) {
            return header.second;
        }
    }
    return std::string();
}

// Tells a header sent with an empty value from one that is absent, which Header cannot do as it
// returns "" for both.
bool LocalVendor::Request::HasHeader(const std::string& name) const {
    for (const auto& header : headers) {
        if (SameName(header.first, name)) {
            return true;
        }
    }
    return false;
}

// Polls every 20 ms and gives up once the script has exited, so a failed start does not cost the
// full wait. On that path, on time-out or with an empty file, m_started stays false and the object
// still exists, so callers have to ask Started().
LocalVendor::LocalVendor() {
    const std::string script = std::string(KV_SOURCE_DIR) + "/tests/fixtures/local_vendor.py";
    m_process.reset(new ChildProcess({"/usr/bin/python3", script, "--dir", m_folder.Path(),
                                      "--parent", std::to_string(getpid())}));
    const std::string envFile = m_folder / "vendor.env";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    while (std::chrono::steady_clock::now() < deadline && m_process->Running()) {
        if (TempFolder::Exists(envFile)) {
            m_env = ReadEnvFile(envFile);
            m_started = !m_env.empty();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Stops the script before the members go. m_folder is declared ahead of m_process and so is
// destroyed after it, which keeps the folder in place while the process is being ended.
LocalVendor::~LocalVendor() {
    m_process->Terminate(5000);
}

LocalVendor& LocalVendor::Shared() {
    // Construction runs TestEnv::Init through m_folder, so the root's exit handler is registered
    // before this object's destructor. Exit work runs in reverse order: the vendor stops first,
    // then the root is removed.
    static LocalVendor vendor;
    return vendor;
}

std::string LocalVendor::Value(const std::string& key) const {
    const auto found = m_env.find(key);
    return found == m_env.end() ? std::string() : found->second;
}

// The final 1 replaces values already set. A key missing from the map is exported as an empty
// string, not left alone.
void LocalVendor::ExportEnvironment() const {
    for (const char* key : {"KV_API_BASE", "KV_WEB_BASE", "KV_TELEMETRY_BASE", "KV_CA_FILE"}) {
        setenv(key, Value(key).c_str(), 1);
    }
}

// True only for a completed transfer with status 200; a 404 or a 204 is false. The answer, when
// asked for, is filled on failure too, with whatever had arrived.
bool LocalVendor::Control(const std::string& method, const std::string& path,
                          const std::string& body, std::string* answer) const {
    CURL* curl = curl_easy_init();
    if (!curl) {
        return false;
    }
    const std::string url = FixtureBase() + path;
    std::string received;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would disturb a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    if (method == "POST") {
        // The size has to be set before COPYPOSTFIELDS, which copies the data at once and would
        // otherwise measure it with strlen, stopping at a null byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    status == 200;
    curl_easy_cleanup(curl);
    if (answer) {
        *answer = received;
    }
    return ok;
}

// The steps start as an explicit array, so an empty list is sent as [] and not as null.
bool LocalVendor::Script(const std::string& path, const std::vector<Step>& steps) {
    Json::Value order(Json::objectValue);
    order["path"] = path;
    order["steps"] = Json::Value(Json::arrayValue);
    for (const Step& step : steps) {
        order["steps"].append(StepJson(step));
    }
    return Control("POST", "/_fixture/script", Compact(order), nullptr);
}

bool LocalVendor::Reset() {
    return Control("POST", "/_fixture/reset", "{}", nullptr);
}

// A failed call or an unreadable answer gives an empty list, the same as no recorded requests.
std::vector<LocalVendor::Request> LocalVendor::Requests(const std::string& path) const {
    std::vector<Request> requests;
    std::string text;
    Json::Value all;
    if (!Control("GET", "/_fixture/requests", std::string(), &text) || !Parse(text, &all)) {
        return requests;
    }
    for (const Json::Value& item : all) {
        Request request;
        request.method = item["method"].asString();
        request.path = item["path"].asString();
        // Without a query find returns npos and substr keeps the whole path. "/a?x=1" is compared
        // as "/a", while request.path itself keeps the query.
        if (!path.empty() && request.path.substr(0, request.path.find('?')) != path) {
            continue;
        }
        // Headers come as name and value pairs, so their order and repeated names are kept.
        for (const Json::Value& header : item["headers"]) {
            request.headers.emplace_back(header[0].asString(), header[1].asString());
        }
        const wxMemoryBuffer body = wxBase64Decode(item["body_b64"].asString());
        request.body.assign(static_cast<const char*>(body.GetData()), body.GetDataLen());
        requests.push_back(request);
    }
    return requests;
}

// Gives one entry per request in the order recorded, null ones included, so positions and count
// match Requests for the same path.
std::vector<Json::Value> LocalVendor::Telemetry() const {
    std::vector<Json::Value> events;
    for (const Request& request : Requests("/v1/event/send")) {
        const TelemetryEnvelope::Decoded decoded = TelemetryEnvelope::Decode(request.body);
        events.push_back(decoded.ok ? decoded.event : Json::Value());
    }
    return events;
}

std::vector<Json::Value> LocalVendor::AccessLog() const {
    std::vector<Json::Value> lines;
    std::ifstream in(Value("KV_VENDOR_ACCESS_LOG"));
    std::string line;
    while (std::getline(in, line)) {
        Json::Value value;
        // A line that does not parse is skipped, so the list can be shorter than the file.
        if (Parse(line, &value)) {
            lines.push_back(value);
        }
    }
    return lines;
}

}  // namespace KvTest
