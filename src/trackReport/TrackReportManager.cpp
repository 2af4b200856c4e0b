/*
 * Turns calls from the pages into usage events and posts each in its own web request. The Report
 * methods gather an event's own properties and hand them to PostEventTrack, which has BuildEvent
 * merge them over the common ones, packs the JSON with MakeBody and starts the request;
 * OnTrackRequestState later logs the outcome. The current screen name is shared state: it goes
 * into every event and picks the view time in use. So SetCurrentScreen must come before a page's
 * reports, and ReportScreenView before ReportScreenLeave.
 */
#include "trackReport/TrackReportManager.h"

#include <wx/base64.h>
#include <wx/datetime.h>
#include <wx/thread.h>

#include <random>

#include "base/KvBuildSettings.h"
#include "base/KvCommon.h"
#include "base/KvLogger.h"
#include "filemanager/ConfigManager.h"
#include "net/KvWebRequestEvent.h"

namespace KvDownloader {

namespace {

// Given to every request made here; the state handler ignores events with another id.
constexpr int kTrackRequestId = 2;

std::string RandomAlnum(size_t length) {
    static const char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::mt19937 generator(source());
    // Both bounds are inclusive: the 62 characters sit at indexes 0 to 61, and the array's closing
    // null at 62 is never picked.
    std::uniform_int_distribution<int> pick(0, 61);
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += kAlphabet[pick(generator)];
    }
    return text;
}

std::string Decimal(long long value) {
    return std::to_string(value);
}

// Always a "." whatever the locale.
std::string TwoDecimals(double value) {
    return wxString::FromCDouble(value, 2).utf8_string();
}

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

// The mutex is built on first use, so the lock does not depend on the order in which global
// objects are constructed.
wxMutex& InstanceMutex() {
    static wxMutex mutex;
    return mutex;
}

// Read and written only under InstanceMutex. Null means that the next GetInstance creates a
// manager.
TrackReportManager* s_instance = nullptr;

}  // namespace

TrackReportManager* TrackReportManager::GetInstance() {
    // The lock covers both the test and the creation, so two threads arriving together still get
    // the same manager.
    wxMutexLocker lock(InstanceMutex());
    if (!s_instance) {
        s_instance = new TrackReportManager();
    }
    return s_instance;
}

// Deletes nothing: the previous manager goes back to the caller, who can pass it in again to
// restore it.
TrackReportManager* TrackReportManager::ReplaceInstance(TrackReportManager* manager) {
    wxMutexLocker lock(InstanceMutex());
    TrackReportManager* previous = s_instance;
    s_instance = manager;
    return previous;
}

// The session id is drawn once here, so all events of this manager share it, while BuildEvent
// draws a new id for each event.
TrackReportManager::TrackReportManager()
    : m_strSessionId(GenerateEventId()),
      m_commonProperties(CommonProperties::Collect()),
      m_strCurrentScreen(kPageAgreement),
      m_webSession(WebSession::New()) {
    // Each request is created with m_handler as its event target, so this binding is what brings
    // the state changes back to the manager.
    m_handler.Bind(EVT_WEBREQUEST_STATE, &TrackReportManager::OnTrackRequestState, this);
}

TrackReportManager::~TrackReportManager() = default;

