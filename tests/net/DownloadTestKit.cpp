/*
 * Collects what a download posts and prepares what a server answers, so that tests can compare the
 * two. The sink binds one handler to the three download events and appends each to a single list;
 * its queries filter that list by type on every call, so posting order is kept. Serve puts a real
 * file in the vendor's folder, while the step builders only fill in an answer that the test must
 * still hand to the vendor.
 */
#include "DownloadTestKit.h"

#include <algorithm>

#include "download/Downloader.h"

namespace KvTest {

using KvDownloader::EVT_DOWNLOAD_FAIL;
using KvDownloader::EVT_DOWNLOAD_PROGRESS;
using KvDownloader::EVT_DOWNLOAD_SUCCESS;

DownloadSink::DownloadSink() {
    Bind(EVT_DOWNLOAD_PROGRESS, &DownloadSink::OnPosted, this);
    Bind(EVT_DOWNLOAD_SUCCESS, &DownloadSink::OnPosted, this);
    Bind(EVT_DOWNLOAD_FAIL, &DownloadSink::OnPosted, this);
}

void DownloadSink::OnPosted(wxCommandEvent& event) {
    m_events.push_back({event.GetEventType(), event.GetInt(), event.GetExtraLong()});
}

bool DownloadSink::Finished() const {
    // Either outcome ends a wait on this; progress does not, not even at 100 percent.
    return Successes() > 0 || !Failures().empty();
}

int DownloadSink::Successes() const {
    return static_cast<int>(std::count_if(m_events.begin(), m_events.end(), [](const Posted& p) {
        return p.type == EVT_DOWNLOAD_SUCCESS;
    }));
}

std::vector<long> DownloadSink::Failures() const {
    std::vector<long> codes;
    for (const Posted& p : m_events) {
        if (p.type == EVT_DOWNLOAD_FAIL) {
            codes.push_back(p.extra);
        }
    }
    return codes;
}

std::vector<int> DownloadSink::Percents() const {
    std::vector<int> percents;
    for (const Posted& p : m_events) {
        if (p.type == EVT_DOWNLOAD_PROGRESS) {
            percents.push_back(p.percent);
        }
    }
    return percents;
}

::testing::AssertionResult FileHolds(const std::string& path, const std::string& expected) {
    if (!TempFolder::Exists(path)) {
        return ::testing::AssertionFailure() << path << " does not exist";
    }
    const std::string actual = TempFolder::ReadFile(path);
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // Passing both ends lets the lengths differ: a file that is only the first 1000 of 4096
    // expected bytes is reported as differing at byte 1000.
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << path << " holds " << actual.size() << " bytes, expected " << expected.size()
           << "; first difference at byte " << (diff.first - actual.begin());
}

std::string Serve(LocalVendor& vendor, const std::string& name, const std::string& bytes) {
    TempFolder::WriteFile(vendor.FilesDir() + "/" + name, bytes);
    return vendor.HttpBase() + "/files/" + name;
}

LocalVendor::Step WholeBody(const std::string& content, long long cutAfter) {
    LocalVendor::Step step;
    step.status = 200;
    step.body = content;
    step.cutAfter = cutAfter;
    return step;
}

LocalVendor::Step RangeBody(const std::string& content, size_t from, long long cutAfter) {
    LocalVendor::Step step;
    step.status = 206;
    // The end of a Content-Range is inclusive, so 600000 bytes from 200000 give "bytes
    // 200000-599999/600000". The content must not be empty, or size() - 1 wraps around.
    step.headers["Content-Range"] = "bytes " + std::to_string(from) + "-" +
                                    std::to_string(content.size() - 1) + "/" +
                                    std::to_string(content.size());
    step.body = content.substr(from);
    step.cutAfter = cutAfter;
    return step;
}

LocalVendor::Step Part(const std::string& body, const std::string& contentRange) {
    LocalVendor::Step step;
    step.status = 206;
    step.headers["Content-Range"] = contentRange;
    step.body = body;
    return step;
}

LocalVendor::Step Dripping(LocalVendor::Step step, int bytes, int ms) {
    // The step is a copy, so the caller can reuse its own at full speed.
    step.dripBytes = bytes;
    step.dripMs = ms;
    return step;
}

}  // namespace KvTest
