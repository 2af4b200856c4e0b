// The vendor API client of the configuration store: country, channel and package address.
#include <json/json.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <algorithm>
#include <sstream>

#include "base/KvAppExit.h"
#include "base/KvBrowser.h"
#include "base/KvBuildSettings.h"
#include "base/KvCommon.h"
#include "base/KvExitCode.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "base/KvTimings.h"
#include "filemanager/ConfigManager.h"
#include "net/KvWebRequestEvent.h"

namespace KvDownloader {

// Queued to the page in m_pFrame once the address and country are stored. It carries no data, and
// no such event is sent when the request fails or its answer is unusable.
wxDEFINE_EVENT(EVT_COUNTRY_INFO, wxCommandEvent);

namespace {

// These ids travel with each request and come back in its event, where OnHandleWebRequest picks
// the handler by them, so they must stay distinct.
constexpr int kDownloadUrlRequestId = 1;
constexpr int kChannelInfoRequestId = 4;
constexpr int kCountryInfoRequestId = 6;
// Counts the retries after a first attempt, so one run sends up to six requests. With the delays
// of GetRetryBackoffMs the waits add up to 300 + 600 + 1000 + 1000 + 1000 = 3900 ms.
constexpr int kMaxRetries = 5;
// Answers are small JSON objects; anything longer is not one of them.
constexpr long long kMaxAnswerBytes = 1024 * 1024;
const char* const kLostPackage =
    "Seems like the installer package got a little lost. Let's grab a new one from our "
    "official website and give it another go!";

// A completed answer's body. Unreadable: too long to be an answer, or not UTF-8.
struct AnswerText {
    bool readable = false;
    std::string text;
    wxString why;
};

// Rewinds first, so the whole body is read wherever the stream stood. An unknown length is
// negative and becomes 0, which gives an empty text; the final resize cuts the buffer to the bytes
// that really arrived.
std::string ReadBody(wxInputStream* stream) {
    stream->SeekI(0);
    std::string text(static_cast<size_t>(std::max<wxFileOffset>(stream->GetLength(), 0)), '\0');
    stream->Read(&text[0], text.size());
    text.resize(stream->LastRead());
    return text;
}

// Reads the body and logs it with format; false when the answer has no body at all.
bool ReadAndLog(const KvWebRequestEvent& event, const char* format, AnswerText* answer) {
    const WebResponse response = event.GetResponse();
    // An overlong or non-UTF-8 body still returns true, with readable left false and the reason in
    // why. Callers therefore have to go through ParseAnswer or test readable before they use the
    // text.
    if (response.IsBodyOverLimit()) {
        answer->why = wxString::Format("answer longer than %lld bytes", kMaxAnswerBytes);
    } else if (wxInputStream* stream = response.GetStream()) {
        answer->text = ReadBody(stream);
        // FromUTF8 gives an empty string for malformed input, so an empty result from a non-empty
        // body means bad encoding. An empty body counts as readable and fails later, in the JSON
        // parser.
        answer->readable = answer->text.empty() ||
                           !wxString::FromUTF8(answer->text.data(), answer->text.size()).empty();
        if (!answer->readable) {
            answer->why = "answer is not UTF-8";
        }
    } else {
        return false;
    }
    KV_LOG_DEBUG(format, wxString::FromUTF8(answer->text.data(), answer->text.size()));
    return true;
}

// The JSON of a readable answer; otherwise, or on a syntax error, the reason why not.
bool ParseAnswer(const AnswerText& answer, Json::Value* root, wxString* error) {
    if (!answer.readable) {
        *error = answer.why;
        return false;
    }
    std::istringstream in(answer.text);
    std::string errors;
    try {
        if (Json::parseFromStream(Json::CharReaderBuilder(), in, root, &errors)) {
            return true;
        }
    } catch (const std::exception& e) {
        // The reader throws instead of answering for input nested past its depth limit.
        errors = e.what();
    }
    *error = wxString::FromUTF8(errors);
    return false;
}

// A member of an object; null for a missing member or when value is no object at all.
Json::Value Member(const Json::Value& value, const char* key) {
    // The library's get() may only be used on an object or null, so an answer such as [1,2] is
    // caught here. Because a missing member comes back as null, calls can be chained: Member(root,
    // "data") can go straight into FieldText.
    return value.isObject() ? value.get(key, Json::Value()) : Json::Value();
}

// The library's conversion to text; empty for what has none (a missing field, an object).
wxString FieldText(const Json::Value& object, const char* key) {
    const Json::Value field = Member(object, key);
    // asString() throws for an object or an array, hence the test before it. Numbers and booleans
    // do convert: 42 becomes "42".
    return field.isConvertibleTo(Json::stringValue) ? wxString::FromUTF8(field.asString())
                                                    : wxString();
}

// Plain concatenation: the caller supplies the leading slash and has already escaped the query.
wxString ApiUrl(const wxString& pathAndQuery) {
    return wxString::FromUTF8(KvBuildSettings::VendorApiBase()) + pathAndQuery;
}

// The response handlers test only for State_Failed and take anything else as completed, which
// holds because OnHandleWebRequest drops all other states with this check.
bool IsFinal(const KvWebRequestEvent& event) {
    return event.GetState() == WebRequest::State_Completed ||
           event.GetState() == WebRequest::State_Failed;
}

}  // namespace

// Doubles from 300 ms and stops at one second: attempt 1 waits 300, attempt 2 waits 600, attempt 3
// would wait 1200 and is cut to 1000, as are the later ones.
int GetRetryBackoffMs(int retryAttempt) {
    wxASSERT(retryAttempt > 0);
    // The assertion may be compiled out, so the range is enforced here too. It keeps the shift
    // between 0 and 4; a negative shift would be undefined.
    const int attempt = std::min(std::max(retryAttempt, 1), kMaxRetries);
    return std::min(300 * (1 << (attempt - 1)), 1000);
}

// Has to run before the first request starts, since the answers to all three kinds of request
// arrive as events on m_webHandler.
void ConfigManager::BindServerApi() {
    m_webHandler.Bind(EVT_WEBREQUEST_STATE, &ConfigManager::OnHandleWebRequest, this);
}

// Escapes each UTF-8 byte other than letters, digits and - _ . ~ as a percent sign and two hex
// digits: "a b" becomes "a%20b", and "é", two bytes long, becomes "%C3%A9".
wxString ConfigManager::UrlEncode(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (!text.empty() && utf8.length() == 0) {
        return wxString();
    }
    wxString encoded;
    for (size_t i = 0; i < utf8.length(); ++i) {
        // Without the unsigned type a byte above 0x7F could be negative and would be printed with
        // extra leading F digits.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += wxString::Format("%%%02X", c);
        }
    }
    return encoded;
}