// Uses the character codes of random letters and digits as the 16 bytes of the id, then overwrites
// the bits that mark version and variant.
std::string TrackReportManager::GenerateEventId() {
    const std::string text = RandomAlnum(17);
    if (text.size() < 16) {
        return std::string();
    }
    unsigned char b[16];
    for (int i = 0; i < 16; ++i) {
        b[i] = static_cast<unsigned char>(text[i]);
    }
    // The high half of byte 6 becomes the version digit 4: an "a", 0x61, turns into 0x41.
    b[6] = (b[6] & 0x0F) | 0x40;
    // The top two bits of byte 8 become binary 10, the variant: an "a", 0x61, turns into 0xa1, so
    // this group begins with 8, 9, a or b.
    b[8] = (b[8] & 0x3F) | 0x80;
    // Room for 32 hexadecimal digits, 4 hyphens and the closing null.
    char id[37];
    std::snprintf(id, sizeof id,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return id;
}

// The text "[]", for example, gives "data_list=W10=&is_base64=1&gzip=0".
std::string TrackReportManager::MakeBody(const std::string& text) {
    return "data_list=" + Utf8(wxBase64Encode(text.data(), text.size())) + "&is_base64=1&gzip=0";
}

void TrackReportManager::ReportAppStart(const std::string& actionType) {
    PostEventTrack("app_start", {{"action_type", actionType}});
}

void TrackReportManager::SetCurrentScreen(const std::string& name) {
    m_strCurrentScreen = name;
}

// Returns the field itself and not its value, because ReportScreenView writes through the pointer
// and ReportScreenLeave reads through it.
std::int32_t* TrackReportManager::CurrentViewTime() {
    if (m_strCurrentScreen == kPageAgreement) {
        return &m_iAgreementViewTime;
    }
    if (m_strCurrentScreen == kPageWelcome) {
        return &m_iWelcomeViewTime;
    }
    return m_strCurrentScreen == kPageInstall ? &m_iInstallViewTime : nullptr;
}

void TrackReportManager::ReportScreenView() {
    // Stores the start of the view in whole seconds. Viewing the same page again overwrites it, so
    // the duration counts from the latest view.
    if (std::int32_t* viewTime = CurrentViewTime()) {
        *viewTime = static_cast<std::int32_t>(std::time(nullptr));
    }
    PostEventTrack("screen_view", {{"feature_module", "downloader"}});
}

void TrackReportManager::ReportElementClick(const std::string& featureName,
                                            const std::string& elementType) {
    PostEventTrack("element_click", {{"feature_name", featureName},
                                     {"element_type", elementType},
                                     {"feature_module", "downloader"}});
}

void TrackReportManager::ReportScreenLeave(const std::string& installState, int progress,
                                           double currentSpeed, double averageSpeed) {
    const std::int32_t* viewTime = CurrentViewTime();
    const std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
    // A page viewed at second 1000 and left at 1042 reports "42"; a screen without a view time of
    // its own reports "0".
    Properties properties = {{"action_duration", Decimal(viewTime ? now - *viewTime : 0)},
                             {"feature_module", "downloader"}};
    if (m_strCurrentScreen == kPageInstall && !installState.empty()) {
        properties["install_state"] = installState;
    }
    // The figures go out only with the downloading state. Zero is a real figure and is sent; a
    // caller without figures passes -1, as the agreement page does.
    if (installState == kStateDownloading) {
        if (progress >= 0) {
            properties["download_progress"] = Decimal(progress);
        }
        if (currentSpeed >= 0) {
            properties["download_current_speed"] = TwoDecimals(currentSpeed);
        }
        if (averageSpeed >= 0) {
            properties["download_avg_speed"] = TwoDecimals(averageSpeed);
        }
    }
    PostEventTrack("screen_leave", properties);
}

// The flag belongs to the caller, one for downloads and one for installs, so a completed download
// does not hold back a completed install. Other action types pass every time and leave the flag
// alone.
bool TrackReportManager::FirstCompleted(const std::string& actionType, bool* sent) {
    if (actionType != kStateCompleted) {
        return true;
    }
    // The old value must be read before the flag is set, or the first completion would be held
    // back too.
    const bool first = !*sent;
    *sent = true;
    return first;
}

TrackReportManager::Properties TrackReportManager::OutcomeProperties(const std::string& actionType,
                                                                     const std::string& duration,
                                                                     bool success,
                                                                     const std::string& error,
                                                                     int parameter0) {
    Properties properties = {{"action_type", actionType},
                             {"action_duration", duration},
                             {"url", Utf8(ConfigManager::GetInstance()->GetDownloadURL())},
                             {"action_success", success ? "true" : "false"},
                             {"action_error", error}};
    // Zero stands for no parameter and leaves the key out; a negative value is still sent.
    if (parameter0 != 0) {
        properties["action_parameter0"] = Decimal(parameter0);
    }
    return properties;
}

void TrackReportManager::ReportDownload(const std::string& actionType, const std::string& duration,
                                        bool success, const std::string& error, int retryCount,
                                        int parameter0) {
    // This runs before PostEventTrack tests m_bEnabled, so a completion uses up its flag even
    // while reporting is off.
    if (!FirstCompleted(actionType, &m_bDownloadCompletedSent)) {
        return;
    }
    Properties properties = OutcomeProperties(actionType, duration, success, error, parameter0);
    // Here zero is sent, as a download without retries, and only a negative count is left out.
    if (retryCount >= 0) {
        properties["retry_count"] = Decimal(retryCount);
    }
    PostEventTrack("download", properties);
}

void TrackReportManager::ReportInstall(const std::string& actionType, const std::string& duration,
                                       bool success, const std::string& error, int parameter0) {
    if (FirstCompleted(actionType, &m_bInstallCompletedSent)) {
        PostEventTrack("install",
                       OutcomeProperties(actionType, duration, success, error, parameter0));
    }
}

// Machine figures come from the copy collected at construction. Channel, sub-channel and language
// are asked of the configuration for every event, so a later event follows a change in them.
Json::Value TrackReportManager::BuildCommonProperties(std::time_t now) const {
    const CommonProperties& p = m_commonProperties;
    ConfigManager* config = ConfigManager::GetInstance();
    Json::Value json(Json::objectValue);
    json["offline"] = false;
    json["$data_source"] = p.data_source;
    json["$session_id"] = m_strSessionId;
    json["app"] = p.app;
    json["app_device_id"] = p.app_device_id;
    json["app_id"] = p.app_id;
    json["app_type"] = p.app_type;
    json["app_version"] = p.app_version;
    json["cpu_name"] = p.cpu_name;
    json["data_source"] = p.data_source;
    json["device_type"] = p.device_type;
    json["hdd_size"] = p.hdd_size;
    json["is_latest_version"] = "1";
    json["manufacturer"] = p.manufacturer;
    json["os"] = p.os;
    json["os_version"] = p.os_version;
    json["ram_size"] = p.ram_size;
    json["source_sid"] = Utf8(config->GetChannel());
    json["source_uuid"] = Utf8(config->GetSubChannel());
    json["device_language"] = p.device_language;
    json["language"] = config->GetLanguageCode();
    json["org_id"] = 0;
    json["screen_resolution"] = p.screen_resolution;
    json["user_id"] = 0;
    json["screen_name"] = m_strCurrentScreen;
    // Formatted in the machine's local time, to the minute, whereas the envelope carries the same
    // moment in seconds since the epoch.
    json["utm_source"] = Utf8(wxDateTime(now).Format("%Y/%m/%d, %H:%M"));
    return json;
}

Json::Value TrackReportManager::BuildEvent(const std::string& action, const Properties& properties,
                                           std::time_t now) const {
    Json::Value event(Json::objectValue);
    event["$id"] = GenerateEventId();
    event["$event_time"] = static_cast<Json::Int64>(now);
    event["$timezone_offset"] = 0;
    event["$action"] = action;
    Json::Value json = BuildCommonProperties(now);
    // The event's own properties go in last, so one that shares a key with a common property
    // replaces it.
    for (const auto& property : properties) {
        json[property.first] = property.second;
    }
    event["$properties"] = json;
    return event;
}

// Takes effect from the next event on; a request already started is not cancelled.
void TrackReportManager::SetEnabled(bool enabled) {
    m_bEnabled = enabled;
}

// Every Report method ends here, so the one test of m_bEnabled covers them all.
void TrackReportManager::PostEventTrack(const std::string& action, const Properties& properties) {
    if (!m_bEnabled) {
        return;
    }
    const wxString url = wxString::FromUTF8(KvBuildSettings::TelemetryBase() + "/v1/event/send");
    WebRequest request = m_webSession.CreateRequest(&m_handler, url, kTrackRequestId);
    // The event is dropped without a log line when no request could be created.
    if (!request.IsOk()) {
        return;
    }
    request.SetMethod("POST");
    request.SetHeader("Content-Type", "application/json");
    request.SetHeader("accept", "accept: text/plain");
    // The answer is never read.
    request.SetStorage(WebRequest::Storage_None);
    // Taken once, so that the envelope and the common properties tell the same time.
    const std::time_t now = std::time(nullptr);
    const std::string text =
        "[" + Json::writeString(Json::StreamWriterBuilder(), BuildEvent(action, properties, now)) +
        "]";
    request.SetData(wxString::FromUTF8(MakeBody(text)), "application/json");
    // Logs the JSON as it was before base64, so that the log stays readable.
    KV_LOG_DEBUG("PostEventTrack, data:%s", wxString::FromUTF8(text));
    request.Start();
}

void TrackReportManager::OnTrackRequestState(KvWebRequestEvent& event) {
    if (event.GetId() != kTrackRequestId) {
        return;
    }
    // Only the two final states are logged; any other passes in silence.
    if (event.GetState() == WebRequest::State_Completed) {
        KV_LOG_DEBUG("post track success: %d", event.GetResponse().GetStatus());
    } else if (event.GetState() == WebRequest::State_Failed) {
        KV_LOG_DEBUG("post track fail: %s", event.GetErrorDescription());
    }
}

}  // namespace KvDownloader
