#pragma once

#include <json/json.h>
#include <wx/event.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "net/WebSession.h"
#include "trackReport/CommonProperties.h"

namespace KvDownloader {

class KvWebRequestEvent;

// Usage events, posted fire-and-forget to the telemetry ingest's "/v1/event/send": one JSON
// object per event (envelope, common properties, the event's own properties) in a one-element
// array, base64-encoded into a form-style body. No queue, no retry; a failed post is logged.
// All calls belong on the GUI thread.
class TrackReportManager {
public:
    using Properties = std::map<std::string, std::string>;

    static TrackReportManager* GetInstance();
    virtual ~TrackReportManager();

    void ReportAppStart(const std::string& actionType);
    // One of the page names "agreement_page", "welcome_page", "install_page".
    void SetCurrentScreen(const std::string& name);
    void ReportScreenView();
    void ReportElementClick(const std::string& featureName, const std::string& elementType);
    // A negative figure is not reported.
    void ReportScreenLeave(const std::string& installState, int progress, double currentSpeed,
                           double averageSpeed);
    // Only the first "completed" download event of the run is sent; so for installs.
    void ReportDownload(const std::string& actionType, const std::string& duration, bool success,
                        const std::string& error, int retryCount, int parameter0);
    void ReportInstall(const std::string& actionType, const std::string& duration, bool success,
                       const std::string& error, int parameter0);
    void PostEventTrack(const std::string& action, const Properties& properties);
    // Disabled, not one event leaves the machine; the administrator's choice for the run.
    void SetEnabled(bool enabled);

    // A fresh version-4 UUID in its 36-character lowercase text form.
    static std::string GenerateEventId();
    // "data_list=" + base64 of text + "&is_base64=1&gzip=0".
    static std::string MakeBody(const std::string& text);

protected:
    TrackReportManager();
    // Puts a test's own manager in the process-wide place (null: a new one on next use) and
    // returns the one it replaced.
    static TrackReportManager* ReplaceInstance(TrackReportManager* manager);
    TrackReportManager(const TrackReportManager&) = delete;
    TrackReportManager& operator=(const TrackReportManager&) = delete;

    Json::Value BuildEvent(const std::string& action, const Properties& properties,
                           std::time_t now) const;
    Json::Value BuildCommonProperties(std::time_t now) const;
    // The view time of the current page, or null when it is none of the three.
    std::int32_t* CurrentViewTime();
    void OnTrackRequestState(KvWebRequestEvent& event);
    // False for a "completed" outcome when one was already sent; marks it sent.
    static bool FirstCompleted(const std::string& actionType, bool* sent);
    static Properties OutcomeProperties(const std::string& actionType, const std::string& duration,
                                        bool success, const std::string& error, int parameter0);

    std::string m_strSessionId;
    CommonProperties m_commonProperties;
    std::string m_strCurrentScreen;
    std::int32_t m_iAgreementViewTime = 0;
    std::int32_t m_iWelcomeViewTime = 0;
    std::int32_t m_iInstallViewTime = 0;
    bool m_bDownloadCompletedSent = false;
    bool m_bInstallCompletedSent = false;
    bool m_bEnabled = true;
    WebSession m_webSession;
    wxEvtHandler m_handler;
};

}  // namespace KvDownloader
