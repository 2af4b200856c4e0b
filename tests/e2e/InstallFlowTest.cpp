// The whole installer as a user meets it: the real executable on the display, driven from
// outside with xdotool at the pages' coordinates, against the local vendor serving the demo
// package. The installer inherits this test process's private HOME, TMPDIR and settings, and
// installs into a folder chosen in the folder dialog inside them.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "base/KvLogger.h"
#include "common/ChildProcess.h"
#include "common/Desktop.h"
#include "common/LocalVendor.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "common/TestEnv.h"
#include "platform/Platform.h"

using KvDownloader::Platform;
using KvTest::ChildProcess;
using KvTest::Desktop;
using KvTest::DesktopWindow;
using KvTest::LocalVendor;
using KvTest::LogWatch;
using KvTest::TempFolder;
using KvTest::WaitFor;

namespace {

const std::string kInstaller = std::string(KV_BIN_DIR) + "/PilvoInstaller";
const std::string kPackage = "PilvoSetup_2.1.0_x64.exe";
const std::string kSlowPackagePath = "/slow/" + kPackage;
constexpr int kPageMs = 20000;
// The package address is held back this long, so the setting page opens before it arrives.
constexpr int kAddressDelayMs = 6000;

// Points on the pages, in client coordinates.
struct Point {
    int x;
    int y;
};
// "I Agree" is the last button of the agreement page's row: y 520-550, right edge at 802.
constexpr Point kIAgree{772, 535};
// The setting page's language box (y 216-246), the first entry of the list that opens below
// it at y 245, the path box (y 332-362) and "Install" at (724, 520) 77 x 30.
constexpr Point kLanguageBox{549, 231};
constexpr Point kFirstLanguage{400, 251};
constexpr Point kPathBox{549, 347};
constexpr Point kInstall{762, 535};
// The open list's background, right of the first entry's short name.
constexpr long kListGrey = 0x3b3d40;

struct Event {
    std::string action;
    Json::Value properties;
};

// "action key=value ..." with the properties that tell the events of a run apart.
std::string Describe(const Event& event) {
    static const std::map<std::string, std::vector<std::string>> keys = {
        {"screen_view", {"screen_name"}},
        {"element_click", {"feature_name", "element_type"}},
    };
    const auto own = keys.find(event.action);
    const std::vector<std::string> shown =
        own != keys.end() ? own->second : std::vector<std::string>{"action_type", "action_success"};
    std::string text = event.action;
    for (const std::string& key : shown) {
        if (event.properties.isMember(key)) {
            text += " " + key + "=" + event.properties[key].asString();
        }
    }
    return text;
}

class InstallFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_desktop.Ok()) << "no display";
        ASSERT_TRUE(m_vendor.Started());
        const std::string package = TempFolder::ReadFile(std::string(KV_DEMO_DIR) + "/" + kPackage);
        ASSERT_FALSE(package.empty());
        // The address answer comes late; the package drips in over a few download ticks.
        LocalVendor::Step address;
        address.delayMs = kAddressDelayMs;
        address.headers = {{"Content-Type", "application/json"}};
        address.body = "{\"code\":0,\"data\":{\"package_url\":\"" + PackageUrl() + "\"}}";
        ASSERT_TRUE(m_vendor.Script("/v1/app/get_software", {address}));
        LocalVendor::Step slow;
        slow.body = package;
        slow.dripBytes = 32768;
        slow.dripMs = 100;
        slow.repeat = 4;  // room for the downloader's retries
        slow.headers = {{"Content-Type", "application/octet-stream"}};
        ASSERT_TRUE(m_vendor.Script(kSlowPackagePath, {slow}));
        std::filesystem::create_directories(m_target.Path() + "/apps");
    }

    std::string PackageUrl() const { return m_vendor.HttpsBase() + kSlowPackagePath; }
    std::string InstallFolder() const { return m_target.Path() + "/apps/Pilvo"; }
    std::string DownloadedPackage() const { return Platform::TempDir() + "/" + kPackage; }

    std::map<std::string, std::string> Environment() const {
        return {{"KV_API_BASE", m_vendor.HttpsBase()},
                {"KV_WEB_BASE", m_vendor.HttpsBase()},
                {"KV_TELEMETRY_BASE", m_vendor.HttpsBase()},
                {"KV_CA_FILE", m_vendor.CaFile()},
                // The default folder, should the folder choice not take: never /opt.
                {"KV_INSTALL_ROOT", m_target.Path() + "/default"},
                {"KV_TIME_SCALE", "0.25"},
                {"KV_DEMO_INSTALL_MS", "1500"},
                // A first run in French, so choosing English is a choice that shows.
                {"LANGUAGE", "fr"},
                {"GSETTINGS_BACKEND", "memory"}};
    }

    // A shown page of the installer other than those already met.
    DesktopWindow WaitForNewPage(long pid, const std::set<unsigned long>& met) const {
        return m_desktop.WaitForWindow(
            pid,
            [&](const DesktopWindow& window) {
                return window.name == "Pilvo" && met.count(window.id) == 0;
            },
            kPageMs);
    }

    bool Shown(long pid, const DesktopWindow& page) const {
        for (const DesktopWindow& window : m_desktop.VisibleWindows(pid)) {
            if (window.id == page.id) {
                return true;
            }
        }
        return false;
    }

    // Types the folder into the folder dialog's location entry and accepts it; a path that
    // did not take is typed again. Keys go in only once the dialog has settled after the last
    // ones: while it still loads a folder it may take them for a search instead.
    bool ChooseFolder(long pid, const DesktopWindow& dialog, const std::string& folder) const {
        const auto settle = [&] { m_desktop.WaitUntilStill(dialog, kPageMs); };
        EXPECT_TRUE(WaitFor([&] { return m_desktop.Painted(dialog); }, kPageMs));
        settle();
        // Out of "Recent" into a real folder first: only there does a typed path select.
        Desktop::Key("alt+Home");
        settle();
        for (int attempt = 0; attempt < 3; ++attempt) {
            // "/" opens the location entry, or goes into it when it is open already; ctrl+l
            // would close an open one again, and the path would then start a search.
            Desktop::Key("slash");
            settle();
            // Typed at the end of the entry, the path would race the entry's completion,
            // which inserts its guesses while keys still arrive; typed in front of a
            // placeholder it is left alone.
            Desktop::Key("ctrl+a");
            Desktop::Type("#");
            Desktop::Key("Home");
            Desktop::Type(folder);
            Desktop::Key("End");
            Desktop::Key("BackSpace");
            settle();
            Desktop::Key("Return");
            if (WaitFor([&] { return !Shown(pid, dialog); }, 3000)) {
                return true;
            }
            Screenshot(dialog, "folder-not-taken");
        }
        return false;
    }

    // Taken once the page shows something: right after it maps it is still black.
    void Screenshot(const DesktopWindow& page, const std::string& name) const {
        EXPECT_TRUE(WaitFor([&] { return m_desktop.Painted(page); }, kPageMs))
            << name << ": the page stayed black";
        Desktop::Screenshot(page, KvTest::TestEnv::ScreenshotDir() + "/e2e-" + name + ".png");
    }

    std::vector<Event> Events() const {
        std::vector<Event> events;
        for (const Json::Value& event : m_vendor.Telemetry()) {
            events.push_back({event["$action"].asString(), event["$properties"]});
        }
        return events;
    }

    bool Sent(const std::string& description) const {
        for (const Event& event : Events()) {
            if (Describe(event) == description) {
                return true;
            }
        }
        return false;
    }

    static std::string StoredValue(const std::string& key, const std::string& name) {
        std::string value = "<none>";
        Platform::GetUserValue(key, name, &value);
        return value;
    }

    Desktop m_desktop;
    LocalVendor m_vendor;
    TempFolder m_target;
    LogWatch m_log;
};

}  // namespace

