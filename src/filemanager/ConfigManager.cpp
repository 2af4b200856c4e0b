/*
 * Builds the store of run-wide settings when it is first asked for, then answers from it. The
 * constructor takes the identity from the build type, fills the language lists, picks the current
 * language from the remembered code or the system's preferences, and derives the default install
 * folder from the application name. Once the package address is stored, InitDownloadPath() turns
 * it into a local file path, with a fixed file name when the address yields no suitable one.
 * SetConfigToFile() writes the language and, when a source id is present, a setup file name
 * carrying that id to the user's settings store.
 */
#include "filemanager/ConfigManager.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/thread.h>
#include <wx/uilocale.h>

#include "KvResources.h"
#include "base/KvBuildSettings.h"
#include "base/KvLogger.h"
#include "platform/Platform.h"

namespace KvDownloader {

namespace {

const char* const kLocaleKey = "SOFTWARE\\PLAPP";
const char* const kLocaleValue = "locale";
const char* const kSetupExeValue = "SetupExeFile";

// The code is also what SetConfigToFile() remembers, so after a code is changed an older stored
// value no longer matches and the system's languages decide.
struct Language {
    const char* name;
    const char* code;
};

// The position is the language index everywhere, also the translation table's column.
const Language kLanguages[] = {
    {"English", "en"},
    {u8"Tiếng Việt", "vi"},
    {u8"日本語", "ja"},
    {u8"한국어", "ko"},
    {"Deutsch", "de"},
    {"French(France)", "fr"},
    {u8"español (latinoamérica)", "es"},
    {"Italiano", "it"},
    {u8"Português", "pt"},
    {u8"Español(España)", "es_Es"},
    {u8"繁體中文", "zh-Hant"},
    {"Polski", "pl"},
    {u8"Português (Brasil)", "pt-br"},
    {u8"العربية", "ar"},
};

// Ties a locale tag to a position in kLanguages, so the indexes must be revised whenever that
// table is reordered.
struct TagIndex {
    const char* tag;
    int index;
};

// Only these exact tags choose a language; index 6 is never chosen automatically.
const TagIndex kTagIndexes[] = {
    {"vi", 1},     {"vi-VN", 1},  {"ja", 2},      {"ja-JP", 2},  {"ko", 3},     {"ko-KR", 3},
    {"ko-KP", 3},  {"de", 4},     {"de-AT", 4},   {"de-BE", 4},  {"de-DE", 4},  {"de-IT", 4},
    {"de-LI", 4},  {"de-LU", 4},  {"de-CH", 4},   {"fr", 5},     {"it", 7},     {"it-IT", 7},
    {"it-SM", 7},  {"it-CH", 7},  {"it-VA", 7},   {"pt", 8},     {"es", 9},     {"zh", 10},
    {"zh-HK", 10}, {"zh-MO", 10}, {"zh-TW", 10},  {"pl", 11},    {"pl-PL", 11}, {"pt-BR", 12},
    {"ar", 13},    {"ar-DZ", 13}, {"ar-BH", 13},  {"ar-TD", 13}, {"ar-KM", 13}, {"ar-DJ", 13},
    {"ar-EG", 13}, {"ar-ER", 13}, {"ar-IQ", 13},  {"ar-IL", 13}, {"ar-JO", 13}, {"ar-KW", 13},
    {"ar-LB", 13}, {"ar-LY", 13}, {"ar-MR", 13},  {"ar-MA", 13}, {"ar-OM", 13}, {"ar-PS", 13},
    {"ar-QA", 13}, {"ar-SA", 13}, {"ar-SO", 13},  {"ar-SS", 13}, {"ar-SD", 13}, {"ar-SY", 13},
    {"ar-TN", 13}, {"ar-AE", 13}, {"ar-001", 13}, {"ar-YE", 13},
};

struct BuildIdentity {
    const char* buildType;  // nullptr: any other value
    const char* appName;
    const char* productKey;
};

// The first match wins, so the nullptr entry has to stay last; ahead of the others it would take
// every build type.
const BuildIdentity kBuildIdentities[] = {
    {"prod", "Pilvo", "Pilvo_pro"},
    {"prod_pre", "Pilvo-pre", "Pilvo_pro_pre"},
    {"dev", "Pilvo-dev", "Pilvo_dev"},
    {nullptr, "Pilvo-test", "Pilvo_test"},
};

wxString LoadAgreement() {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!FindResource("agreement/00_en.txt", &data, &size)) {
        return wxString();
    }
    wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    // A byte order mark survives the UTF-8 conversion as a character of its own, so it is cut off
    // here.
    if (text.StartsWith(wxString(wxUniChar(0xFEFF)))) {
        text.erase(0, 1);
    }
    return text;
}

// Windows refuses these names for files whatever their extension.
bool IsReservedDeviceName(const wxString& name) {
    // The test looks at what comes before the first dot: "com1.tar.gz" gives "COM1" and is
    // reserved, while "COM10" has five characters and is not.
    const wxString stem = name.BeforeFirst('.').Upper();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
        if (stem == device) {
            return true;
        }
    }
    return stem.length() == 4 && (stem.StartsWith("COM") || stem.StartsWith("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// Applies Windows' naming rules on all platforms, along with the platform's length limit. The
// empty test comes first because Last() needs at least one character.
bool IsSafeFileName(const wxString& name) {
    if (name.empty() ||
        Platform::FileNameLength(name.utf8_string()) > Platform::kMaxFileNameLength ||
        name == "." || name == ".." || name.Last() == '.' || name.Last() == ' ' ||
        IsReservedDeviceName(name)) {
        return false;
    }
    for (const wxUniChar c : name) {
        // Refusing both slashes here, and "." and ".." above, keeps the name a single path
        // component.
        if (c < 0x20 || c == 0x7F || wxString("\\/:*?\"<>|").Find(c) != wxNOT_FOUND) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* const ConfigManager::kFallbackPackageName = "PilvoSetup.exe";

ConfigManager* ConfigManager::GetInstance() {
    static wxMutex mutex;
    static ConfigManager* instance = nullptr;
    // The lock covers both the test and the creation, so two threads that call at once get the
    // same object.
    wxMutexLocker lock(mutex);
    if (!instance) {
        instance = new ConfigManager();
    }
    return instance;
}

// The order matters: GetDefaultLanguage() searches the codes that FillLanguages() stores, and the
// install path needs the application name set by ApplyBuildIdentity().
ConfigManager::ConfigManager() : m_strAgreement(LoadAgreement()) {
    BindServerApi();
    ApplyBuildIdentity(KvBuildSettings::BuildType(), KvBuildSettings::AppType());
    FillLanguages();
    m_iCurLang = GetDefaultLanguage();
    m_strInstallPath = wxString::FromUTF8(KvBuildSettings::InstallRoot()) + m_strAppName +
                       wxString(Platform::PathSeparator());
    KV_LOG_DEBUG("default install path:%s", m_strInstallPath);
}

ConfigManager::~ConfigManager() = default;

void ConfigManager::ApplyBuildIdentity(const std::string& buildType, const std::string& appType) {
    if (appType == "beta") {
        m_strType = "2";
        KV_LOG_DEBUG("beta version");
    } else {
        m_strType = appType == "channel" ? "9" : "1";
    }
    for (const BuildIdentity& identity : kBuildIdentities) {
        if (!identity.buildType || buildType == identity.buildType) {
            m_strAppName = identity.appName;
            m_strProductKey = identity.productKey;
            break;
        }
    }
    if (buildType == "prod") {
        KV_LOG_DEBUG("prod version");
    }
    KV_LOG_DEBUG("BUILD_TYPE:%s AppName:%s APP_TYPE:%s", wxString::FromUTF8(buildType),
                 m_strAppName, wxString::FromUTF8(appType));
}

void ConfigManager::FillLanguages() {
    // Cleared first so that a second call does not double the lists. Names and codes are added in
    // step, so one index serves both.
    m_strLangNames.clear();
    m_strLangCodes.clear();
    for (const Language& language : kLanguages) {
        m_strLangNames.Add(wxString::FromUTF8(language.name));
        m_strLangCodes.Add(wxString::FromUTF8(language.code));
    }
}

wxArrayString ConfigManager::LanguageCodes() {
    wxArrayString codes;
    for (const Language& language : kLanguages) {
        codes.Add(wxString::FromUTF8(language.code));
    }
    return codes;
}

int ConfigManager::GetDefaultLanguage() {
    std::string stored;
    const wxString remembered = Platform::GetUserValue(kLocaleKey, kLocaleValue, &stored)
                                    ? wxString::FromUTF8(stored)
                                    : wxString();
    // The comparison is case-sensitive, and a stored code that is not in the list is treated like
    // no stored code.
    const int position = remembered.empty() ? wxNOT_FOUND : m_strLangCodes.Index(remembered, true);
    KV_LOG_DEBUG("get default lang from config iCurLang:%d, strLang:%s", position, remembered);
    if (position != wxNOT_FOUND) {
        return position;
    }
    const wxVector<wxString> preferred = wxUILocale::GetPreferredUILanguages();
    const int index =
        LanguageIndexForSystem(std::vector<wxString>(preferred.begin(), preferred.end()));
    KV_LOG_DEBUG("language %d  iLanguage:%d", index, wxUILocale::GetSystemLanguage());
    return index;
}

int ConfigManager::LanguageIndexForSystem(const std::vector<wxString>& preferred) {
    for (const wxString& language : preferred) {
        // The database answers an unlisted regional tag with its language alone.
        const wxLanguageInfo* info = wxUILocale::FindLanguageInfo(wxLocaleIdent::FromTag(language));
        if (info) {
            // The first tag the database knows settles the matter, even when kTagIndexes has no
            // entry for it: with Swedish ahead of German the result is 0, not 4.
            return LanguageIndexForTag(info->LocaleTag);
        }
    }
    return 0;
}

int ConfigManager::LanguageIndexForTag(const wxString& tag) {
    // Exact comparison keeps regions apart: "pt" gives 8, "pt-BR" gives 12, and "en-US", which is
    // not listed, gives 0, English.
    for (const TagIndex& entry : kTagIndexes) {
        if (tag == entry.tag) {
            return entry.index;
        }
    }
    return 0;
}

bool ConfigManager::OpenOrCreateKey(const std::string& key) {
    if (Platform::UserKeyExists(key)) {
        if (!Platform::CanWriteUserKey(key)) {
            KV_LOG_DEBUG("Failed to Open registry key.");
            return false;
        }
    } else if (!Platform::CreateUserKey(key)) {
        KV_LOG_DEBUG("Failed to create registry key.");
        return false;
    }
    return true;
}

void ConfigManager::SetConfigToFile() {
    static wxMutex mutex;
    wxMutexLocker lock(mutex);
    // The language comes first, and if its key cannot be opened the call ends, so the setup file
    // name is not written either. A failed write of the language value is only logged, and the
    // call goes on.
    if (!OpenOrCreateKey(kLocaleKey)) {
        return;
    }
    if (!Platform::SetUserValue(kLocaleKey, kLocaleValue, GetLanguageCode())) {
        KV_LOG_DEBUG("Failed to write registry value.");
    }
    if (m_strSourceSid.empty()) {
        return;
    }
    const std::string productKey = "SOFTWARE\\" + m_strProductKey.utf8_string();
    if (!OpenOrCreateKey(productKey)) {
        return;
    }
    const wxString value = SetupExeFileName(m_strDownloadURL.AfterLast('/'), m_strSourceSid);
    KV_LOG_DEBUG("SetConfigToFile m_strAppName:%s strPilvoChannel:%s", m_strAppName, value);
    if (!Platform::SetUserValue(productKey, kSetupExeValue, value.utf8_string())) {
        KV_LOG_DEBUG("Failed to write registry value.");
    }
}

// Puts the source id in as the second piece. "PilvoSetup_1.2_x.exe" with id "77" splits into
// "PilvoSetup", "1.2" and "x.exe"; "77_" follows the first piece and its underscore, which gives
// "PilvoSetup_77_1.2_x.exe".
wxString ConfigManager::SetupExeFileName(const wxString& packageName, const wxString& sourceSid) {
    wxArrayString pieces;
    size_t start = 0;
    for (size_t underscore; (underscore = packageName.find('_', start)) != wxString::npos;) {
        pieces.Add(packageName.substr(start, underscore - start));
        start = underscore + 1;
    }
    if (start < packageName.length()) {
        pieces.Add(packageName.substr(start));
    }
    wxString value;
    for (size_t i = 0; i < pieces.size(); ++i) {
        value += pieces[i];
        if (i + 1 < pieces.size()) {
            value += "_";
        }
        if (i == 0) {
            value += sourceSid + "_";
        }
    }
    return value;
}

// The path reflects the address held at the time of the call, so an address stored later needs
// another call.
void ConfigManager::InitDownloadPath() {
    const wxString tempDir = wxString::FromUTF8(Platform::TempDir());
    // Without a private folder there is nowhere safe to save; the download then refuses.
    m_strDownloadPath = tempDir.empty() ? wxString()
                                        : tempDir + wxString(Platform::PathSeparator()) +
                                              PackageFileName(m_strDownloadURL);
    KV_LOG_DEBUG("default download path:%s", m_strDownloadPath);
}

wxString ConfigManager::PackageFileName(const wxString& url) {
    // The fragment and the query are cut before the last slash is looked for, since either may
    // contain one: "pkg/Setup_2.exe?from=a/b#top" gives "Setup_2.exe". An address ending in a
    // slash gives an empty name and so the fallback.
    const wxString name = url.BeforeFirst('#').BeforeFirst('?').AfterLast('/');
    return IsSafeFileName(name) ? name : wxString(kFallbackPackageName);
}

std::string ConfigManager::GetLanguageCode() const {
    const wxString code = GetLanguageCodeWide();
    return code.empty() ? std::string("en") : code.utf8_string();
}

wxString ConfigManager::GetLanguageCodeWide() const {
    // SetLanguageIndex() stores its argument as it is, so the range is tested on reading; valid
    // indexes run from 0 to 13.
    if (m_iCurLang < 0 || m_iCurLang >= static_cast<int>(m_strLangCodes.size())) {
        return wxString();
    }
    return m_strLangCodes[m_iCurLang];
}

std::string ConfigManager::GetPlatformName() const {
    if (m_strAppType == "11") {
        return "intel";
    }
    if (m_strAppType == "12") {
        return "win";
    }
    return m_strAppType == "13" ? "arm" : "";
}

wxString ConfigManager::GetExecutablePath() {
    return wxStandardPaths::Get().GetExecutablePath();
}

wxString ConfigManager::GetExecutableName() {
    return wxFileName(GetExecutablePath()).GetFullName();
}

void ConfigManager::DetachFrame(wxWindow* page) {
    // Only the page currently held is let go, so a page that closes late does not cut off the one
    // that has taken its place.
    if (m_pFrame == page) {
        m_pFrame = nullptr;
    }
}

}  // namespace KvDownloader
