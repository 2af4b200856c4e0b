// Writes its arguments to the installer's log, one line each; "--threads N M" writes M lines
// from each of N threads at once; "--crash LINE" writes LINE and aborts.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/KvLogger.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--threads") {
        const int threads = std::atoi(argv[2]);
        const int lines = std::atoi(argv[3]);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([t, lines] {
                for (int i = 0; i < lines; ++i) {
                    KV_LOG(wxString::Format("[INFO] thread %d line %d %s", t, i,
                                            std::string(200, 'x')));
                }
            });
        }
        for (auto& th : pool) {
            th.join();
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--crash") {
        KV_LOG(wxString::FromUTF8(argv[2]));
        std::abort();
    }
    for (int i = 1; i < argc; ++i) {
        KV_LOG(wxString::FromUTF8(argv[i]));
    }
    return 0;
}