TEST_F(InstallFlow, AgreeChooseAndInstallEndsWithTheProductInstalledAndStarted) {
    ChildProcess installer({kInstaller}, Environment());
    const long pid = installer.Pid();
    std::set<unsigned long> met;

    // Agreement page.
    const DesktopWindow agreement = WaitForNewPage(pid, met);
    ASSERT_TRUE(agreement) << "the agreement page did not appear";
    met.insert(agreement.id);
    EXPECT_EQ(826, agreement.width);
    EXPECT_EQ(576, agreement.height);
    Screenshot(agreement, "1-agreement");
    ASSERT_TRUE(Desktop::Click(agreement, kIAgree.x, kIAgree.y));

    // Setting page, still waiting for the package address: "Install" shows its spinner and
    // a click on it does nothing.
    const DesktopWindow setting = WaitForNewPage(pid, met);
    ASSERT_TRUE(setting) << "I Agree did not lead to the setting page";
    met.insert(setting.id);
    EXPECT_FALSE(Shown(pid, agreement));
    const std::string addressArrived = "Request DownloadURL from server. m_strDownloadURL:";
    ASSERT_EQ(std::string::npos, m_log.Messages().find(addressArrived))
        << "the address came before the setting page; the waiting could not be seen";
    Screenshot(setting, "2-setting-waiting");
    ASSERT_TRUE(Desktop::Click(setting, kInstall.x, kInstall.y));

    // Language: the first entry of the list (English). Folder: chosen in the folder dialog.
    ASSERT_TRUE(Desktop::Click(setting, kLanguageBox.x, kLanguageBox.y));
    ASSERT_TRUE(WaitFor(
        [&] { return m_desktop.Pixel(setting, kFirstLanguage.x, kFirstLanguage.y) == kListGrey; },
        kPageMs))
        << "the language list did not open";
    ASSERT_TRUE(Desktop::Click(setting, kFirstLanguage.x, kFirstLanguage.y));
    ASSERT_TRUE(Desktop::Click(setting, kPathBox.x, kPathBox.y));
    const DesktopWindow dialog = m_desktop.WaitForWindow(
        pid, [](const DesktopWindow& w) { return w.role == "GtkFileChooserDialog"; }, kPageMs);
    ASSERT_TRUE(dialog) << "the path box did not open the folder dialog";
    ASSERT_TRUE(ChooseFolder(pid, dialog, m_target.Path() + "/apps"));

    // The address arrives; "Install" comes alive within a tick of the wait timer.
    ASSERT_TRUE(WaitFor([&] { return m_log.Messages().find(addressArrived) != std::string::npos; },
                        kAddressDelayMs + 15000));
    EXPECT_TRUE(Shown(pid, setting)) << "the click while waiting led on";
    EXPECT_FALSE(Sent("element_click feature_name=install element_type=button"));
    Screenshot(setting, "3-setting-ready");
    DesktopWindow installPage;
    ASSERT_TRUE(WaitFor(
        [&] {
            Desktop::Click(setting, kInstall.x, kInstall.y);
            installPage = m_desktop.WaitForWindow(
                pid, [&](const DesktopWindow& w) { return w.name == "Pilvo" && !met.count(w.id); },
                1000);
            return bool(installPage);
        },
        10000, 0))
        << "Install did not lead to the install page";

    // Install page: download with progress and speed, then the installation; the program
    // ends by itself.
    ASSERT_TRUE(WaitFor(
        [&] { return m_log.Messages().find("OnDownloadProcess process:") != std::string::npos; },
        kPageMs));
    Screenshot(installPage, "4-install-downloading");
    EXPECT_EQ(0, installer.Wait(60000)) << "the installer did not end by itself with 0";

    // The product, installed into the chosen folder and started; nothing in the default one.
    EXPECT_TRUE(TempFolder::Exists(InstallFolder() + "/Pilvo.exe"));
    EXPECT_TRUE(
        WaitFor([&] { return TempFolder::Exists(InstallFolder() + "/pilvo-started.txt"); }, 10000))
        << "the installed product was not started";
    // The installer's start-up setting for its toolkit stays its own.
    EXPECT_EQ(std::string::npos,
              TempFolder::ReadFile(InstallFolder() + "/pilvo-started.txt").find("GDK_GL"));
    EXPECT_FALSE(TempFolder::Exists(m_target.Path() + "/default"));
    EXPECT_FALSE(TempFolder::Exists(DownloadedPackage())) << "the package was not deleted";

    // Settings.
    EXPECT_EQ("en", StoredValue("SOFTWARE\\PLAPP", "locale"));
    EXPECT_EQ("PilvoSetup_LOCAL1_2.1.0_x64.exe",
              StoredValue("SOFTWARE\\Pilvo_pro", "SetupExeFile"));

    // The log: several download ticks with their speed, then the installation.
    const std::string log = m_log.Messages();
    const std::regex tick("OnDownloadProcess process:(\\d+) speed:[0-9.]+ Mb/S speed:(\\d+)");
    std::vector<int> percents;
    long fastest = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), tick); it != std::sregex_iterator();
         ++it) {
        percents.push_back(std::stoi((*it)[1]));
        fastest = std::max(fastest, std::stol((*it)[2]));
    }
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) {
        return p > 0 && p < 100;
    })) << "no progress between 0 and 100";
    EXPECT_EQ(100, percents.back());
    EXPECT_GT(fastest, 0);
    for (const char* line :
         {"[DEBUG] Install success\n", "[DEBUG] InstallFrame::OnInstallSuccess\n"}) {
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    }

    // Telemetry received by the vendor.
    std::multiset<std::string> sent;
    for (const Event& event : Events()) {
        sent.insert(Describe(event));
    }
    for (const char* expected : {
             "app_start action_type=init",
             "screen_view screen_name=agreement_page",
             "screen_view screen_name=welcome_page",
             "screen_view screen_name=install_page",
             "element_click feature_name=agree element_type=button",
             "element_click feature_name=install element_type=button",
             "download action_type=start action_success=true",
             "download action_type=completed action_success=true",
             "install action_type=start action_success=true",
             "install action_type=completed action_success=true",
         }) {
        EXPECT_EQ(1u, sent.count(expected)) << expected;
    }
}