// Chooses the separator from what url already holds: "/a" gives "/a?setup_name=x", "/a?b=1" gives
// "/a?b=1&setup_name=x", and a url that ends in "?" or "&" gets none. Only the name is escaped,
// not url.
wxString ConfigManager::AppendSetupName(const wxString& url, const wxString& name) {
    wxString result = url;
    if (!result.EndsWith("?") && !result.EndsWith("&")) {
        result += result.Contains("?") ? "&" : "?";
    }
    return result + "setup_name=" + UrlEncode(name);
}

// Runs callback once after the delay. The timer belongs to no one but its own handler, which
// arranges its deletion, so a scheduled retry cannot be cancelled and whatever the callback
// captures must still exist when it fires.
void ConfigManager::ScheduleRetry(int delayMs, std::function<void()> callback) {
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, callback](wxTimerEvent&) {
        timer->Stop();
        callback();
        // Not inside its own handler.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    // When the timer cannot start, its handler will not run, so it is deleted directly and the
    // retry happens at once. The retry counters still bound the calls that may then nest.
    if (!timer->StartOnce(KvTimings::Ms(delayMs))) {
        delete timer;
        callback();
    }
}

void ConfigManager::RequestUnattended() {
    // Must come first: with a null page each of the three requests returns at once unless this
    // flag is set.
    m_bUnattended = true;
    RequestCountryInfo(nullptr);
    RequestChannelInfoByID(nullptr);
    RequestDownloadURL(nullptr);
}

