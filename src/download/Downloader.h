#pragma once

#include <wx/event.h>
#include <wx/file.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/KvWorker.h"
#include "download/DownloadFinisher.h"
#include "download/DownloadPart.h"
#include "net/KvWebRequestEvent.h"
#include "net/WebRequest.h"
#include "net/WebSession.h"

namespace KvDownloader {

class DownloadPart;

// Posted (queued) to the download's event sink. Progress: GetInt() = percent of the whole
// file, GetExtraLong() = bytes received during the last tick. Fail: GetExtraLong() = the
// KvErrorCode.
wxDECLARE_EVENT(EVT_DOWNLOAD_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_DOWNLOAD_SUCCESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_DOWNLOAD_FAIL, wxCommandEvent);

// Fetches the package into one local file on the GUI thread: resumes a partial file with
// Range (and If-Range, so a partial file of an older package is never continued with a newer
// one), writes blocks as they arrive, ticks once per second for progress and the speed
// watchdog, retries retryable failures after a wait the event loop keeps running through,
// and verifies the finished file (on a worker of its own) before it reports success.
class Downloader : public wxTimer {
public:
    // Production periods and limits; every period goes through KvTimings.
    static constexpr int kTickMs = 1000;
    static constexpr int kRetryWaitMs = 2000;
    static constexpr int kSuccessWaitMs = 200;
    static constexpr std::int64_t kSlowTickBytes = 51200;
    static constexpr int kMaxSlowTicks = 60;
    static constexpr int kMaxRetries = 3;
    // Smaller packages are not worth more than one connection.
    static constexpr std::int64_t kMinPartedBytes = 16 * 1024 * 1024;

    Downloader(const wxString& url, const wxString& savePath, int numParts);
    ~Downloader() override;

    // Empty arguments keep the stored URL and path, a null sink the stored sink. False when
    // refused; refusals other than a bad parts count also reach the sink as a failure.
    bool StartDownload(const wxString& url, const wxString& savePath, wxEvtHandler* eventSink);
    // Back to idle without posting anything; the partial file stays for the next start.
    void StopDownload();

    // Bytes written since the last reset, over every attempt.
    std::int64_t GetDownloadedBytes() const { return m_lSessionBytes; }
    // Average KiB/s over the counted ticks; 0 before the first one.
    std::int64_t GetDownloadSpeed() const;
    // Percent of the current request's body written so far; 0 while its length is unknown.
    int GetDownloadProgress() const;

    static bool IsRetryableError(int code);

private:
    bool BeginTransfer();
    // Continues the parts a record names; false when there is none.
    bool ResumeParts(bool* started);
    // fresh: the part files are emptied first. False when the failure path has run.
    bool BeginParts(const wxString& validator, std::int64_t total,
                    const std::vector<DownloadPart::Range>& ranges, bool fresh);
    bool ShouldSplit(const WebResponse& response) const;
    void SplitIntoParts(const WebResponse& response);
    DownloadPart* PartOf(const KvWebRequestEvent& event);
    void OnPartData(DownloadPart& part, KvWebRequestEvent& event);
    void OnPartState(DownloadPart& part, KvWebRequestEvent& event);
    // False when the answer cannot continue the part; the download has then fallen back.
    bool AdoptPartAnswer(DownloadPart& part);
    void RetryPart(DownloadPart& part, int code, const wxString& details);
    // Drops every part and fetches the package in one stream from byte 0.
    void FallBackToOneStream(const wxString& why);
    void RemoveParts();
    // Drops the parts and any retry of one that is waiting.
    void ClearParts();
    // A part's retry after the wait, unless the parts are gone meanwhile.
    void ScheduleRetryPart(int index);
    void RestartPart(int index);
    // The failure code and details for a request that failed.
    static int FailureCode(const KvWebRequestEvent& event, wxString* details);
    void PrepareResume();
    void BindSink(wxEvtHandler* sink);
    bool IsCurrent(const KvWebRequestEvent& event) const;
    // False when the answer cannot continue the file; the failure path has then run.
    bool AdoptResponse();
    // False when a 206 answer cannot continue the file; the failure path has then run.
    bool AdoptPart(const wxString& contentRange, wxFileOffset length);
    void RestartFromZero();
    // Deletes the partial file and fails with a retryable code, so the next attempt starts
    // over; what names the answer in the log.
    bool DiscardPartialFile(const wxString& what);
    bool StartOver();
    // The transfer ended before the whole file the answer announced was on disk.
    bool EndsShortOfTheFile() const;
    bool IsBodyStatus() const;
    // Every byte is in: the parts are merged and the package checked on the finisher, whose
    // outcome comes back to OnFinished.
    void BeginFinishing();
    void OnFinished(DownloadFinisher::Outcome outcome);
    void ScheduleRetry();
    void OnRetryTimer(wxTimerEvent& event);