// The package address fails for good while the setting page waits for it. Closing the notice
// that says so with its window's close box (as a window manager sends it, also for Alt+F4)
// does what OK does: the previous downloads page opens and the program ends, leaving no window
// behind, not a setting page that waits for nothing.
TEST_F(InstallFlow, ClosingTheFinalFailureNoticeEndsTheProgramAsOkDoes) {
    LocalVendor::Step late = LocalVendor::Answer(503, "busy");
    late.delayMs = kAddressDelayMs;
    ASSERT_TRUE(
        m_vendor.Script("/v1/app/get_software", {late, LocalVendor::Answer(503, "busy", 5)}));
    const std::string browserLog = m_target / "browser.log";
    auto environment = Environment();
    environment["KV_BROWSER_LOG"] = browserLog;
    ChildProcess installer({kInstaller}, environment);
    const long pid = installer.Pid();
    std::set<unsigned long> met;

    const DesktopWindow agreement = WaitForNewPage(pid, met);
    ASSERT_TRUE(agreement) << "the agreement page did not appear";
    met.insert(agreement.id);
    EXPECT_TRUE(WaitFor([&] { return m_desktop.Painted(agreement); }, kPageMs));
    ASSERT_TRUE(Desktop::Click(agreement, kIAgree.x, kIAgree.y));
    const DesktopWindow setting = WaitForNewPage(pid, met);
    ASSERT_TRUE(setting) << "I Agree did not lead to the setting page";
    met.insert(setting.id);
    ASSERT_EQ(std::string::npos, m_log.Messages().find("RequestDownloadURL failed after"))
        << "the address failed before the setting page; its wait could not be seen";

    const DesktopWindow notice = m_desktop.WaitForWindow(
        pid, [&](const DesktopWindow& w) { return !met.count(w.id) && w.width == 260; },
        kAddressDelayMs + kPageMs);
    ASSERT_TRUE(notice) << "no failure notice over the setting page";
    EXPECT_TRUE(WaitFor([&] { return m_desktop.Painted(notice); }, kPageMs));
    ASSERT_TRUE(m_desktop.Close(notice));

    const bool ended = installer.Wait(kPageMs) != -1;
    if (!ended) {
        Screenshot(setting, "setting-after-notice-closed");
    }
    EXPECT_TRUE(ended) << "the program went on after its notice was closed, showing "
                       << m_desktop.VisibleWindows(pid).size() << " window(s)";
    EXPECT_TRUE(m_desktop.VisibleWindows(pid).empty());
    EXPECT_EQ(m_vendor.HttpsBase() + "/download/previous\n", TempFolder::ReadFile(browserLog));
    // Posted as the program ends, the event itself may be abandoned with it; it is logged first.
    EXPECT_NE(std::string::npos, m_log.Messages().find("\"action_type\" : \"GotoWeb\""));
}