void ConfigManager::RequestCountryInfo(wxWindow* page) {
    if (!page && !m_bUnattended) {
        return;
    }
    const wxString url = ApiUrl("/v1/app/get_country_info");
    KV_LOG_DEBUG("Request country info. strURL:%s", url);
    // One field serves all three requests, so the page of the latest caller receives the outcome
    // of any request still under way.
    m_pFrame = page;
    WebRequest request = m_webSession.CreateRequest(&m_webHandler, url, kCountryInfoRequestId);
    // A request that cannot be created is simply dropped here: the country has no retry counter,
    // unlike the channel and the package address.
    if (request.IsOk()) {
        request.SetMemoryLimit(kMaxAnswerBytes);
        request.SetTimeout(KvTimings::Ms(kApiAttemptMs));
        request.Start();
    }
}

// Also the entry for its own retries, so the check for a page is repeated each time. If m_pFrame
// has become null by then and the install is not unattended, the retries end quietly.
void ConfigManager::RequestChannelInfoByID(wxWindow* page) {
    if (!page && !m_bUnattended) {
        return;
    }
    m_pFrame = page;
    const wxString name = GetExecutableName();
    // Without a setup name there is nothing to look up, so no request is sent and no retry is
    // planned.
    if (name.empty()) {
        return;
    }
    const wxString url = ApiUrl(AppendSetupName("/v1/app/org_source/setup_sid", name));
    KV_LOG_DEBUG("GetChannelInfo from server strURL:%s", url);
    WebRequest request = m_webSession.CreateRequest(&m_webHandler, url, kChannelInfoRequestId);
    request.SetMethod("POST");
    request.SetHeader("Content-Type", "application/json");
    request.SetHeader("Kv-Bizid", "1");
    request.SetHeader("Kv-Biztype", "4");
    Json::Value body(Json::objectValue);
    // The name goes out twice: percent-encoded in the query and as plain UTF-8 in the JSON body,
    // where the JSON writer does the escaping.
    body["setup_name"] = name.utf8_string();
    request.SetData(wxString::FromUTF8(Json::writeString(Json::StreamWriterBuilder(), body)),
                    "application/json");
    if (request.IsOk()) {
        request.SetMemoryLimit(kMaxAnswerBytes);
        request.SetTimeout(KvTimings::Ms(kApiAttemptMs));
        request.Start();
        return;
    }
    KV_LOG_ERROR("Failed to create web request for ChannelInfo, RetryCount:%d",
                 m_iChannelRetryCount);
    // A failed creation and a failed answer draw on the same counter. Once it is used up the
    // channel fields keep their values and no failure is reported to the page.
    if (m_iChannelRetryCount < kMaxRetries) {
        RetryChannelInfo(" after creation failure");
    }
}

// Checks and records the page, then leaves the sending to SendDownloadURLRequest, which retries
// call directly so that they go on without a page.
void ConfigManager::RequestDownloadURL(wxWindow* page) {
    if (!page && !m_bUnattended) {
        return;
    }
    m_pFrame = page;
    SendDownloadURLRequest();
}

