#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace KvDownloader {

// The work that ends a download, too long for the GUI thread: the parts joined into the
// package, its size and MD5 checked, and a moment for the system to let go of the file.
// Runs on a worker; it logs as it goes and touches nothing but files.
class DownloadFinisher {
public:
    enum class Outcome { Whole, MergeFailed, WrongSize, Md5Mismatch, Stopped };

    struct Job {
        // UTF-8 paths of the parts in order; empty when the package came in one stream.
        std::vector<std::string> parts;
        std::string savePath;
        // The size the answers announced; -1 while unknown.
        std::int64_t wholeBytes = -1;
        // Lowercase hexadecimal; empty when there is none to compare with.
        std::string expectedMd5;
        int settleMs = 0;
    };

    // Stopped as soon as possible once stop is set.
    static Outcome Run(const Job& job, const std::atomic<bool>& stop);

private:
    static bool MergeParts(const Job& job, const std::atomic<bool>& stop);
    static bool HoldsTheWholeFile(const Job& job);
    // False when stopped; *matches tells the outcome otherwise.
    static bool CheckMd5(const Job& job, const std::atomic<bool>& stop, bool* matches);
    static bool Settle(int ms, const std::atomic<bool>& stop);
};

}  // namespace KvDownloader