namespace {

// Where the pages show their focus rings, in client coordinates: just left of the agreement
// text (at x 300, or 320 in Arabic, y 106-456), and inside the right end of "Install", whose
// right edge stays put whatever its label.
constexpr Point kTextRing{297, 281};
constexpr Point kTextRingArabic{317, 281};
constexpr Point kInstallRing{795, 535};
constexpr long kRingYellow = 0xffe050;
constexpr long kRingBlack = 0x000000;

bool NearColour(long shown, long wanted) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(((shown >> shift) & 0xff) - ((wanted >> shift) & 0xff)) > 40) {
            return false;
        }
    }
    return true;
}

class KeyboardInstallFlow : public InstallFlow {
protected:
    // A whole installation without the pointer: Tab to the text, Return on it (I Agree); in
    // the setting page Return on the folder box and the folder typed in the dialog, the
    // language chosen from its list by keys when asked, Tab to "Install" and Return. The
    // program ends by itself with the product installed. Each new window is given the keyboard
    // as a window manager would.
    void InstallByKeys(const std::string& language, bool chooseFirstLanguage) {
        auto environment = Environment();
        environment["LANGUAGE"] = language;
        ChildProcess installer({kInstaller}, environment);
        const long pid = installer.Pid();
        std::set<unsigned long> met;
        const bool arabic = language == "ar";
        const auto shot = [&](const DesktopWindow& page, const std::string& name) {
            Screenshot(page, "keyboard-" + language + "-" + name);
        };
        const auto ringAt = [&](const DesktopWindow& page, Point at, long colour, int ms = 5000) {
            return WaitFor([&] { return NearColour(m_desktop.Pixel(page, at.x, at.y), colour); },
                           ms);
        };

        const DesktopWindow agreement = WaitForNewPage(pid, met);
        ASSERT_TRUE(agreement) << "the agreement page did not appear";
        met.insert(agreement.id);
        EXPECT_TRUE(WaitFor([&] { return m_desktop.Painted(agreement); }, kPageMs));
        ASSERT_TRUE(Desktop::Focus(agreement));
        // From I Agree the text is two Tabs on (the close button between): Tab until the
        // window shows the ring around it.
        const Point textRing = arabic ? kTextRingArabic : kTextRing;
        int tabs = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                ++tabs;
                return Desktop::Key("Tab") && ringAt(agreement, textRing, kRingYellow, 1000);
            },
            15000, 0))
            << "no ring around the text";
        shot(agreement, "1-text");
        ASSERT_TRUE(Desktop::Key("Next"));
        ASSERT_TRUE(Desktop::Key("Return"));

        const DesktopWindow setting = WaitForNewPage(pid, met);
        ASSERT_TRUE(setting) << "Return on the text did not lead to the setting page";
        met.insert(setting.id);
        EXPECT_TRUE(WaitFor([&] { return m_desktop.Painted(setting); }, kPageMs));
        ASSERT_TRUE(Desktop::Focus(setting));
        // "Install" waits for the address, so the first stop is the language box.
        ASSERT_TRUE(Desktop::Key("Tab"));
        if (chooseFirstLanguage) {
            ASSERT_TRUE(Desktop::Key("alt+Down"));
            ASSERT_TRUE(WaitFor(
                [&] {
                    return m_desktop.Pixel(setting, kFirstLanguage.x, kFirstLanguage.y) ==
                           kListGrey;
                },
                kPageMs))
                << "the language list did not open";
            shot(setting, "2-list");
            ASSERT_TRUE(Desktop::Key("Home"));
            ASSERT_TRUE(Desktop::Key("Return"));
        }
        ASSERT_TRUE(Desktop::Key("Tab"));
        shot(setting, "3-folder");
        ASSERT_TRUE(Desktop::Key("Return"));
        const DesktopWindow dialog = m_desktop.WaitForWindow(
            pid, [](const DesktopWindow& w) { return w.role == "GtkFileChooserDialog"; }, kPageMs);
        ASSERT_TRUE(dialog) << "Return on the folder box did not open the folder dialog";
        ASSERT_TRUE(Desktop::Focus(dialog));
        ASSERT_TRUE(ChooseFolder(pid, dialog, m_target.Path() + "/apps"));

        const std::string addressArrived = "Request DownloadURL from server. m_strDownloadURL:";
        ASSERT_TRUE(
            WaitFor([&] { return m_log.Messages().find(addressArrived) != std::string::npos; },
                    kAddressDelayMs + 15000));
        ASSERT_TRUE(Desktop::Focus(setting));
        // Install comes alive within a tick of the wait timer; Tab goes round the page's stops
        // until the window shows the ring on it.
        tabs = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                ++tabs;
                return Desktop::Key("Tab") && ringAt(setting, kInstallRing, kRingBlack, 1000);
            },
            30000, 0))
            << "Tab did not reach Install";
        EXPECT_LE(tabs, 8);
        shot(setting, "4-install");
        ASSERT_TRUE(Desktop::Key("Return"));

        const DesktopWindow installPage = WaitForNewPage(pid, met);
        ASSERT_TRUE(installPage) << "Return on Install did not lead to the install page";
        shot(installPage, "5-installing");
        EXPECT_EQ(0, installer.Wait(60000)) << "the installer did not end by itself with 0";
        EXPECT_TRUE(TempFolder::Exists(InstallFolder() + "/Pilvo.exe"));
        EXPECT_TRUE(Sent("element_click feature_name=agree element_type=button"));
        EXPECT_TRUE(Sent("element_click feature_name=install element_type=button"));
    }
};

}  // namespace

TEST_F(KeyboardInstallFlow, EnglishChosenFromTheListAndInstalledByKeysAlone) {
    InstallByKeys("fr", true);
    EXPECT_EQ("en", StoredValue("SOFTWARE\\PLAPP", "locale"));
}

TEST_F(KeyboardInstallFlow, ArabicInstalledByKeysAlone) {
    InstallByKeys("ar", false);
}
