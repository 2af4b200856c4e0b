/*
 * Turns the downloaded bytes into a checked package, step by step, and returns at the first step
 * that fails. Run joins the parts if there are any, compares the size, then the MD5, and last
 * waits for the settle time. All state travels in the Job, and the stop flag is handed to the long
 * steps so that a cancelled run ends early.
 */
#include "download/DownloadFinisher.h"

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <chrono>
#include <thread>

#include "base/KvLogger.h"
#include "download/FileChecksum.h"
#include "download/ResumeValidator.h"
#include "filemanager/FileManager.h"

namespace KvDownloader {

namespace {

// How often a pause looks at the stop flag.
constexpr int kStopPollMs = 10;

}  // namespace

DownloadFinisher::Outcome DownloadFinisher::Run(const Job& job, const std::atomic<bool>& stop) {
    if (!job.parts.empty() && !MergeParts(job, stop)) {
        // A merge returns false both when it fails and when it is stopped; the flag tells the two
        // apart.
        return stop ? Outcome::Stopped : Outcome::MergeFailed;
    }
    // The size costs one file query, so it comes before the digest, which has to read the whole
    // package.
    if (!HoldsTheWholeFile(job)) {
        return Outcome::WrongSize;
    }
    bool matches = false;
    if (!CheckMd5(job, stop, &matches)) {
        return Outcome::Stopped;
    }
    if (!matches) {
        return Outcome::Md5Mismatch;
    }
    return Settle(job.settleMs, stop) ? Outcome::Whole : Outcome::Stopped;
}

bool DownloadFinisher::MergeParts(const Job& job, const std::atomic<bool>& stop) {
    const wxString savePath = wxString::FromUTF8(job.savePath);
    wxArrayString paths;
    for (const std::string& part : job.parts) {
        paths.Add(wxString::FromUTF8(part));
    }
    if (!FileManager::GetInstance()->MergeFiles(paths, savePath, &stop)) {
        if (!stop) {
            KV_LOG_ERROR("Failed to merge the parts into %s", savePath);
        }
        return false;
    }
    // The parts are now one file, so the record that describes them is dropped. After a failed or
    // stopped merge it stays.
    ResumeValidator::Remove(savePath);
    return true;
}

bool DownloadFinisher::HoldsTheWholeFile(const Job& job) {
    if (job.wholeBytes < 1) {
        return true;  // a body without a length is whole when its transfer completes
    }
    const wxString savePath = wxString::FromUTF8(job.savePath);
    const wxULongLong size = FileManager::GetInstance()->GetFileSize(savePath);
    // A size that could not be read is wxInvalidSize and counts as wrong, as does a file longer
    // than announced.
    if (size != wxInvalidSize && size.GetValue() == static_cast<std::uint64_t>(job.wholeBytes)) {
        return true;
    }
    KV_LOG_ERROR("%s holds %s bytes, not the %lld announced, starting over", savePath,
                 size == wxInvalidSize ? wxString("no") : size.ToString(),
                 static_cast<long long>(job.wholeBytes));
    return false;
}

// An empty expectedMd5 skips the digest and leaves *matches true. The comparison is exact text, so
// the expected value must be in the same letter case as the computed digest.
bool DownloadFinisher::CheckMd5(const Job& job, const std::atomic<bool>& stop, bool* matches) {
    *matches = true;
    if (job.expectedMd5.empty()) {
        KV_LOG_DEBUG("CheckMD5 md5 not exist");
        return true;
    }
    const wxString savePath = wxString::FromUTF8(job.savePath);
    wxString digest;
    wxFileOffset length = 0;
    if (!FileChecksum::Md5Hex(savePath, &digest, &length, &stop)) {
        if (stop) {
            return false;
        }
        KV_LOG_DEBUG("CheckMD5 file not exist:%s", savePath);
        return true;
    }
    KV_LOG_DEBUG("CheckMD5 Md5:%s downloadFile len:%lld", digest, static_cast<long long>(length));
    *matches = digest.utf8_string() == job.expectedMd5;
    return true;
}

// Sleeps in short slices so that a stop is noticed within about one slice. With ms at 0 the loop
// is skipped and the result depends on the flag alone.
bool DownloadFinisher::Settle(int ms, const std::atomic<bool>& stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stop) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
    return !stop;
}

}  // namespace KvDownloader
