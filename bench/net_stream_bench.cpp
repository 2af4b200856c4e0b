// Streams one large file from nginx on loopback through the web layer to a sink that first
// stalls (the GUI thread handles nothing for a while) and then drains slowly, and prints the
// process's resident memory before, during and after, with the transfer time. The memory the
// web layer holds must stay a few MiB however fast the peer is.
//
//   scripts/with-display.sh build/bench/kv_net_stream_bench [--mib N] [--stall-ms N]
//                                                          [--sink-ms-per-mib N]

#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/LocalVendor.h"
#include "common/TestEnv.h"
#include "common/TestMain.h"
#include "net/KvWebRequestEvent.h"
#include "net/WebSession.h"

using namespace KvDownloader;
using Clock = std::chrono::steady_clock;

namespace {

// Shows how much data piles up in memory when the consumer falls behind. Stream starts a request,
// blocks its own thread so that no event is handled, notes the resident size and the bytes
// received, then pumps events to a handler that sleeps after each MiB or so. main sets up the
// toolkit and the local vendor around it, prints memory as differences from the starting size, and
// returns 0 when the whole file reached the sink.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

struct Figures {
    long beforeKiB = 0;
    long afterStallKiB = 0;
    long mostKiB = 0;
    long long receivedAtStall = 0;
    long long consumed = 0;
    double seconds = 0;
    bool completed = false;
};

Figures Stream(const std::string& url, int stallMs, int sinkMsPerMiB) {
    Figures f;
    wxEvtHandler sink;
    WebSession session = WebSession::New();
    WebRequest request = session.CreateRequest(&sink, wxString::FromUTF8(url), 1);
    // The sink counts the bytes from the data events; a stored copy of the body would add to the
    // resident size being measured.
    request.SetStorage(WebRequest::Storage_None);
    long long sinceSleep = 0;
    sink.Bind(EVT_WEBREQUEST_DATA, [&](KvWebRequestEvent& event) {
        f.consumed += static_cast<long long>(event.GetDataSize());
        sinceSleep += static_cast<long long>(event.GetDataSize());
        // The count restarts at 0 and drops any excess: blocks of 300 KiB bring a sleep after
        // every fourth, at 1200 KiB. Memory is sampled here too, so with a sink time of 0 mostKiB
        // keeps its value from the stall.
        if (sinkMsPerMiB > 0 && sinceSleep >= 1024 * 1024) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sinkMsPerMiB));
            sinceSleep = 0;
            f.mostKiB = std::max(f.mostKiB, ResidentKiB());
        }
    });
    bool finished = false;
    sink.Bind(EVT_WEBREQUEST_STATE, [&](KvWebRequestEvent& event) {
        if (event.GetState() == WebRequest::State_Completed ||
            event.GetState() == WebRequest::State_Failed) {
            finished = true;
            f.completed = event.GetState() == WebRequest::State_Completed;
        }
    });
    f.beforeKiB = ResidentKiB();
    const auto start = Clock::now();
    request.Start();
    // This is the thread that handles the sink's events, so nothing is consumed until the sleep
    // ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
    f.afterStallKiB = ResidentKiB();
    f.receivedAtStall = request.GetBytesReceived();
    f.mostKiB = std::max(f.mostKiB, f.afterStallKiB);
    // Gives up after 600000 ms (10 minutes); completed is then still false and main returns 1. The
    // time taken below includes the stall.
    KvTest::PumpUntil([&] { return finished; }, 600000);
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    long long mib = 1024;
    int stallMs = 2000;
    int sinkMsPerMiB = 2;
    // Options are read in pairs, so an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--mib")) {
            mib = std::atoll(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--stall-ms")) {
            stallMs = std::atoi(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--sink-ms-per-mib")) {
            sinkMsPerMiB = std::atoi(argv[i + 1]);
        }
    }
    WebSession::GlobalInit();
    KvTest::TestEnv::Init();
    wxApp::SetInstance(new BenchApp);
    // A count of 1 keeps the bench's own options from the toolkit's parser; wxEntryStart takes it
    // by reference, so it has to be a variable.
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit did not start\n");
        return 1;
    }
    int status = 1;
    {
        KvTest::LocalVendor vendor;
        if (vendor.Started()) {
            const std::string path = vendor.FilesDir() + "/stream.bin";
            { std::ofstream(path, std::ios::binary); }
            // resize_file needs an existing file, hence the empty one made just before. With 1024
            // MiB it grows to 1073741824 zero bytes.
            std::filesystem::resize_file(path, mib * 1024 * 1024);  // sparse
            const Figures f =
                Stream(vendor.HttpBase() + "/files/stream.bin", stallMs, sinkMsPerMiB);
            std::printf("streamed %lld MiB in %.2f s (%.0f MiB/s), %s\n", mib, f.seconds,
                        mib / f.seconds, f.completed ? "completed" : "NOT completed");
            std::printf("sink stalled %d ms: %.1f MiB received by then\n", stallMs,
                        f.receivedAtStall / 1048576.0);
            std::printf(
                "resident: before %ld KiB, after the stall %+ld KiB, most while streaming "
                "%+ld KiB\n",
                f.beforeKiB, f.afterStallKiB - f.beforeKiB, f.mostKiB - f.beforeKiB);
            // Completion alone is not enough: the bytes the sink consumed must also add up to the
            // file's size.
            status = f.completed && f.consumed == mib * 1024 * 1024 ? 0 : 1;
        } else {
            std::fprintf(stderr, "The local vendor did not start\n");
        }
    }
    // The inner block has ended, so the vendor is destroyed before the sessions and the toolkit
    // are shut down.
    WebSession::ShutdownAll();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
