#pragma once

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

#include "base/KvCommon.h"
#include "net/WebSession.h"

class wxWindow;

namespace KvDownloader {

class KvWebRequestEvent;

// Posted (id -1) to the requesting page once the country information is stored.
wxDECLARE_EVENT(EVT_COUNTRY_INFO, wxCommandEvent);

// Milliseconds before retry number retryAttempt (1-based): 300, 600, then 1000.
int GetRetryBackoffMs(int retryAttempt);

// The process-wide store of what the run needs to know: the build identity, the interface
// languages and the current one, the installation folder, the package address and where it
// is saved, and what the vendor server said about the user. Two choices are remembered across
// runs in the user's settings store: "locale" and the product's "SetupExeFile".
class ConfigManager {
public:
    static ConfigManager* GetInstance();
    virtual ~ConfigManager();

    // Writes "locale", and "SetupExeFile" once the channel's source id is known.
    void SetConfigToFile();
    // The remembered "locale" when it is one of our codes, else the system's languages.
    int GetDefaultLanguage();
    // The package is saved in the user's temporary folder under the name the URL gives it.
    void InitDownloadPath();

    wxString GetDownloadURL() const { return m_strDownloadURL; }
    wxString GetDownloadPath() const { return m_strDownloadPath; }
    wxString GetInstallPath() const { return m_strInstallPath; }
    wxString GetAppName() const { return m_strAppName; }
    wxString GetAgreement() const { return m_strAgreement; }
    wxString GetMD5() const { return m_strMD5; }
    // The package's expected MD5 (32 lowercase hex digits); empty skips the check.
    void SetMD5(const wxString& md5) { m_strMD5 = md5; }
    wxString GetChannel() const { return m_strChannel; }
    wxString GetSubChannel() const { return m_strSubChannel; }
    void SetInstallPath(const wxString& path) { m_strInstallPath = path; }

    int GetLanguageIndex() const { return m_iCurLang; }
    void SetLanguageIndex(int index) { m_iCurLang = index; }
    wxArrayString GetLanguageNames() const { return m_strLangNames; }
    // The current language's code, "en" when the index is outside the table.
    std::string GetLanguageCode() const;
    // The same, but "" when the index is outside the table (for telemetry).
    wxString GetLanguageCodeWide() const;
    // "intel", "win", "arm" for app type "11", "12", "13"; "" otherwise.
    std::string GetPlatformName() const;
    std::string GetClientIP() const { return m_strClientIP; }

    static wxString GetExecutablePath();
    static wxString GetExecutableName();

    // A page that closes stops receiving server answers.
    void DetachFrame(wxWindow* page);

    // The API client's final-failure notice and its telemetry belong to the layers built on
    // this one; the application hands them over at start-up, as it does the exit handler.
    // Unset, no notice is shown and nothing is reported.
    struct ServerApiHooks {
        // Shows message over page and returns once it is closed, whichever way.
        std::function<void(wxWindow* page, const wxString& message)> showFailureNotice;
        // The failed package-address request: error text, retries made, error code.
        std::function<void(const std::string& error, int retryCount, int code)> reportUrlFailure;
        // The user was sent to the previous-downloads web page.
        std::function<void()> reportGotoWeb;
    };
    static void SetServerApiHooks(ServerApiHooks hooks);

    // The vendor API client (ConfigManagerServerApi.cpp). Each request does nothing for a
    // null page; its answer arrives later on the GUI thread and fills the store. The package
    // address and channel requests are retried with back-off; the page is the parent of the
    // final-failure notice.
    void RequestCountryInfo(wxWindow* page);
    void RequestChannelInfoByID(wxWindow* page);
    void RequestDownloadURL(wxWindow* page);
    // The three requests of the start without any page: an unattended install. A final
    // failure is then reported to telemetry but never shown.
    void RequestUnattended();
    void OnHandleWebRequest(KvWebRequestEvent& event);
    // The package address will not come: its retries ran out or its answer was unusable.
    bool HasDownloadURLFailed() const { return m_bUrlFailed; }
    // The final-failure notice over page, once per run (the page open when the failure came,
    // or the first to ask later); closing it opens the previous downloads and ends the program.
    void ShowDownloadURLFailure(wxWindow* page);
    // A time limit for each attempt of the three requests, so an answer that never ends
    // takes the failure path too.
    static constexpr int kApiAttemptMs = 30000;
    // Percent-encodes every UTF-8 byte but the unreserved characters of RFC 3986.
    static wxString UrlEncode(const wxString& text);
    static wxString AppendSetupName(const wxString& url, const wxString& name);
    // Runs callback once after delayMs (scaled by KvTimings) on the GUI thread.
    static void ScheduleRetry(int delayMs, std::function<void()> callback);

    // The index for the system's preferred languages, first known to the toolkit's language
    // database wins; 0 when none is known.
    static int LanguageIndexForSystem(const std::vector<wxString>& preferred);
    // The index for one BCP 47 tag, matched exactly; 0 for every tag not in the table.
    static int LanguageIndexForTag(const wxString& tag);
    // The interface languages' codes, in the order of the language index.
    static wxArrayString LanguageCodes();
    // "SetupExeFile" for a package name: the source id goes after the first "_"-piece.
    static wxString SetupExeFileName(const wxString& packageName, const wxString& sourceSid);
    // A file name for the package that stays inside the temporary folder and is valid on
    // every platform; kFallbackPackageName when the URL gives none.
    static wxString PackageFileName(const wxString& url);
    static const char* const kFallbackPackageName;

protected:
    ConfigManager();
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;

    // Application name, product key and type from the build's BUILD_TYPE and APP_TYPE.
    void ApplyBuildIdentity(const std::string& buildType, const std::string& appType);

    void BindServerApi();
    void OnDownloadURLResponse(KvWebRequestEvent& event);
    void OnChannelInfoResponse(KvWebRequestEvent& event);
    void OnCountryInfoResponse(KvWebRequestEvent& event);
    void RetryDownloadURL(const char* afterWhat);
    void RetryChannelInfo(const char* afterWhat);
    void SendDownloadURLRequest();
    void FailDownloadURL(const std::string& error, int retryCount, int code);
    // The final-failure notice; false when there is none to show.
    bool ShowFailureNotice(wxWindow* page, const wxString& message);
    static ServerApiHooks& Hooks();

    int m_iCurLang = 0;
    int m_iUrlRetryCount = 0;
    int m_iChannelRetryCount = 0;
    wxString m_strDownloadURL;
    wxString m_strAppName;
    wxString m_strProductKey;
    wxString m_strDownloadPath;
    wxString m_strInstallPath;
    wxString m_strAgreement;
    wxString m_strSourceSid;
    wxString m_strChannel;
    wxString m_strSubChannel;
    wxString m_strType;
    wxString m_strAppType = "12";
    wxWindow* m_pFrame = nullptr;  // not owned
    wxArrayString m_strLangNames;
    wxArrayString m_strLangCodes;
    WebSession m_webSession = WebSession::New();
    wxEvtHandler m_webHandler;
    wxString m_strMD5;
    std::string m_strClientIP;
    std::string m_strUserCountry;
    // The package address failed for good: what telemetry is told, and whether a page has
    // shown the notice.
    bool m_bUrlFailed = false;
    bool m_bUrlFailureShown = false;
    bool m_bUnattended = false;
    std::string m_strUrlFailure;
    int m_iUrlFailureRetries = 0;
    int m_iUrlFailureCode = GetUrlFailed;

private:
    void FillLanguages();
    bool OpenOrCreateKey(const std::string& key);
};

}  // namespace KvDownloader
