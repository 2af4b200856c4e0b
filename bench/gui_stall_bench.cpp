// How long the installer's GUI thread is held up, phase by phase, in one whole installation:
// start to the first page, the agreement page and "I Agree", the setting page, a large
// download with its checks, and the installation. The installer (a test build) measures
// itself: with KV_GUI_STALL_LOG set, a 10 ms timer on its GUI thread writes how late each
// tick came. This program serves the package from the local vendor, walks the pages through
// the display as a user would, and sums the lateness up per phase.
//
//   scripts/with-display.sh build/bench/kv_gui_stall_bench [--mib N] [--installer PATH]
//                                                         [--windows BUILD_WINDOWS_TREE]
//                                                         [--keep FOLDER]
// With --windows it also runs the Windows program of that tree under wine
// (bench/gui_stall_wine.py) and reports both. It ends with the line
//   gui stall: longest N ms (PHASE), p99 M ms
// over every run. --keep copies each run's raw ticks (and the Linux run's log) to FOLDER.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/ChildProcess.h"
#include "common/Desktop.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestData.h"
#include "common/TestEnv.h"

using KvTest::ChildProcess;
using KvTest::Desktop;
using KvTest::DesktopWindow;
using KvTest::LocalVendor;
using KvTest::TempFolder;
using KvTest::WaitFor;

namespace {

constexpr int kPageMs = 30000;
constexpr int kInstallMs = 15 * 60 * 1000;
// Long enough on each page for its work after the first paint to show.
constexpr int kDwellMs = 3000;
// "I Agree" and "Install", in the pages' client coordinates.
constexpr int kButtonX = 772;
constexpr int kButtonY = 535;
const char* const kPhases[] = {"start", "agreement", "setting", "download", "install"};

struct Options {
    long long mib = 512;
    std::string installer = std::string(KV_BIN_DIR) + "/PilvoInstaller";
    std::string windowsTree;
    std::string keep;  // a folder for the raw ticks and the installer's log
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mib" && i + 1 < argc) {
            options->mib = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--installer" && i + 1 < argc) {
            options->installer = argv[++i];
        } else if (arg == "--keep" && i + 1 < argc) {
            options->keep = argv[++i];
        } else if (arg == "--windows" && i + 1 < argc) {
            options->windowsTree = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--mib N] [--installer PATH] [--windows BUILD_WINDOWS_TREE] "
                         "[--keep FOLDER]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

// The demo package with random bytes after it up to mib MiB: it still installs, and every
// byte has to be downloaded and checked.
bool MakePackage(const std::string& path, long long mib) {
    const std::string demo =
        TempFolder::ReadFile(std::string(KV_DEMO_DIR) + "/" + LocalVendor::PackageName());
    if (demo.empty()) {
        return false;
    }
    const std::string block = KvTest::RandomBytes(1024 * 1024, 91);
    std::ofstream out(path, std::ios::binary);
    out << demo;
    for (long long written = demo.size(); written < mib * 1024 * 1024 && out;
         written += block.size()) {
        out << block;
    }
    return bool(out);
}

// Per phase: how late each tick came, and how much of that the GUI thread itself worked (the
// rest it waited for a processor, which on a busy machine is most of it).
struct PhaseSamples {
    std::vector<double> lateness;
    std::vector<double> work;
};
using Samples = std::map<std::string, PhaseSamples>;

Samples ReadSamples(const std::string& path) {
    Samples samples;
    std::ifstream in(path);
    std::string phase;
    double lateness = 0;
    double work = 0;
    double at = 0;
    while (in >> phase >> lateness >> work >> at) {
        samples[phase].lateness.push_back(lateness);
        samples[phase].work.push_back(work);
    }
    return samples;
}

double Longest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * (values.size() - 1) + 0.5));
    return values[index];
}

DesktopWindow WaitForPage(const Desktop& desktop, long pid, const std::vector<unsigned long>& met) {
    return desktop.WaitForWindow(
        pid,
        [&](const DesktopWindow& w) {
            return w.name == "Pilvo" && std::find(met.begin(), met.end(), w.id) == met.end();
        },
        kPageMs);
}

