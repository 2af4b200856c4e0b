// Downloads one large file from nginx on loopback with the real Downloader in an event loop,
// then with curl's own tool, and prints both transfer times, their ratio, CPU seconds and peak
// memory. Everything it makes lives in a private folder that is removed at exit.
//
//   scripts/with-display.sh build/bench/kv_download_bench [--mib N] [--rounds N] [--https]
//                                                        [--curl PATH]
//   scripts/with-display.sh build/bench/kv_download_bench --parts-report
// The second form compares the download in parts with curl's one stream and with aria2c over
// four connections: first where each connection is limited (256 MiB), then unlimited (512 MiB).
// It needs a display, as the program does: telemetry asks for the screen's size.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/KvBuildSettings.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestData.h"
#include "common/TestEnv.h"
#include "download/Downloader.h"
#include "net/KvWebRequestEvent.h"
#include "net/WebSession.h"

using namespace KvDownloader;
using Clock = std::chrono::steady_clock;

namespace {

// The downloader runs inside this process, driven by the toolkit's event loop, while its rivals
// are forked as children; both sides fill a Measure so that their figures can be set side by side.
// main takes one of two paths: the default one repeats the pair of transfers and prints medians,
// the other writes two served files and hands each to Compare. On both, the toolkit has to be
// started before the first RunDownloader, which relies on wxTheApp, and old output is removed and
// synced before a transfer. A failed transfer or differing files make the exit status 1.
struct Options {
    long long mib = 1024;
    int rounds = 1;
    bool https = false;
    std::string curl = "/usr/bin/curl";
    bool partsReport = false;
};

// The per-connection limit of the vendor's /limited/ location.
constexpr double kLimitMiBps = 8;

// The defaults stand for a failed or skipped run: ok is false, and MiBps turns that into 0.
// RunProgram leaves outcomeSeconds and both resident sizes at 0, as it learns a child's figures
// when the child exits.
struct Measure {
    bool ok = false;
    double lastByteSeconds = 0;  // start to the last byte on disk
    double outcomeSeconds = 0;   // start to the success event (our downloader only)
    double cpuSeconds = 0;
    long peakKiB = 0;       // the process's high-water mark (toolkit and all)
    long rssBeforeKiB = 0;  // resident just before the transfer
    long rssDuringKiB = 0;  // largest resident size seen while bytes arrived
};

// Resident set size now, from /proc/self/statm.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // statm counts in pages: with 4096-byte pages, 2560 resident pages give 2560 * 4 = 10240 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// User and system time are added, so the kernel's share of a transfer counts too.
double CpuSeconds(const rusage& usage) {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Opens no window; it gives RunDownloader an event loop to enter and leave.
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Written in 1 MiB blocks of random bytes, so nothing large is held and nothing compresses.
bool MakeFile(const std::string& path, long long mib) {
    const std::string block = KvTest::RandomBytes(1024 * 1024, 77);
    std::ofstream out(path, std::ios::binary);
    for (long long i = 0; i < mib && out; ++i) {
        std::string piece = block;
        std::memcpy(&piece[0], &i, sizeof i);  // no two blocks alike
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return static_cast<bool>(out);
}

// Starts the download, then blocks in the main loop until the success or failure event calls
// finish, which ends the loop. size must be the full length of the served file, as it decides when
// the last byte has come.
Measure RunDownloader(const std::string& url, const std::string& savePath, long long size,
                      int parts = 1) {
    Measure m;
    wxEvtHandler sink;
    Downloader downloader("", "", parts);
    Clock::time_point start;
    bool lastByteSeen = false;
    auto finish = [&](bool ok) {
        m.ok = ok;
        m.outcomeSeconds = Since(start);
        wxTheApp->ExitMainLoop();
    };
    sink.Bind(EVT_DOWNLOAD_SUCCESS, [&](wxCommandEvent&) { finish(true); });
    sink.Bind(EVT_DOWNLOAD_FAIL, [&](wxCommandEvent& e) {
        std::fprintf(stderr, "download failed: %ld\n", e.GetExtraLong());
        finish(false);
    });

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    m.rssBeforeKiB = ResidentKiB();
    start = Clock::now();
    if (!downloader.StartDownload(url, savePath, &sink)) {
        return m;
    }
    // Runs before the downloader's own handler; the time is taken once the last block is
    // written.
    sink.Bind(EVT_WEBREQUEST_DATA, [&](KvWebRequestEvent& event) {
        m.rssDuringKiB = std::max(m.rssDuringKiB, ResidentKiB());
        // The downloader has not counted this block yet, so its size is added here: with 900 of
        // 1000 bytes counted, a 100-byte block reaches the end.
        if (!lastByteSeen &&
            downloader.GetDownloadedBytes() + static_cast<long long>(event.GetDataSize()) >= size) {
            lastByteSeen = true;
            wxTheApp->CallAfter([&] { m.lastByteSeconds = Since(start); });
        }
        // Without Skip the event would stop here and the downloader's own handler would not get
        // the data.
        event.Skip();
    });
    wxTheApp->OnRun();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // RUSAGE_SELF counts from the start of the process, so the difference belongs to this
    // transfer; curl, being a child, is not in it.
    m.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    // No difference is possible here: the high-water mark never falls, so a later round also
    // reports the peak of earlier ones.
    m.peakKiB = after.ru_maxrss;
    return m;
}

// args[0] must be a path to the executable, as execv does not search PATH. The time runs from fork
// to exit, so the program's own start-up and shutdown are included.
Measure RunProgram(std::vector<std::string> args) {
    Measure m;
    std::vector<char*> argv;
    for (std::string& a : args) {
        // These pointers reach into the strings of args, which must stay unchanged until execv has
        // used them.
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from
        // the parent, and the non-zero code makes ok false.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would add up every child
    // waited for so far.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return m;
    }
    m.lastByteSeconds = Since(start);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.cpuSeconds = CpuSeconds(usage);
    m.peakKiB = usage.ru_maxrss;
    return m;
}

Measure RunCurl(const std::string& curl, const std::string& url, const std::string& caFile,
                const std::string& savePath) {
    // -f turns an HTTP error status into a non-zero exit, so an error page does not pass as a
    // download.
    std::vector<std::string> args = {curl, "-s", "-f", "-o", savePath, url};
    if (!caFile.empty()) {
        // Inserted after the program's path, which has to stay first.
        args.insert(args.begin() + 1, {"--cacert", caFile});
    }
    return RunProgram(args);
}

Measure RunAria2(const std::string& url, const std::string& savePath) {
    // aria2c takes folder and name apart: /tmp/x/aria2.bin becomes -d /tmp/x and -o aria2.bin.
    const size_t slash = savePath.rfind('/');
    return RunProgram({"/usr/bin/aria2c", "-x4", "-s4", "-q", "--allow-overwrite=true", "-d",
                       savePath.substr(0, slash), "-o", savePath.substr(slash + 1), url});
}

// Sorts its own copy, so the caller's order is kept. {3, 1, 2} gives 2, {1, 2, 4, 9} gives 3, and
// an empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Compares 1 MiB at a time. The read that meets the end sets eof and stops the loop; files of
// different length show it in gcount. A file that cannot be opened never reaches eof, so the
// result is false.
bool SameFile(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), fa.gcount()) != 0) {
            return false;
        }
    }
    return fa.eof() && fb.eof();
}