    // Counts a block that reached the disk whole; otherwise fails the download (false).
    bool CountWritten(const wxString& path, size_t size, size_t written, int error);
    void OnHandleDownloadDataResp(KvWebRequestEvent& event);
    void OnHandleDownloadStateResp(KvWebRequestEvent& event);
    void OnDownloadTimer(wxTimerEvent& event);
    void HandleRequestFailed(const KvWebRequestEvent& event);

    void StartProgressTimer();
    void StopProgressTimer();
    // True when the watchdog gave up on the transfer (the failure path has run).
    bool CheckNetworkSpeed(std::int64_t bytesSinceLastTick);
    void PostProgress(int percent, std::int64_t bytesThisTick);
    void Post(const wxEventType& type, int intValue, long extraLong);

    void HandleDownloadFail(int code, const wxString& details);
    void HandleDownloadSuccess();
    void CloseFile();
    void ResetState();

    int m_numParts;
    int m_iDownloadTime = 0;
    int m_iFullProgressCount = 0;
    int m_iRetryCount = 0;
    // The current attempt's body bytes written: the span m_lTotalBytes describes.
    std::int64_t m_lDownloadBytes = 0;
    std::int64_t m_lTotalBytes = 0;
    std::uint64_t m_ullStartOffset = 0;
    wxString m_strUrl;
    wxString m_strSavePath;
    std::unique_ptr<wxTimer> m_pProgressTimer;
    // The wait before the next attempt of the whole download.
    std::unique_ptr<wxTimer> m_pRetryTimer;
    // The waits before parts' next attempts, by part index.
    std::map<int, std::unique_ptr<wxTimer>> m_partRetries;
    wxWeakRef<wxEvtHandler> m_pEventSink;
    wxFile m_file;
    WebSession m_session;
    WebRequest m_request;
    // The parts of a package fetched over several connections; empty for one stream.
    std::vector<std::unique_ptr<DownloadPart>> m_parts;
    // The validator the parts were asked with.
    wxString m_strPartsValidator;
    // Set once the parts' server answered a part wrongly: one stream until the next reset.
    bool m_bOneStream = false;

    // Body bytes the current answer announced (its Content-Length, or the span of its
    // Content-Range); -1 while unknown. No more are written.
    std::int64_t m_lPartBytes = -1;
    // The whole file's size as the answers of this download announced it; -1 while unknown.
    // Bytes kept from an earlier attempt are only continued by an answer of the same size.
    std::int64_t m_lWholeBytes = -1;
    // Bytes written since the last reset, every attempt included.
    std::int64_t m_lSessionBytes = 0;
    // The first answer of an attempt decides whether the file is continued or started over.
    bool m_bResponseAdopted = false;
    // The request handlers are bound on one sink at a time, once.
    wxWeakRef<wxEvtHandler> m_pBoundSink;

    // Last of the members: it ends, and is joined, before anything its work was given from.
    KvWorker m_finisher{this};

    static std::int64_t s_lPreDownloadBytes;
    static int s_iSlowTickCount;
};

}  // namespace KvDownloader