void Keep(const Options& options, const std::string& path, const std::string& name) {
    if (!options.keep.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.keep, ec);
        std::filesystem::copy_file(path, options.keep + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// One installation on Linux; the samples by phase, or nothing when it did not get through.
Samples RunLinux(const Options& options) {
    const Desktop desktop;
    LocalVendor vendor;
    TempFolder home;
    if (!desktop.Ok() || !vendor.Started() ||
        !MakePackage(vendor.FilesDir() + "/" + LocalVendor::PackageName(), options.mib)) {
        std::fprintf(stderr, "no display, vendor or package\n");
        return {};
    }
    std::filesystem::create_directories(home / "tmp");
    const std::string log = home / "stall.txt";
    ChildProcess installer({options.installer}, {{"KV_API_BASE", vendor.HttpsBase()},
                                                 {"KV_WEB_BASE", vendor.HttpsBase()},
                                                 {"KV_TELEMETRY_BASE", vendor.HttpsBase()},
                                                 {"KV_CA_FILE", vendor.CaFile()},
                                                 {"KV_INSTALL_ROOT", home / "programs"},
                                                 {"KV_DEMO_INSTALL_MS", "3000"},
                                                 {"KV_GUI_STALL_LOG", log},
                                                 {"HOME", home.Path()},
                                                 {"TMPDIR", home / "tmp"},
                                                 {"XDG_CONFIG_HOME", home / ".config"},
                                                 {"XDG_CACHE_HOME", home / ".cache"},
                                                 {"XDG_DATA_HOME", home / ".local/share"},
                                                 {"GSETTINGS_BACKEND", "memory"}});
    const long pid = installer.Pid();
    std::vector<unsigned long> met;
    for (const char* step : {"agreement", "setting"}) {
        const DesktopWindow page = WaitForPage(desktop, pid, met);
        if (!page) {
            std::fprintf(stderr, "the %s page did not appear\n", step);
            installer.Terminate(5000);
            return {};
        }
        met.push_back(page.id);
        WaitFor([] { return false; }, kDwellMs);
        // "Install" may still wait for the package address: click until the page changes.
        WaitFor(
            [&] {
                Desktop::Click(page, kButtonX, kButtonY);
                return bool(desktop.WaitForWindow(
                    pid,
                    [&](const DesktopWindow& w) {
                        return w.name == "Pilvo" &&
                               std::find(met.begin(), met.end(), w.id) == met.end();
                    },
                    1000));
            },
            kPageMs, 0);
    }
    if (installer.Wait(kInstallMs) != 0) {
        std::fprintf(stderr, "the installation did not end with 0\n");
        installer.Terminate(5000);
        return {};
    }
    Keep(options, log, "linux-ticks.txt");
    // The program keeps its log in its private folder under the temporary one.
    Keep(options, home / ("tmp/pilvo-" + std::to_string(geteuid()) + "/PilvoInstaller_log.txt"),
         "linux-log.txt");
    return ReadSamples(log);
}

// The Windows program under wine, through the script beside this program's source.
Samples RunWine(const Options& options) {
    TempFolder work;
    const std::string log = work / "stall.txt";
    const std::string command = "python3 '" + std::string(KV_SOURCE_DIR) +
                                "/bench/gui_stall_wine.py' --tree '" + options.windowsTree +
                                "' --mib " + std::to_string(options.mib) + " --out '" + log + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the run under wine failed\n");
        return {};
    }
    Keep(options, log, "wine-ticks.txt");
    return ReadSamples(log);
}

struct Worst {
    double longest = 0;
    std::string where;
    double p99 = 0;
};

void Report(const std::string& system, const Samples& samples, Worst* worst) {
    std::vector<double> all;
    std::printf("%s (lateness; of it the thread's own work):\n  %-10s %7s %11s %8s %11s %8s\n",
                system.c_str(), "phase", "ticks", "longest ms", "p99 ms", "work: most", "p99");
    for (const char* phase : kPhases) {
        const auto found = samples.find(phase);
        if (found == samples.end()) {
            continue;
        }
        const std::vector<double>& values = found->second.lateness;
        const double longest = Longest(values);
        std::printf("  %-10s %7zu %11.1f %8.1f %11.1f %8.1f\n", phase, values.size(), longest,
                    Percentile(values, 0.99), Longest(found->second.work),
                    Percentile(found->second.work, 0.99));
        if (longest > worst->longest) {
            worst->longest = longest;
            worst->where = system + " " + phase;
        }
        all.insert(all.end(), values.begin(), values.end());
    }
    worst->p99 = std::max(worst->p99, Percentile(all, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        return 2;
    }
    KvTest::TestEnv::Init();
    std::vector<std::pair<std::string, Samples>> runs;
    runs.emplace_back("linux", RunLinux(options));
    if (!options.windowsTree.empty()) {
        runs.emplace_back("wine", RunWine(options));
    }
    Worst worst;
    bool complete = true;
    for (const auto& run : runs) {
        if (run.second.empty()) {
            complete = false;
            continue;
        }
        Report(run.first, run.second, &worst);
    }
    std::printf("gui stall: longest %.0f ms (%s), p99 %.0f ms\n", worst.longest,
                worst.where.c_str(), worst.p99);
    return complete ? 0 : 1;
}
