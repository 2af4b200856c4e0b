// The administrator's command line: the real program started with options, as a deployment
// tool starts it, judged by its exit code, its log and what the local vendor received. A
// quiet run must never show a window: the display is watched for one while it runs.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "common/ChildProcess.h"
#include "common/Desktop.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "platform/Platform.h"

using KvDownloader::Platform;
using KvTest::ChildProcess;
using KvTest::Desktop;
using KvTest::DesktopWindow;
using KvTest::LocalVendor;
using KvTest::TempFolder;
using KvTest::WaitFor;

namespace {

const std::string kInstaller = std::string(KV_BIN_DIR) + "/PilvoInstaller";
// Bounds a whole run in Start and also the single waits for a window or an exit, so a hung
// installer fails the test instead of blocking it.
constexpr int kRunMs = 60000;

struct Outcome {
    // Wait gives -1 while the process still runs, so a run that outlasts its deadline keeps -1 and
    // matches none of the expected codes.
    int exitCode = -1;
    // Distinct windows the program showed while it ran.
    std::set<unsigned long> windows;
    std::string log;
};

class Unattended : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body. The copy overwrites
    // because the vendor is shared and its folder may already hold the package from an earlier
    // test.
    void SetUp() override {
        ASSERT_TRUE(m_desktop.Ok()) << "no display";
        ASSERT_TRUE(m_vendor.Started());
        ASSERT_TRUE(m_vendor.Reset());
        // The vendor's package address serves the demo package.
        std::filesystem::copy_file(std::string(KV_DEMO_DIR) + "/" + LocalVendor::PackageName(),
                                   m_vendor.FilesDir() + "/" + LocalVendor::PackageName(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The paths point into tmp, so the caller must keep that folder alive until the run has ended.
    std::map<std::string, std::string> Environment(const TempFolder& tmp) const {
        return {{"KV_API_BASE", m_vendor.HttpsBase()},
                {"KV_WEB_BASE", m_vendor.HttpsBase()},
                {"KV_TELEMETRY_BASE", m_vendor.HttpsBase()},
                {"KV_CA_FILE", m_vendor.CaFile()},
                {"KV_INSTALL_ROOT", tmp / "programs"},
                {"KV_TIME_SCALE", "0.25"},
                {"KV_DEMO_INSTALL_MS", "1000"},
                // Each run its own temporary folder: its own log and downloaded package.
                {"TMPDIR", tmp.Path()},
                {"GSETTINGS_BACKEND", "memory"}};
    }

    // Runs the installer to its end, looking for its windows all the while.
    Outcome Start(const std::vector<std::string>& options, std::map<std::string, std::string> env,
                  const TempFolder& tmp) const {
        std::vector<std::string> argv = {kInstaller};
        argv.insert(argv.end(), options.begin(), options.end());
        ChildProcess installer(argv, env);
        Outcome run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMs);
        // Wait doubles as the pause between two looks at the display: up to 20 ms, then a scan of
        // the visible windows. A window seen in many rounds still counts once, because the set is
        // keyed by its id.
        while ((run.exitCode = installer.Wait(20)) == -1 &&
               std::chrono::steady_clock::now() < deadline) {
            for (const DesktopWindow& window : m_desktop.VisibleWindows(installer.Pid())) {
                run.windows.insert(window.id);
            }
        }
        // Read only after the loop, so that the log is complete when the installer has ended. It
        // is found only if tmp is the same folder that env names as TMPDIR.
        run.log = TempFolder::ReadFile(tmp.Path() + "/pilvo-" + std::to_string(geteuid()) +
                                       "/PilvoInstaller_log.txt");
        return run;
    }

    // Flattens each received event into one line, such as "download action_type=start
    // action_success=true", so tests can compare plain text. A multiset keeps duplicates, which
    // lets count() expose an event sent twice.
    std::multiset<std::string> Sent() const {
        std::multiset<std::string> sent;
        for (const Json::Value& event : m_vendor.Telemetry()) {
            const Json::Value& properties = event["$properties"];
            std::string text = event["$action"].asString();
            // The keys are picked before text grows, while it still equals the bare action name.
            const std::vector<const char*> keys =
                text == "screen_view" ? std::vector<const char*>{"screen_name"}
                                      : std::vector<const char*>{"action_type", "action_success"};
            for (const char* key : keys) {
                // A property the event lacks is left out of the line: app_start without
                // action_success becomes "app_start action_type=init".
                if (properties.isMember(key)) {
                    text += " " + std::string(key) + "=" + properties[key].asString();
                }
            }
            sent.insert(text);
        }
        return sent;
    }

    static std::string StoredLocale() {
        // The preset is no language code, so a value left untouched cannot pass for a stored
        // locale.
        std::string value = "<none>";
        Platform::GetUserValue("SOFTWARE\\PLAPP", "locale", &value);
        return value;
    }

    Desktop m_desktop;
    // One vendor serves all tests of the fixture, which is why SetUp and every failure case begin
    // with a Reset.
    LocalVendor& m_vendor = LocalVendor::Shared();
};

}  // namespace

TEST_F(Unattended, QuietInstallsWithoutAnyWindowAndReportsWhatHappened) {
    TempFolder tmp;
    const std::string folder = tmp / "apps/Pilvo";
    const std::string copy = tmp / "copy.log";
    // The language is given in capitals on purpose: the log and the stored locale must both show
    // "de". The test creates no "apps" folder either, so the installer has to make the whole path.
    const Outcome run =
        Start({"--quiet", "--lang=DE", "--dir=" + folder, "--log=" + copy}, Environment(tmp), tmp);

    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_TRUE(run.windows.empty()) << run.windows.size() << " window(s) shown";
    // The product writes this file itself and may do so after the installer has ended, hence the
    // wait of up to 10 seconds.
    EXPECT_TRUE(WaitFor([&] { return TempFolder::Exists(folder + "/pilvo-started.txt"); }, 10000))
        << "the product was not installed into the folder given, or not started";
    EXPECT_EQ("de", StoredLocale());

    // The copy holds the run's lines, from the options to the end.
    const std::string copied = TempFolder::ReadFile(copy);
    for (const char* line : {"lang 'de', dir '", "[DEBUG] Install success\n",
                             "Unattended install ends with exit code 0\n"}) {
        EXPECT_NE(std::string::npos, copied.find(line)) << line;
    }
    // The whole copy must appear in the log as one unbroken stretch. An empty copy would be found
    // too, but the line checks above have already failed by then.
    EXPECT_NE(std::string::npos, run.log.find(copied)) << "the copy is not the log's own lines";

    // What the steps that happened send, and no page's view or click.
    const std::multiset<std::string> sent = Sent();
    // Exactly one of each: a missing event and a repeated one both fail.
    for (const char* expected : {
             "app_start action_type=init",
             "download action_type=start action_success=true",
             "download action_type=completed action_success=true",
             "install action_type=start action_success=true",
             "install action_type=completed action_success=true",
         }) {
        EXPECT_EQ(1u, sent.count(expected)) << expected << " among " << sent.size();
    }
    for (const std::string& event : sent) {
        EXPECT_NE(0u, event.rfind("screen_view", 0)) << event;
        EXPECT_EQ(std::string::npos, event.find("element_click")) << event;
    }
}

// Each failure the administrator's tools must tell apart, one start each.
TEST_F(Unattended, EachFailureEndsWithItsOwnExitCode) {
    // One row of the table: how the installer is started, what is arranged around it, and the exit
    // code and log line that must result.
    struct Case {
        const char* what;
        int exitCode;
        std::vector<std::string> options;
        std::map<std::string, std::string> env;
        std::vector<std::pair<std::string, std::vector<LocalVendor::Step>>> scripts;
        // Set up beside the run; whatever it returns lives until the run ends.
        std::function<std::shared_ptr<void>(const TempFolder& tmp)> beside;
        const char* logLine;
    };
    // A copy of sleep under the product's name passes for the running product. The
    // shared_ptr<void> still destroys it as a ChildProcess, since the deleter is fixed when it is
    // made.
    const auto runningProduct = [](const TempFolder& tmp) -> std::shared_ptr<void> {
        const std::string product = tmp / "Pilvo.exe";
        std::filesystem::copy_file("/bin/sleep", product);
        return std::make_shared<ChildProcess>(std::vector<std::string>{product, "60"});
    };
    // The package's address answers 404 until the run ends.
    const auto packageGone = [this](const TempFolder&) -> std::shared_ptr<void> {
        const std::string served = m_vendor.FilesDir() + "/" + LocalVendor::PackageName();
        std::filesystem::remove(served);
        // A shared_ptr built with a deleter calls it even for a null pointer, so dropping the last
        // owner puts the package back. The path is captured by value because the local is gone by
        // then.
        return std::shared_ptr<void>(nullptr, [served](void*) {
            std::filesystem::copy_file(std::string(KV_DEMO_DIR) + "/" + LocalVendor::PackageName(),
                                       served);
        });
    };
    // Codes 1 and 4 need a person's instance on screen and are covered by the next test. In the
    // last row the package's own code 3 must appear only in the log, while the installer itself
    // ends with 10.
    const std::vector<Case> cases = {
        {"unknown option", 2, {"--quiet", "--silent"}, {}, {}, nullptr, "Unknown option: --silent"},
        {"unknown language",
         2,
         {"--passive", "--lang=xx"},
         {},
         {},
         nullptr,
         "Unknown language: xx"},
        {"product running",
         3,
         {"--quiet"},
         {},
         {},
         runningProduct,
         "Pilvo processes are running: Pilvo.exe"},
        {"drive full",
         5,
         {"--quiet"},
         {{"KV_FREE_DISK_MIB", "100"}},
         {},
         nullptr,
         "not enough disk space"},
        {"folder under a file",
         6,
         {"--quiet", "--dir=/dev/null/Pilvo"},
         {},
         {},
         nullptr,
         "the folder cannot be written: /dev/null/Pilvo"},
        {"no package address",
         7,
         {"--quiet"},
         {},
         {{"/v1/app/get_software", {LocalVendor::Answer(503, "busy", 10)}}},
         nullptr,
         "the package address could not be obtained"},
        {"package gone", 8, {"--quiet"}, {}, {}, packageGone, "Download failed"},
        {"package's own failure",
         10,
         {"--quiet", "--notelemetry"},
         {{"KV_DEMO_EXIT_CODE", "3"}},
         {},
         nullptr,
         "The package's installation failed, its exit code: 3"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure message, as all rows share the checks below.
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_vendor.Reset());
        for (const auto& [path, steps] : c.scripts) {
            ASSERT_TRUE(m_vendor.Script(path, steps));
        }
        TempFolder tmp;
        std::map<std::string, std::string> env = Environment(tmp);
        // insert never replaces an existing key, so a row can add variables but not override those
        // from Environment.
        env.insert(c.env.begin(), c.env.end());
        const std::shared_ptr<void> beside = c.beside ? c.beside(tmp) : nullptr;
        const Outcome run = Start(c.options, env, tmp);
        EXPECT_EQ(c.exitCode, run.exitCode) << run.log;
        EXPECT_NE(std::string::npos, run.log.find(c.logLine)) << c.logLine;
        // Holds for the --passive row as well: a wrong option must end the run before any page
        // appears.
        EXPECT_TRUE(run.windows.empty()) << run.windows.size() << " window(s) shown";
        const bool telemetryOff =
            std::find(c.options.begin(), c.options.end(), "--notelemetry") != c.options.end();
        if (telemetryOff) {
            EXPECT_TRUE(m_vendor.Telemetry().empty()) << "telemetry was sent";
        }
    }
}

TEST_F(Unattended, HelpPrintsTheOptionsASecondInstallerIsRefusedAndQuittingEndsWithOne) {
    TempFolder tmp;
    const std::string out = tmp / "out.txt";
    // The shell is there for the redirection, and its exit code is that of the installer, its last
    // command. The quotes keep paths with spaces whole.
    EXPECT_EQ(0, ChildProcess::Run({"/bin/sh", "-c", "'" + kInstaller + "' --help > '" + out + "'"},
                                   Environment(tmp)));
    const std::string usage = TempFolder::ReadFile(out);
    for (const char* part : {"--quiet", "--passive", "--dir=PATH", "accepts the licence"}) {
        EXPECT_NE(std::string::npos, usage.find(part)) << part;
    }

    // A person's instance holds the lock; the deployment's start is told with its own code.
    ChildProcess first({kInstaller}, Environment(tmp));
    // A visible window shows that the first instance is up before the second one is started.
    ASSERT_TRUE(WaitFor([&] { return !m_desktop.VisibleWindows(first.Pid()).empty(); }, kRunMs));
    const Outcome second = Start({"--quiet"}, Environment(tmp), tmp);
    EXPECT_EQ(4, second.exitCode);
    EXPECT_TRUE(first.Running());

    // The person then quits from the keyboard: Escape asks, Tab moves to Exit, Return ends it.
    const DesktopWindow page = m_desktop.VisibleWindows(first.Pid()).front();
    ASSERT_TRUE(Desktop::Focus(page));
    ASSERT_TRUE(Desktop::Key("Escape"));
    const DesktopWindow box = m_desktop.WaitForWindow(
        first.Pid(), [&](const DesktopWindow& w) { return w.id != page.id; }, kRunMs);
    ASSERT_TRUE(box) << "no quit box";
    // The keys are sent only once the box has stopped moving and has the focus; otherwise they
    // could reach the page behind it.
    ASSERT_TRUE(m_desktop.WaitUntilStill(box, 5000));
    ASSERT_TRUE(Desktop::Focus(box));
    ASSERT_TRUE(Desktop::Key("Tab"));
    ASSERT_TRUE(Desktop::Key("Return"));
    // A run the user quits ends with 1, distinct from the 4 of the refused start.
    EXPECT_EQ(1, first.Wait(kRunMs));
}

// Passive: the install page alone, then the end with the code, without asking anything.
TEST_F(Unattended, PassiveShowsOnlyTheInstallPage) {
    TempFolder tmp;
    const std::string folder = tmp / "apps/Pilvo";
    const Outcome run = Start({"--passive", "--dir=" + folder}, Environment(tmp), tmp);
    EXPECT_EQ(0, run.exitCode) << run.log;
    // Counts distinct windows over the whole run, so a second page or a message box would make it
    // two even if shown after the first had closed.
    EXPECT_EQ(1u, run.windows.size());
    // Checked without waiting: the product's files must be in place by the time the installer
    // ends.
    EXPECT_TRUE(TempFolder::Exists(folder + "/Pilvo.exe"));
    const std::multiset<std::string> sent = Sent();
    EXPECT_EQ(1u, sent.count("screen_view screen_name=install_page"));
    EXPECT_EQ(0u, sent.count("screen_view screen_name=agreement_page"));
    EXPECT_EQ(0u, sent.count("screen_view screen_name=welcome_page"));
}