void ConfigManager::SendDownloadURLRequest() {
    const wxString url =
        ApiUrl("/v1/app/get_software?app_type=" + m_strAppType + "&type=" + m_strType);
    KV_LOG_DEBUG("Request DownloadURL from server. strURL:%s", url);
    WebRequest request = m_webSession.CreateRequest(&m_webHandler, url, kDownloadUrlRequestId);
    if (request.IsOk()) {
        request.SetMemoryLimit(kMaxAnswerBytes);
        request.SetTimeout(KvTimings::Ms(kApiAttemptMs));
        request.Start();
        return;
    }
    KV_LOG_ERROR("Failed to create web request for DownloadURL, RetryCount:%d", m_iUrlRetryCount);
    // The counter also includes retries after failed answers. With five used, the next creation
    // failure is final and is passed on as CreateRequestFailed.
    if (m_iUrlRetryCount >= kMaxRetries) {
        KV_LOG_ERROR("RequestDownloadURL creation failed after %d retries", m_iUrlRetryCount);
        FailDownloadURL("Failed to create web request", m_iUrlRetryCount, CreateRequestFailed);
        return;
    }
    RetryDownloadURL(" after creation failure");
}

void ConfigManager::RetryDownloadURL(const char* afterWhat) {
    // Raised before the delay is computed, because GetRetryBackoffMs counts from 1. The limit is
    // not tested here; callers compare the counter with kMaxRetries first.
    ++m_iUrlRetryCount;
    const int delay = GetRetryBackoffMs(m_iUrlRetryCount);
    KV_LOG_INFO("Retrying RequestDownloadURL%s (attempt %d/%d) after %d ms", afterWhat,
                m_iUrlRetryCount, kMaxRetries, delay);
    // Also when the page has gone: the setting page waits for the address or its failure.
    ScheduleRetry(delay, [this] { SendDownloadURLRequest(); });
}

void ConfigManager::RetryChannelInfo(const char* afterWhat) {
    ++m_iChannelRetryCount;
    const int delay = GetRetryBackoffMs(m_iChannelRetryCount);
    KV_LOG_INFO("Retrying RequestChannelInfoByID%s (attempt %d/%d) after %d ms", afterWhat,
                m_iChannelRetryCount, kMaxRetries, delay);
    // m_pFrame is read when the timer fires, not when the retry is planned, so a page that has
    // changed meanwhile is taken into account.
    ScheduleRetry(delay, [this] { RequestChannelInfoByID(m_pFrame); });
}

void ConfigManager::OnHandleWebRequest(KvWebRequestEvent& event) {
    KV_LOG_DEBUG("OnHandleWebRequest respond id:%d", event.GetId());
    if (!IsFinal(event)) {
        return;
    }
    switch (event.GetId()) {
        case kDownloadUrlRequestId:
            OnDownloadURLResponse(event);
            break;
        case kChannelInfoRequestId:
            OnChannelInfoResponse(event);
            break;
        case kCountryInfoRequestId:
            OnCountryInfoResponse(event);
            break;
        default:
            break;
    }
}

