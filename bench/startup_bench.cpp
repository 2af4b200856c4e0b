// Start-up time of the real installer: from just before its process is created to the moment
// its first page (the agreement page) is mapped on the display. Each start gets a fresh
// private HOME, TMPDIR and XDG folders (a first run, as a user meets it) and talks to the
// local vendor on loopback. Needs a display: run it under scripts/with-display.sh.
//
// A shared machine makes absolute times noisy, so the installer is measured against a
// minimal toolkit frame of the same size and title, started alternately in the same run; the
// ratio of the medians is the figure to watch.
//
//   kv_startup_bench [--runs N] [--installer PATH] [--minimal PATH]
//
// One extra start of each before the measured ones warms the file cache and is reported apart.

#include <X11/Xlib.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/ChildProcess.h"
#include "common/Desktop.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestEnv.h"

using Clock = std::chrono::steady_clock;
using KvTest::ChildProcess;
using KvTest::Desktop;
using KvTest::DesktopWindow;
using KvTest::LocalVendor;
using KvTest::TempFolder;

namespace {

constexpr int kTimeoutMs = 30000;
const char kPageTitle[] = "Pilvo";

struct Options {
    int runs = 15;
    std::string installer = std::string(KV_BIN_DIR) + "/PilvoInstaller";
    std::string minimal = std::string(KV_BIN_DIR) + "/bench/kv_minimal_frame";
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            options->runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--installer" && i + 1 < argc) {
            options->installer = argv[++i];
        } else if (arg == "--minimal" && i + 1 < argc) {
            options->minimal = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--installer PATH] [--minimal PATH]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

bool IsPageOf(Display* display, Window window, long pid) {
    const DesktopWindow page = Desktop::Describe(display, window);
    return page && page.pid == pid && page.name == kPageTitle;
}

// Without a window manager the mapped window is the page itself; with one it is the manager's
// frame and the page is inside it.
bool MapShowsPage(Display* display, Window mapped, long pid) {
    if (IsPageOf(display, mapped, pid)) {
        return true;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, mapped, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = IsPageOf(display, children[i], pid);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

// Milliseconds from process creation to the first page mapped, or -1 on time-out.
double MeasureOneStart(Display* display, const std::string& program,
                       const std::map<std::string, std::string>& vendorEnv) {
    TempFolder home;
    std::map<std::string, std::string> env = vendorEnv;
    env["HOME"] = home.Path();
    env["TMPDIR"] = home / "tmp";
    env["XDG_CONFIG_HOME"] = home / ".config";
    env["XDG_CACHE_HOME"] = home / ".cache";
    env["XDG_DATA_HOME"] = home / ".local/share";
    std::error_code ec;
    std::filesystem::create_directories(env["TMPDIR"], ec);

    XSync(display, True);  // drop the notices of earlier runs
    const Clock::time_point start = Clock::now();
    ChildProcess installer({program}, env);
    const Clock::time_point deadline = start + std::chrono::milliseconds(kTimeoutMs);
    const int fd = ConnectionNumber(display);
    double elapsedMs = -1;
    while (elapsedMs < 0 && Clock::now() < deadline && installer.Running()) {
        while (XPending(display) && elapsedMs < 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify &&
                MapShowsPage(display, event.xmap.window, static_cast<long>(installer.Pid()))) {
                elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait = {0, 10000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    installer.Terminate(5000);
    return elapsedMs;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        return 2;
    }
    KvTest::TestEnv::Init();
    Desktop desktop;
    Display* display = desktop.Handle();
    if (!display) {
        std::fprintf(stderr, "No display; run under scripts/with-display.sh\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    LocalVendor vendor;
    if (!vendor.Started()) {
        std::fprintf(stderr, "The local vendor did not start\n");
        return 1;
    }
    const std::map<std::string, std::string> vendorEnv = {{"KV_API_BASE", vendor.HttpsBase()},
                                                          {"KV_WEB_BASE", vendor.HttpsBase()},
                                                          {"KV_TELEMETRY_BASE", vendor.HttpsBase()},
                                                          {"KV_CA_FILE", vendor.CaFile()}};

    struct Subject {
        const char* name;
        std::string program;
        std::vector<double> times;
    };
    Subject subjects[] = {{"installer", options.installer, {}},
                          {"minimal frame", options.minimal, {}}};
    for (Subject& subject : subjects) {
        const double warmUp = MeasureOneStart(display, subject.program, vendorEnv);
        std::printf("%s warm-up start: %.1f ms (not counted)\n", subject.name, warmUp);
    }
    // Alternating keeps a change in the machine's load from favouring either program.
    for (int i = 0; i < options.runs; ++i) {
        for (Subject& subject : subjects) {
            const double ms = MeasureOneStart(display, subject.program, vendorEnv);
            if (ms < 0) {
                std::fprintf(stderr, "run %d: %s showed no page within %d ms\n", i + 1,
                             subject.name, kTimeoutMs);
                return 1;
            }
            std::printf("run %d: %s %.1f ms\n", i + 1, subject.name, ms);
            subject.times.push_back(ms);
        }
    }
    for (const Subject& subject : subjects) {
        std::printf(
            "%s, start to first page over %d runs: min %.1f ms, median %.1f ms, max %.1f ms\n",
            subject.name, options.runs,
            *std::min_element(subject.times.begin(), subject.times.end()), Median(subject.times),
            *std::max_element(subject.times.begin(), subject.times.end()));
    }
    std::printf("ratio of medians, installer to minimal frame: %.2f\n",
                Median(subjects[0].times) / Median(subjects[1].times));
    return 0;
}