// Unknown arguments, and an option whose value is missing, are passed over silently.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mib" && hasValue) {
            o.mib = std::atoll(argv[++i]);
        } else if (arg == "--rounds" && hasValue) {
            o.rounds = std::atoi(argv[++i]);
        } else if (arg == "--https") {
            o.https = true;
        } else if (arg == "--curl" && hasValue) {
            o.curl = argv[++i];
        } else if (arg == "--parts-report") {
            o.partsReport = true;
        }
    }
    return o;
}

// 268435456 bytes in 8 s are 256 / 8 = 32 MiB/s. A failed run gives 0, which Compare tests for
// before it divides.
double MiBps(long long size, const Measure& m) {
    return m.ok && m.lastByteSeconds > 0 ? size / 1048576.0 / m.lastByteSeconds : 0;
}

// The result of remove is ignored, so a path with no file yet is fine. Removing first means sync
// need not write the old file's pending pages.
void Settle(const std::string& path) {
    std::remove(path.c_str());
    sync();
}

// One side-by-side run; false when a download failed or its file differs from the served one.
bool Compare(const std::string& url, const std::string& served, long long size, bool withAria2,
             const std::string& curl, const KvTest::TempFolder& folder, double* vsCurl,
             double* vsAria2) {
    const std::string ours = folder / "parts.bin";
    const std::string theirs = folder / "curl.bin";
    const std::string aria2 = folder / "aria2.bin";
    Settle(ours);
    const int parts = KvBuildSettings::DownloadParts();
    const Measure d = RunDownloader(url, ours, size, parts);
    // A failure is remembered in ok while the remaining transfers still run and the line is still
    // printed.
    bool ok = d.ok && SameFile(ours, served);
    Settle(ours);
    Settle(theirs);
    const Measure c = RunCurl(curl, url, "", theirs);
    ok = ok && c.ok && SameFile(theirs, served);
    Settle(theirs);
    Measure a;
    if (withAria2) {
        a = RunAria2(url, aria2);
        ok = ok && a.ok && SameFile(aria2, served);
        Settle(aria2);
    }
    // Where one connection is not limited, the single stream is what the parts must match.
    Measure one;
    if (!withAria2) {
        one = RunDownloader(url, ours, size, 1);
        ok = ok && one.ok && SameFile(ours, served);
        Settle(ours);
    }
    // A run that was left out kept its default Measure: aria2c prints as "-", the single stream as
    // 0.0, and the ratio to aria2c becomes 0.
    std::printf(
        "%lld MiB: %d parts %.1f MiB/s (resident %.1f -> %.1f MiB, +%.1f; cpu %.2f s) | curl "
        "%.1f MiB/s | aria2c -x4 -s4 %s | one stream %.1f MiB/s\n",
        size >> 20, parts, MiBps(size, d), d.rssBeforeKiB / 1024.0, d.rssDuringKiB / 1024.0,
        (d.rssDuringKiB - d.rssBeforeKiB) / 1024.0, d.cpuSeconds, MiBps(size, c),
        withAria2 ? wxString::Format("%.1f MiB/s", MiBps(size, a)).utf8_string().c_str() : "-",
        MiBps(size, one));
    *vsCurl = MiBps(size, c) > 0 ? MiBps(size, d) / MiBps(size, c) : 0;
    *vsAria2 = MiBps(size, a) > 0 ? MiBps(size, d) / MiBps(size, a) : 0;
    return ok;
}