// Ends in one of three ways: another attempt, a failure recorded by FailDownloadURL, or a stored
// address followed by the channel request. Only a failed request is retried; a completed answer
// without a usable address fails at once, with a retry count of 0.
void ConfigManager::OnDownloadURLResponse(KvWebRequestEvent& event) {
    if (event.GetState() == WebRequest::State_Failed) {
        const int status = event.GetResponse().GetStatus();
        KV_LOG_ERROR("Request DownloadUrl fail: %s, status:%d, RetryCount:%d",
                     event.GetErrorDescription(), status, m_iUrlRetryCount);
        const std::string error =
            wxString::Format("status:%d error:%s", status, event.GetErrorDescription())
                .utf8_string();
        // Tested before the counter, so a permanent refusal ends the run even when retries are
        // left, and has its own code, AddressRefused.
        if (event.IsPermanentFailure()) {
            KV_LOG_ERROR("RequestDownloadURL refused for good, not retrying: %s",
                         event.GetErrorDescription());
            FailDownloadURL(error, m_iUrlRetryCount, AddressRefused);
            return;
        }
        if (m_iUrlRetryCount < kMaxRetries) {
            RetryDownloadURL("");
            return;
        }
        KV_LOG_ERROR("RequestDownloadURL failed after %d retries", m_iUrlRetryCount);
        FailDownloadURL(error, m_iUrlRetryCount, GetUrlFailed);
        return;
    }
    KV_LOG_DEBUG("request DownloadUrl success");
    m_iUrlRetryCount = 0;
    AnswerText answer;
    // An unreadable answer is let through on purpose: ParseAnswer then supplies the reason for the
    // log before the same failure is recorded.
    if (!ReadAndLog(event, "Request DownloadURL from server. data:%s", &answer) ||
        (answer.readable && answer.text.find("package_url") == std::string::npos)) {
        FailDownloadURL(kFailGetUrl, 0, GetUrlFailed);
        return;
    }
    Json::Value root;
    wxString error;
    if (!ParseAnswer(answer, &root, &error)) {
        KV_LOG_DEBUG("Failed to parse JSON: %s", error);
        FailDownloadURL(kFailGetUrl, 0, GetUrlFailed);
        return;
    }
    // The text search above only shows that the name occurs somewhere. If it is not a convertible
    // member of "data" the address comes out empty, which is caught further down, after the
    // configuration has been saved.
    m_strDownloadURL = FieldText(Member(root, "data"), "package_url");
    SetConfigToFile();
    KV_LOG_DEBUG("Request DownloadURL from server. m_strDownloadURL:%s", m_strDownloadURL);
    InitDownloadPath();
    if (m_strDownloadURL.empty()) {
        FailDownloadURL(kFailGetUrl, 0, GetUrlFailed);
        return;
    }
    if (m_pFrame || m_bUnattended) {
        RequestChannelInfoByID(m_pFrame);
    }
}

// Stores the failure before anyone is told. With neither a page nor an unattended install it stays
// pending, and a later ShowDownloadURLFailure call with a page can present it.
void ConfigManager::FailDownloadURL(const std::string& error, int retryCount, int code) {
    m_bUrlFailed = true;
    m_strUrlFailure = error;
    m_iUrlFailureRetries = retryCount;
    m_iUrlFailureCode = code;
    if (m_bUnattended) {
        // Nobody to tell: the unattended install ends on HasDownloadURLFailed().
        m_bUrlFailureShown = true;
        if (Hooks().reportUrlFailure) {
            Hooks().reportUrlFailure(m_strUrlFailure, m_iUrlFailureRetries, m_iUrlFailureCode);
        }
        return;
    }
    if (m_pFrame) {
        ShowDownloadURLFailure(m_pFrame);
    }
}

void ConfigManager::ShowDownloadURLFailure(wxWindow* page) {
    if (!m_bUrlFailed || m_bUrlFailureShown || !page) {
        return;
    }
    // Set before the hooks run, so that a second call made while the notice is open returns at
    // once and the failure is reported only once.
    m_bUrlFailureShown = true;
    if (Hooks().reportUrlFailure) {
        Hooks().reportUrlFailure(m_strUrlFailure, m_iUrlFailureRetries, m_iUrlFailureCode);
    }
    const KvLangManager* lang = KvLangManager::GetInstance();
    const wxString message = wxString::Format("%s(%s : %d)", lang->GetText(kLostPackage),
                                              lang->GetText("Error"), m_iUrlFailureCode);
    KV_LOG_DEBUG("strErrorMsg: %s", message);
    // However it is closed (OK, the window's close box, Alt+F4), the address will not come
    // and the page behind it would be left with nothing but Quit: every way out is OK.
    if (!ShowFailureNotice(page, message)) {
        return;
    }
    if (Hooks().reportGotoWeb) {
        Hooks().reportGotoWeb();
    }
    OpenInBrowser(wxString::FromUTF8(KvBuildSettings::VendorWebBase()) + "/download/previous");
    // The exit code has to be in place before ExitApplication starts the shutdown.
    SetExitCode(kExitNoPackageAddress);
    ExitApplication();
}

// The result says whether a notice hook was there to call, not what the user chose in it.
bool ConfigManager::ShowFailureNotice(wxWindow* page, const wxString& message) {
    if (!Hooks().showFailureNotice) {
        return false;
    }
    Hooks().showFailureNotice(page, message);
    return true;
}

// Created on first use and shared by all callers. SetServerApiHooks replaces the whole set, so a
// hook left empty in the new set is switched off.
ConfigManager::ServerApiHooks& ConfigManager::Hooks() {
    static ServerApiHooks hooks;
    return hooks;
}

void ConfigManager::SetServerApiHooks(ServerApiHooks hooks) {
    Hooks() = std::move(hooks);
}

void ConfigManager::OnChannelInfoResponse(KvWebRequestEvent& event) {
    if (event.GetState() == WebRequest::State_Failed) {
        KV_LOG_DEBUG("request channel fail: %s, status:%d, RetryCount:%d",
                     event.GetErrorDescription(), event.GetResponse().GetStatus(),
                     m_iChannelRetryCount);
        // Either way the install goes on: a permanent refusal or a used-up counter is only logged,
        // and the stored channel stays as it was.
        if (event.IsPermanentFailure()) {
            KV_LOG_ERROR("RequestChannelInfoByID refused for good, not retrying: %s",
                         event.GetErrorDescription());
        } else if (m_iChannelRetryCount < kMaxRetries) {
            RetryChannelInfo("");
        }
        return;
    }
    KV_LOG_DEBUG("request channelinfo success");
    m_iChannelRetryCount = 0;
    AnswerText answer;
    if (!ReadAndLog(event, "Request channelinfo from server. data:%s", &answer)) {
        return;
    }
    Json::Value root;
    wxString error;
    if (!ParseAnswer(answer, &root, &error)) {
        KV_LOG_DEBUG("Failed to parse JSON: %s", error);
        return;
    }
    const Json::Value data = Member(root, "data");
    if (!data.isObject()) {
        KV_LOG_DEBUG("Request channelinfo data is not object");
        return;
    }
    m_strChannel = FieldText(data, "first_name");
    m_strSubChannel = FieldText(data, "second_name");
    const wxString sourceSid = FieldText(data, "source_sid");
    // An empty source_sid leaves the earlier value alone, whereas the two channel names are
    // overwritten even with empty text.
    if (!sourceSid.empty()) {
        m_strSourceSid = sourceSid;
    }
    KV_LOG_DEBUG("Request channel from server m_strChannel:%s m_strSubChannel:%s", m_strChannel,
                 m_strSubChannel);
    SetConfigToFile();
}

void ConfigManager::OnCountryInfoResponse(KvWebRequestEvent& event) {
    if (event.GetState() == WebRequest::State_Failed) {
        KV_LOG_DEBUG("request CountryInfo fail: %s , status:%d", event.GetErrorDescription(),
                     event.GetResponse().GetStatus());
        return;
    }
    KV_LOG_DEBUG("request CountryInfo success");
    AnswerText answer;
    if (!ReadAndLog(event, "Request CountryInfo. data:%s", &answer)) {
        return;
    }
    Json::Value root;
    wxString error;
    // The search for "ip" is a cheap filter that matches anywhere in the text. The fields are read
    // only after a successful parse and become empty if "data" lacks them.
    if (!answer.readable || answer.text.find("ip") == std::string::npos ||
        !ParseAnswer(answer, &root, &error)) {
        return;
    }
    const Json::Value data = Member(root, "data");
    m_strClientIP = FieldText(data, "ip").utf8_string();
    m_strUserCountry = FieldText(data, "user_country").utf8_string();
    KV_LOG_DEBUG("Request CountryInfo ip:%s", wxString::FromUTF8(m_strClientIP));
    if (m_pFrame) {
        wxPostEvent(m_pFrame, wxCommandEvent(EVT_COUNTRY_INFO, -1));
    }
}

}  // namespace KvDownloader