// Needs a started toolkit, as Compare runs the downloader in this process. Both files lie in the
// same folder; the URL path, /limited/ or /files/, selects the limited or the unlimited case.
int PartsReport(const Options& options, KvTest::LocalVendor& vendor) {
    const long long limitedMiB = 256, unlimitedMiB = 512;
    const std::string limited = vendor.FilesDir() + "/limited.bin";
    const std::string unlimited = vendor.FilesDir() + "/unlimited.bin";
    if (!MakeFile(limited, limitedMiB) || !MakeFile(unlimited, unlimitedMiB)) {
        std::fprintf(stderr, "could not write the served files\n");
        return 1;
    }
    KvTest::TempFolder folder;
    double limitedVsCurl = 0, vsAria2 = 0, unlimitedVsCurl = 0, unused = 0;
    bool ok = Compare(vendor.HttpBase() + "/limited/limited.bin", limited, limitedMiB << 20, true,
                      options.curl, folder, &limitedVsCurl, &vsAria2);
    // Compare stands before "&& ok", so the unlimited run takes place even if the limited one
    // failed.
    ok = Compare(vendor.HttpBase() + "/files/unlimited.bin", unlimited, unlimitedMiB << 20, false,
                 options.curl, folder, &unlimitedVsCurl, &unused) &&
         ok;
    std::printf(
        "parts: %.2f x curl, %.2f x aria2c at %.0f MiB/s per connection; unlimited: %.2f "
        "x curl\n",
        limitedVsCurl, vsAria2, kLimitMiBps, unlimitedVsCurl);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    KvTest::TestEnv::Init();
    KvTest::LocalVendor vendor;
    if (!vendor.Started()) {
        std::fprintf(stderr, "the local vendor did not start\n");
        return 1;
    }
    vendor.ExportEnvironment();
    if (options.partsReport) {
        // There is no wxIMPLEMENT_APP here, so main supplies the app object and goes through
        // start-up, OnInit and clean-up itself.
        wxApp::SetInstance(new BenchApp);
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
            return 1;
        }
        const int result = PartsReport(options, vendor);
        WebSession::ShutdownAll();
        wxTheApp->OnExit();
        wxEntryCleanup();
        return result;
    }
    const std::string name = "bench.bin";
    const long long size = options.mib * 1024 * 1024;
    if (!MakeFile(vendor.FilesDir() + "/" + name, options.mib)) {
        std::fprintf(stderr, "could not write the served file\n");
        return 1;
    }
    const std::string url =
        (options.https ? vendor.HttpsBase() : vendor.HttpBase()) + "/files/" + name;
    KvTest::TempFolder folder;
    const std::string ours = folder / "downloader.bin";
    const std::string theirs = folder / "curl.bin";

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    std::printf("file: %lld MiB over %s on loopback\n", options.mib,
                options.https ? "https" : "http");
    int failures = 0;
    std::vector<double> ourTimes, curlTimes;
    double ourCpu = 0, curlCpu = 0;
    long ourGrowth = 0, curlPeak = 0;
    for (int round = 1; round <= options.rounds; ++round) {
        // Neither side pays for the other's dirty pages; the order alternates.
        auto settle = [&](const std::string& path) {
            std::remove(path.c_str());
            sync();
        };
        Measure d, c;
        const std::string caFile = options.https ? vendor.CaFile() : "";
        if (round % 2) {
            settle(ours);
            d = RunDownloader(url, ours, size);
            settle(theirs);
            c = RunCurl(options.curl, url, caFile, theirs);
        } else {
            settle(theirs);
            c = RunCurl(options.curl, url, caFile, theirs);
            settle(ours);
            d = RunDownloader(url, ours, size);
        }
        // The two downloads are compared with each other, not with the served file. Both are still
        // on disk, as each is removed just before its own next transfer.
        const bool same = d.ok && c.ok && SameFile(ours, theirs);
        failures += same ? 0 : 1;
        std::printf(
            "round %d: downloader %.3f s to last byte (%.3f s to success event), cpu %.2f s, "
            "resident %.1f -> %.1f MiB (+%.1f), process peak %.1f MiB | curl %.3f s, cpu %.2f s, "
            "peak %.1f MiB | ratio %.3f | files %s\n",
            round, d.lastByteSeconds, d.outcomeSeconds, d.cpuSeconds, d.rssBeforeKiB / 1024.0,
            d.rssDuringKiB / 1024.0, (d.rssDuringKiB - d.rssBeforeKiB) / 1024.0, d.peakKiB / 1024.0,
            c.lastByteSeconds, c.cpuSeconds, c.peakKiB / 1024.0,
            c.lastByteSeconds > 0 ? d.lastByteSeconds / c.lastByteSeconds : 0.0,
            same ? "identical" : "DIFFER");
        ourTimes.push_back(d.lastByteSeconds);
        curlTimes.push_back(c.lastByteSeconds);
        ourCpu += d.cpuSeconds;
        curlCpu += c.cpuSeconds;
        // Growth is used rather than the process peak, which includes the toolkit and earlier
        // rounds. curl is a new process each time, so its peak can be taken as it is.
        ourGrowth = std::max(ourGrowth, d.rssDuringKiB - d.rssBeforeKiB);
        curlPeak = std::max(curlPeak, c.peakKiB);
    }
    const double ourMedian = Median(ourTimes), curlMedian = Median(curlTimes);
    // A ratio below 1 means the downloader was faster: 0.9 s against 1.0 s prints 0.900.
    std::printf(
        "median over %d rounds: downloader %.3f s, curl %.3f s, ratio %.3f | mean cpu %.2f s vs "
        "%.2f s | downloader resident growth up to %.1f MiB, curl peak %.1f MiB\n",
        options.rounds, ourMedian, curlMedian, curlMedian > 0 ? ourMedian / curlMedian : 0.0,
        ourCpu / options.rounds, curlCpu / options.rounds, ourGrowth / 1024.0, curlPeak / 1024.0);
    WebSession::ShutdownAll();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return failures == 0 ? 0 : 1;
}
