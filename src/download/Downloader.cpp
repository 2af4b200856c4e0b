/*
 * Downloads one package over HTTP, in one stream or in several ranged parts, and posts progress,
 * success or failure to an event sink. StartDownload opens a transfer, request events check the
 * answer and write the bytes, and a timer watches the speed and notices when the count is full.
 * The files then go to DownloadFinisher on a worker, whose outcome ends the download. Failures
 * meet in HandleDownloadFail, which schedules another attempt or posts the failure and resets.
 * Byte counters belong to one attempt, while the retry count and the one-stream choice last until
 * ResetState.
 */
#include "download/Downloader.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "base/KvCommon.h"
#include "base/KvLogger.h"
#include "base/KvTimings.h"
#include "download/ResumeValidator.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "platform/Platform.h"
#include "trackReport/TrackReportManager.h"

namespace KvDownloader {

// Progress carries the percent as its int and the bytes of the last tick as its extra long.
// Failure carries the error code as its extra long, and success carries no values.
wxDEFINE_EVENT(EVT_DOWNLOAD_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_DOWNLOAD_SUCCESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_DOWNLOAD_FAIL, wxCommandEvent);

// These two are static, so the speed watch is shared between Downloader objects and is meant for
// one running transfer at a time.
std::int64_t Downloader::s_lPreDownloadBytes = 0;
int Downloader::s_iSlowTickCount = 0;

namespace {

// The largest whole file whose percent can be computed without overflow.
constexpr std::int64_t kMaxWholeBytes = std::numeric_limits<std::int64_t>::max() / 100;

using ContentRange = DownloadPart::ContentRange;

}  // namespace

Downloader::Downloader(const wxString& url, const wxString& savePath, int numParts)
    : m_numParts(numParts), m_strUrl(url), m_strSavePath(savePath) {
    // A count the start would refuse reserves no more than the largest one it could accept.
    m_parts.reserve(static_cast<size_t>(std::clamp(numParts, 0, 8)));
    m_session = WebSession::New();
}

Downloader::~Downloader() {
    ResetState();
    // The bindings hold a plain pointer to this object, so they must be gone before it is.
    if (m_pBoundSink) {
        m_pBoundSink->Unbind(EVT_WEBREQUEST_DATA, &Downloader::OnHandleDownloadDataResp, this);
        m_pBoundSink->Unbind(EVT_WEBREQUEST_STATE, &Downloader::OnHandleDownloadStateResp, this);
    }
}

// Also the way a retry begins, which is why it keeps m_iRetryCount and the other totals of the
// download. An empty url or savePath keeps the value given earlier.
bool Downloader::StartDownload(const wxString& url, const wxString& savePath,
                               wxEvtHandler* eventSink) {
    if (!url.empty()) {
        m_strUrl = url;
    }
    if (!savePath.empty()) {
        m_strSavePath = savePath;
    }
    if (m_strSavePath.empty() || m_strUrl.empty()) {
        KV_LOG_ERROR("url and save path can not null");
        HandleDownloadFail(InvalidParameters, wxString());
        return false;
    }
    if (m_numParts < 1 || m_numParts > 8) {
        KV_LOG_ERROR("subpackage number error, m_numParts:%d", m_numParts);
        return false;
    }
    if (eventSink) {
        m_pEventSink = eventSink;
    }
    // A new start replaces whatever the last one left pending. Without this a waiting retry would
    // fire into the new transfer, or a finisher would still be working on the same files.
    if (m_pRetryTimer) {
        m_pRetryTimer->Stop();
    }
    m_finisher.Cancel();
    try {
        // On false the failure has already gone through HandleDownloadFail, so the progress timer
        // must not be started for it.
        if (!BeginTransfer()) {
            return false;
        }
    } catch (const std::exception& e) {
        KV_LOG_ERROR("StartDownload exception:%s", e.what());
    } catch (...) {
        KV_LOG_ERROR("StartDownload exception");
    }
    StartProgressTimer();
    return true;
}

// Opens one attempt: saved parts are continued if there are any, otherwise a single request is
// made. FallBackToOneStream calls it too, in the middle of a download, with the progress timer
// still running.
bool Downloader::BeginTransfer() {
    if (m_request.IsOk()) {
        m_request.Cancel();
    }
    m_request = WebRequest();
    // Every attempt counts its own bytes against its own answer's length, and the watchdog
    // starts afresh, so a failed attempt leaves nothing behind that the next one would inherit.
    m_lDownloadBytes = 0;
    // m_lWholeBytes is left as it was: when a partial file is continued, AdoptPart compares the
    // new answer's total with it.
    m_lTotalBytes = 0;
    m_lPartBytes = -1;
    m_iFullProgressCount = 0;
    m_bResponseAdopted = false;
    s_lPreDownloadBytes = 0;
    s_iSlowTickCount = 0;
    bool started = false;
    // True means that a saved set of parts took over this attempt, whether or not it could be
    // started; started tells which.
    if (ResumeParts(&started)) {
        return started;
    }
    // With m_parts empty, PartOf finds nothing and events take the one-stream path.
    ClearParts();

    m_request = m_session.CreateRequest(m_pEventSink, m_strUrl, wxID_ANY);
    if (!m_request.IsOk()) {
        KV_LOG_ERROR("Cannot request the package from %s (only http and https addresses)",
                     m_strUrl);
        HandleDownloadFail(CreateRequestFailed, kFailRequest);
        return false;
    }
    m_request.SetStorage(WebRequest::Storage_None);
    // Needs the request, as it sets headers on it, and must run before the file is opened, as it
    // may delete that file.
    PrepareResume();

    CloseFile();
    // Never through a link planted at the package's name.
    unsigned long error = 0;
    const int fd = Platform::OpenAppend(m_strSavePath.utf8_string(), &error);
    if (fd < 0) {
        KV_LOG_ERROR("Failed to open file");
        HandleDownloadFail(OpenFileFailed,
                           wxString::Format("File open fail:%d", static_cast<int>(error)));
        return false;
    }
    m_file.Attach(fd);
    // Bound before Start, so that no event of the request can arrive without a handler.
    BindSink(m_pEventSink);
    m_request.Start();
    return true;
}

// Decides where the single stream begins. A file of 5000 bytes with a matching record asks for
// "bytes=5000-". With no file, or one whose record does not fit the address, the offset stays 0
// and no Range is sent.
void Downloader::PrepareResume() {
    FileManager* files = FileManager::GetInstance();
    m_ullStartOffset = 0;
    if (!files->IsPathExist(m_strSavePath)) {
        ResumeValidator::Remove(m_strSavePath);
        return;
    }
    wxString validator;
    if (!ResumeValidator::Load(m_strSavePath, m_strUrl, &validator)) {
        KV_LOG_INFO("%s is no partial download of %s, starting over", m_strSavePath, m_strUrl);
        files->RemoveFile(m_strSavePath);
        return;
    }
    const wxULongLong size = files->GetFileSize(m_strSavePath);
    if (size == wxInvalidSize) {
        return;
    }
    m_ullStartOffset = size.GetValue();
    m_request.SetHeader(
        "Range",
        wxString::Format("bytes=%llu-", static_cast<unsigned long long>(m_ullStartOffset)));
    if (!validator.empty()) {
        // Makes the server send the whole file if it has changed since, instead of a tail that
        // would not fit the bytes on disk.
        m_request.SetHeader("If-Range", validator);
    }
}

void Downloader::BindSink(wxEvtHandler* sink) {
    // Binding the same sink again would run each handler twice per event, and each block would be
    // written and counted twice.
    if (m_pBoundSink.get() == sink) {
        return;
    }
    if (m_pBoundSink) {
        m_pBoundSink->Unbind(EVT_WEBREQUEST_DATA, &Downloader::OnHandleDownloadDataResp, this);
        m_pBoundSink->Unbind(EVT_WEBREQUEST_STATE, &Downloader::OnHandleDownloadStateResp, this);
    }
    m_pBoundSink = sink;
    sink->Bind(EVT_WEBREQUEST_DATA, &Downloader::OnHandleDownloadDataResp, this);
    sink->Bind(EVT_WEBREQUEST_STATE, &Downloader::OnHandleDownloadStateResp, this);
}

// Events of a cancelled request can still be queued. They do not match the current one, so the
// handlers skip them.
bool Downloader::IsCurrent(const KvWebRequestEvent& event) const {
    return m_request.IsOk() && event.GetRequest() == m_request;
}

bool Downloader::IsBodyStatus() const {
    const WebResponse response = m_request.GetResponse();
    const int status = response.IsOk() ? response.GetStatus() : 0;
    return status == 200 || status == 206;
}

// Takes the sizes from the answer's headers, once per attempt, and is called by the data, state
// and timer handlers, whichever comes first. True also means there is nothing to adopt yet. False
// means the attempt has been ended or replaced, so the caller must return at once.
bool Downloader::AdoptResponse() {
    if (m_bResponseAdopted || !IsBodyStatus()) {
        return true;
    }
    m_bResponseAdopted = true;
    const WebResponse response = m_request.GetResponse();
    const wxFileOffset length = m_request.GetBytesExpectedToReceive();
    // Written as a subtraction so that the sum of offset and length cannot overflow. Staying under
    // the limit keeps the later multiplication by 100 in range. An unknown length is negative and
    // passes.
    if (length > kMaxWholeBytes - static_cast<std::int64_t>(m_ullStartOffset)) {
        KV_LOG_ERROR("Announced length out of range: %lld", static_cast<long long>(length));
        HandleDownloadFail(InvalidResponse,
                           wxString::Format("length:%lld", static_cast<long long>(length)));
        return false;
    }
    if (response.GetStatus() == 206) {
        if (!AdoptPart(response.GetHeader("Content-Range"), length)) {
            return false;
        }
    } else {
        // A 200 carries the file from byte 0, and appending it to the bytes already on disk would
        // spoil both.
        if (m_ullStartOffset > 0) {
            RestartFromZero();
        }
        // For m_lPartBytes and m_lWholeBytes -1 means unknown, while for m_lTotalBytes it is 0.
        m_lPartBytes = length >= 0 ? length : -1;
        m_lWholeBytes = length > 0 ? length : -1;
        m_lTotalBytes = length > 0 ? length : 0;
    }
    if (ShouldSplit(response)) {
        // This drops the very request whose event is being handled, hence the false.
        SplitIntoParts(response);
        return false;
    }
    // Lets a later start continue this file. It comes after the split decision because parts are
    // recorded by SaveParts instead.
    ResumeValidator::Save(m_strSavePath, m_strUrl, response);
    return true;
}

// Parts are worth it just for a fresh, large file whose length is known. Bytes already on disk, or
// an earlier fallback to one stream, rule them out.
bool Downloader::ShouldSplit(const WebResponse& response) const {
    if (m_numParts < 2 || m_bOneStream || m_ullStartOffset > 0 || m_lWholeBytes < kMinPartedBytes) {
        return false;
    }
    const int status = response.GetStatus();
    // A 206 at offset 0 comes from continuing an empty file with "bytes=0-" and proves that ranges
    // work. A 200 has to say so in Accept-Ranges.
    return status == 206 ||
           (status == 200 && response.GetHeader("Accept-Ranges").Lower().Contains("bytes"));
}

void Downloader::SplitIntoParts(const WebResponse& response) {
    const wxString validator = ResumeValidator::FromResponse(response);
    const std::int64_t total = m_lWholeBytes;
    // The first answer only told what the server can do; its bytes are asked again by part.
    m_request.Cancel();
    m_request = WebRequest();
    CloseFile();
    FileManager::GetInstance()->RemoveFile(m_strSavePath);
    const std::vector<DownloadPart::Range> ranges = DownloadPart::Split(total, m_numParts);
    KV_LOG_INFO("Fetching %lld bytes in %d parts", static_cast<long long>(total),
                static_cast<int>(ranges.size()));
    // Recorded before the first part is requested, so that a run broken off at any later point can
    // be continued by ResumeParts.
    ResumeValidator::SaveParts(m_strSavePath, m_strUrl, validator, total, ranges);
    // Passing true for fresh empties part files left by an earlier download. The result can be
    // ignored because BeginParts reports its own failures.
    BeginParts(validator, total, ranges, true);
}

bool Downloader::ResumeParts(bool* started) {
    wxString validator;
    std::int64_t total = 0;
    std::vector<DownloadPart::Range> ranges;
    if (m_bOneStream ||
        !ResumeValidator::LoadParts(m_strSavePath, m_strUrl, &validator, &total, &ranges)) {
        return false;
    }
    // The saved total is multiplied by 100 for the percent just like an announced one, so it has
    // to meet the same limit.
    if (total > kMaxWholeBytes) {
        return false;
    }
    KV_LOG_INFO("Continuing %s in %d parts", m_strSavePath, static_cast<int>(ranges.size()));
    *started = BeginParts(validator, total, ranges, false);
    return true;
}

// Opens all the files first and starts the requests afterwards, so the byte count is complete
// before new data is added to it.
bool Downloader::BeginParts(const wxString& validator, std::int64_t total,
                            const std::vector<DownloadPart::Range>& ranges, bool fresh) {
    ClearParts();
    CloseFile();
    m_strPartsValidator = validator;
    m_lWholeBytes = total;
    m_lTotalBytes = total;
    // For parts m_lDownloadBytes covers the whole file, including what was on disk. An offset on
    // top would count those bytes twice in the progress.
    m_ullStartOffset = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const int index = static_cast<int>(i);
        auto part = std::make_unique<DownloadPart>(
            index, ResumeValidator::PartPath(m_strSavePath, index), ranges[i]);
        unsigned long error = 0;
        if (!part->Open(fresh, &error)) {
            KV_LOG_ERROR("Failed to open file");
            ClearParts();
            HandleDownloadFail(OpenFileFailed,
                               wxString::Format("File open fail:%d", static_cast<int>(error)));
            return false;
        }
        // The bytes already there count as downloaded, so progress is of the whole file.
        m_lDownloadBytes += part->OnDisk();
        m_parts.push_back(std::move(part));
    }
    // Without this the first tick would take the bytes of earlier runs for bytes received just
    // now.
    s_lPreDownloadBytes = m_lDownloadBytes;
    BindSink(m_pEventSink);
    for (const auto& part : m_parts) {
        // A whole part needs no request. If all of them are whole, nothing is fetched and the
        // timer finds the count full and goes on to finish.
        if (part->IsWhole()) {
            part->Close();
        } else if (!part->Begin(m_session, m_pEventSink, m_strUrl, validator)) {
            // Destroying the parts also cancels the requests already started. Their files stay on
            // disk.
            ClearParts();
            HandleDownloadFail(CreateRequestFailed, kFailRequest);
            return false;
        }
    }
    return true;
}

DownloadPart* Downloader::PartOf(const KvWebRequestEvent& event) {
    for (const auto& part : m_parts) {
        if (part->Owns(event.GetRequest())) {
            return part.get();
        }
    }
    return nullptr;
}

// Checks the answer of a part once, before any of its bytes are used. False means
// FallBackToOneStream has run and destroyed the part, so the caller must not touch its reference
// again.
bool Downloader::AdoptPartAnswer(DownloadPart& part) {
    if (part.IsAdopted()) {
        return true;
    }
    const WebResponse response = part.Request().GetResponse();
    const int status = response.IsOk() ? response.GetStatus() : 0;
    // A 416 is let through to the check below, where it cannot fit and so leads to the one-stream
    // fallback. A 200 with the whole body ends the same way.
    if (status == 0 || (status >= 400 && status != 416)) {
        return true;  // nothing yet, or an error the state event reports
    }
    const wxString contentRange = response.GetHeader("Content-Range");
    const wxString validator = ResumeValidator::FromResponse(response);
    if (!DownloadPart::AnswerFits(status, contentRange, part.AskedFirst(), part.GetRange().last,
                                  m_lWholeBytes)) {
        FallBackToOneStream(wxString::Format(
            "status %d with Content-Range \"%s\" for bytes=%lld-%lld of %lld", status, contentRange,
            static_cast<long long>(part.AskedFirst()), static_cast<long long>(part.GetRange().last),
            static_cast<long long>(m_lWholeBytes)));
        return false;
    }
    // Two different validators mean that the file changed between the parts, and joining them
    // would mix two versions. If either is empty there is nothing to compare.
    if (!validator.empty() && !m_strPartsValidator.empty() && validator != m_strPartsValidator) {
        FallBackToOneStream(
            wxString::Format("validator %s instead of %s", validator, m_strPartsValidator));
        return false;
    }
    part.SetAdopted();
    return true;
}

void Downloader::OnPartData(DownloadPart& part, KvWebRequestEvent& event) {
    try {
        if (!AdoptPartAnswer(part)) {
            return;
        }
        const size_t size = event.GetDataSize();
        // With a span of 1000 and 900 bytes on disk, a block of 200 does not fit. Nothing of it is
        // written, as such a server cannot be relied on for ranges.
        if (part.OnDisk() + static_cast<std::int64_t>(size) > part.Span()) {
            FallBackToOneStream(wxString::Format("more than bytes %lld-%lld",
                                                 static_cast<long long>(part.GetRange().first),
                                                 static_cast<long long>(part.GetRange().last)));
            return;
        }
        int error = 0;
        const size_t written = part.Write(event.GetDataBuffer(), size, &error);
        // Must stay the last use of part: a failed write resets the download and destroys it.
        CountWritten(part.Path(), size, written, error);
    } catch (const std::exception& e) {
        KV_LOG_ERROR("OnHandleDownloadDataResp exception:%s", e.what());
    } catch (...) {
        KV_LOG_ERROR("OnHandleDownloadDataResp exception");
    }
}

void Downloader::OnPartState(DownloadPart& part, KvWebRequestEvent& event) {
    const WebRequest::State state = event.GetState();
    if (state != WebRequest::State_Completed && state != WebRequest::State_Failed) {
        return;
    }
    // An answer without a body brings no data event, so this can be the first look at its headers.
    if (!AdoptPartAnswer(part)) {
        return;
    }
    part.Close();
    if (state == WebRequest::State_Completed) {
        // A finished part is not announced. The timer sees the end of the download when the bytes
        // of all parts add up to the total.
        if (part.IsWhole()) {
            KV_LOG_DEBUG("part %d complete", part.Index());
            return;
        }
        const WebResponse response = part.Request().GetResponse();
        // The transfer ended cleanly but short; the retry asks for what the file still lacks.
        RetryPart(part, DownloadInterrupted,
                  wxString::Format("status:%d error:part %d ends at byte %lld of %lld",
                                   response.IsOk() ? response.GetStatus() : 0, part.Index(),
                                   static_cast<long long>(part.OnDisk()),
                                   static_cast<long long>(part.Span())));
        return;
    }
    wxString details;
    const int code = FailureCode(event, &details);
    KV_LOG_ERROR("download part %d fail: %s", part.Index(), details);
    RetryPart(part, code, details);
}

// Repeats one part while the others go on. The retry count is the one used for whole attempts, so
// all parts draw on the same allowance. Once that is spent, or the code is not retryable,
// HandleDownloadFail meets the same condition and ends the download.
void Downloader::RetryPart(DownloadPart& part, int code, const wxString& details) {
    if (m_iRetryCount >= kMaxRetries || !IsRetryableError(code)) {
        HandleDownloadFail(code, details);
        return;
    }
    ++m_iRetryCount;
    KV_LOG_INFO("Retrying part %d (attempt %d/%d) after error %d", part.Index(), m_iRetryCount,
                kMaxRetries, code);
    ScheduleRetryPart(part.Index());
}

void Downloader::ScheduleRetryPart(int index) {
    // A timer kept for each part: one is never destroyed from its own event.
    std::unique_ptr<wxTimer>& timer = m_partRetries[index];
    if (!timer) {
        timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [this, index](wxTimerEvent&) { RestartPart(index); });
    }
    timer->StartOnce(KvTimings::Ms(kRetryWaitMs));
}

void Downloader::RestartPart(int index) {
    // The part may be gone since the wait began, so the index is checked before use.
    if (index < 0 || index >= static_cast<int>(m_parts.size())) {
        return;
    }
    DownloadPart& part = *m_parts[static_cast<size_t>(index)];
    unsigned long error = 0;
    // Opened without truncating, so the length on disk decides where the new request begins.
    if (!part.Open(false, &error)) {
        KV_LOG_ERROR("Failed to open file");
        HandleDownloadFail(OpenFileFailed,
                           wxString::Format("File open fail:%d", static_cast<int>(error)));
        return;
    }
    if (!part.Begin(m_session, m_pEventSink, m_strUrl, m_strPartsValidator)) {
        HandleDownloadFail(CreateRequestFailed, kFailRequest);
    }
}

// Ends the requests and waiting retries but leaves the part files for a later attempt; RemoveParts
// is the one that deletes them. The timers are stopped and kept, because this can run inside the
// event of one of them.
void Downloader::ClearParts() {
    m_parts.clear();
    for (const auto& retry : m_partRetries) {
        retry.second->Stop();
    }
}

// Gives up on parts without using a retry. The caller's part is destroyed here. m_bOneStream holds
// until ResetState, so later attempts of this download neither continue nor create parts.
void Downloader::FallBackToOneStream(const wxString& why) {
    KV_LOG_ERROR("Server sent %s, fetching the package in one stream from byte 0", why);
    RemoveParts();
    FileManager::GetInstance()->RemoveFile(m_strSavePath);
    m_bOneStream = true;
    // The size came with the answer the parts were planned on; the single stream learns it anew.
    m_lWholeBytes = -1;
    BeginTransfer();
}

void Downloader::RemoveParts() {
    for (const auto& part : m_parts) {
        part->Remove();
    }
    // With no parts the record belongs to the one-stream file, and keeping it lets that file be
    // continued.
    if (!m_parts.empty()) {
        ResumeValidator::Remove(m_strSavePath);
    }
    ClearParts();
}

// Accepts a 206 when its range begins where the file on disk ends and agrees with the length and
// total known so far. Anything else, apart from a range that begins at 0, discards the partial
// file.
bool Downloader::AdoptPart(const wxString& contentRange, wxFileOffset length) {
    const wxString quoted = wxString::Format("Content-Range \"%s\"", contentRange);
    ContentRange range;
    if (!DownloadPart::ParseContentRange(contentRange, &range) || range.total > kMaxWholeBytes) {
        return DiscardPartialFile(quoted);
    }
    const std::int64_t span = range.last - range.first + 1;
    // Content-Length and Content-Range describe the same body, so if they differ neither can be
    // used to count it.
    if (length >= 0 && length != span) {
        return DiscardPartialFile(wxString::Format("%s with Content-Length %lld", quoted,
                                                   static_cast<long long>(length)));
    }
    // The server ignored the offset and began at 0, which is usable once the old bytes have been
    // dropped.
    if (range.first == 0 && m_ullStartOffset > 0) {
        RestartFromZero();
    } else if (static_cast<std::uint64_t>(range.first) != m_ullStartOffset) {
        return DiscardPartialFile(quoted);
    } else if (m_ullStartOffset > 0 && m_lWholeBytes > 0 && range.total != m_lWholeBytes) {
        // The bytes on disk belong to a file of another length.
        return DiscardPartialFile(wxString::Format("%s after a file of %lld bytes", quoted,
                                                   static_cast<long long>(m_lWholeBytes)));
    }
    // With 5000 bytes on disk, "bytes 5000-9999/10000" gives a part of 5000, a whole of 10000 and
    // a total of 5000. For one stream m_lTotalBytes is what this transfer should bring, not the
    // file's size.
    m_lPartBytes = span;
    m_lWholeBytes = range.total;
    m_lTotalBytes = range.total - static_cast<std::int64_t>(m_ullStartOffset);
    return true;
}

void Downloader::RestartFromZero() {
    KV_LOG_INFO("Server sent the whole file instead of bytes=%llu-, starting over",
                static_cast<unsigned long long>(m_ullStartOffset));
    m_file.Close();
    m_ullStartOffset = 0;
    // If this fails m_file stays closed, and the next block of data counts as a failed write,
    // which ends the download.
    const int fd = Platform::CreateTruncate(m_strSavePath.utf8_string());
    if (fd < 0) {
        KV_LOG_ERROR("Failed to open file");
        return;
    }
    m_file.Attach(fd);
}

bool Downloader::DiscardPartialFile(const wxString& what) {
    KV_LOG_ERROR("Server sent %s for bytes=%llu-, starting over", what,
                 static_cast<unsigned long long>(m_ullStartOffset));
    // The false from StartOver is passed on, so callers can return this result directly.
    return StartOver();
}

// InvalidRange is retryable, so if a retry is left the next attempt finds neither file nor record
// and begins at byte 0.
bool Downloader::StartOver() {
    CloseFile();
    FileManager::GetInstance()->RemoveFile(m_strSavePath);
    ResumeValidator::Remove(m_strSavePath);
    HandleDownloadFail(InvalidRange, wxString());
    return false;
}

// An offset of 4000 and 3000 bytes received fall short of a whole of 10000. With the whole unknown
// the answer is false.
bool Downloader::EndsShortOfTheFile() const {
    return m_lWholeBytes > 0 &&
           static_cast<std::int64_t>(m_ullStartOffset) + m_lDownloadBytes < m_lWholeBytes;
}

void Downloader::OnHandleDownloadDataResp(KvWebRequestEvent& event) {
    if (DownloadPart* part = PartOf(event)) {
        OnPartData(*part, event);
        return;
    }
    if (!IsCurrent(event)) {
        // Not ours, so other handlers bound to the same sink get to see it.
        event.Skip();
        return;
    }
    try {
        if (!AdoptResponse()) {
            return;
        }
        const size_t size = event.GetDataSize();
        // Checked before writing, so that surplus bytes never reach the file. A negative
        // m_lPartBytes sets no limit.
        if (m_lPartBytes >= 0 &&
            m_lDownloadBytes + static_cast<std::int64_t>(size) > m_lPartBytes) {
            DiscardPartialFile(wxString::Format("more than the %lld bytes it announced",
                                                static_cast<long long>(m_lPartBytes)));
            return;
        }
        size_t written = 0;
        int error = 0;
        // A closed file leaves written at 0, which CountWritten then treats as a failed write.
        if (m_file.IsOpened()) {
            wxLogNull quiet;
            written = m_file.Write(event.GetDataBuffer(), size);
            error = m_file.GetLastError();
        }
        CountWritten(m_strSavePath, size, written, error);
    } catch (const std::exception& e) {
        KV_LOG_ERROR("OnHandleDownloadDataResp exception:%s", e.what());
    } catch (...) {
        KV_LOG_ERROR("OnHandleDownloadDataResp exception");
    }
}

bool Downloader::CountWritten(const wxString& path, size_t size, size_t written, int error) {
    if (written != size) {
        // path may belong to a part that HandleDownloadFail destroys, so it has to be logged
        // before that call.
        KV_LOG_DEBUG("Failed to write data to file %s bufferSize:%d writeSize:%d", path,
                     static_cast<int>(size), static_cast<int>(written));
        CloseFile();
        HandleDownloadFail(WriteFileFailed, wxString::Format("size not match:%d", error));
        return false;
    }
    m_lDownloadBytes += static_cast<std::int64_t>(written);
    // Unlike m_lDownloadBytes this is kept across retries and leaves out bytes found on disk, so
    // it serves for the average speed.
    m_lSessionBytes += static_cast<std::int64_t>(written);
    return true;
}

void Downloader::OnHandleDownloadStateResp(KvWebRequestEvent& event) {
    if (DownloadPart* part = PartOf(event)) {
        OnPartState(*part, event);
        return;
    }
    if (!IsCurrent(event)) {
        event.Skip();
        return;
    }
    switch (event.GetState()) {
        case WebRequest::State_Completed:
            if (!AdoptResponse()) {
                return;
            }
            // Success is not declared here. The timer finds the count full on a later tick and
            // starts the finisher.
            CloseFile();
            KV_LOG_DEBUG("download file success");
            if (EndsShortOfTheFile()) {
                // An honest part that stops before the end: the next attempt asks for the rest.
                const std::int64_t onDisk =
                    static_cast<std::int64_t>(m_ullStartOffset) + m_lDownloadBytes;
                KV_LOG_INFO("Server sent %lld of %lld bytes, asking for the rest",
                            static_cast<long long>(onDisk), static_cast<long long>(m_lWholeBytes));
                HandleDownloadFail(
                    DownloadInterrupted,
                    wxString::Format("status:%d error:part ends at byte %lld of %lld",
                                     m_request.GetResponse().GetStatus(),
                                     static_cast<long long>(onDisk),
                                     static_cast<long long>(m_lWholeBytes)));
                return;
            }
            // A body sent without a length is whole once its transfer has completed.
            if (m_lTotalBytes < 1 && IsBodyStatus() && m_lDownloadBytes > 0) {
                // Gives the timer a total to compare with; as it equals the count, the download
                // reads as complete.
                m_lTotalBytes = m_lDownloadBytes;
            }
            break;
        case WebRequest::State_Failed:
            // A cut answer still says what the bytes on disk are.
            if (!AdoptResponse()) {
                return;
            }
            CloseFile();
            HandleRequestFailed(event);
            break;
        default:
            break;
    }
}

void Downloader::HandleRequestFailed(const KvWebRequestEvent& event) {
    const WebResponse& response = event.GetResponse();
    const int status = response.IsOk() ? response.GetStatus() : -1;
    KV_LOG_ERROR("download file fail: %s, status:%d", event.GetErrorDescription(), status);
    // 416 says the offset lies at or beyond the end of the server's file. Asking for
    // "bytes=10000-" of a 10000-byte file gets it, for example. Keeping the partial file would
    // bring the same answer again.
    if (status == 416 && m_ullStartOffset > 0 && !event.IsPermanentFailure()) {
        FileManager::GetInstance()->RemoveFile(m_strSavePath);
        ResumeValidator::Remove(m_strSavePath);
        HandleDownloadFail(InvalidRange, wxString());
        return;
    }
    wxString details;
    const int code = FailureCode(event, &details);
    HandleDownloadFail(code, details);
}

// Maps a failed request to an error code, and so decides whether it is tried again: AddressRefused
// is not retryable, the other codes returned here are.
int Downloader::FailureCode(const KvWebRequestEvent& event, wxString* details) {
    const WebResponse& response = event.GetResponse();
    const int status = response.IsOk() ? response.GetStatus() : -1;
    const wxString description = event.GetErrorDescription();
    *details = wxString::Format("status:%d error:%s", status, description);
    // Comes first because a permanent refusal outweighs any status that came with it.
    if (event.IsPermanentFailure()) {
        KV_LOG_ERROR("Download refused for good, not retrying: %s", description);
        return AddressRefused;
    }
    if (status == -1 || status == 0) {
        return ServerStatusError;
    }
    // The range was being delivered when the connection broke, so the rest can be asked for.
    if (status == 206) {
        return DownloadInterrupted;
    }
    if (status == 503) {
        return ServerUnavailable;
    }
    *details = wxString::Format("download fail,status:%d error:%s", status, description);
    return HttpError;
}

// Runs on each tick, and is where progress is posted, a stalled transfer is caught and the end of
// the download is noticed.
void Downloader::OnDownloadTimer(wxTimerEvent& WXUNUSED(event)) {
    // Nothing is being transferred, so there is no speed to judge.
    if (!m_pEventSink || (!m_request.IsOk() && m_parts.empty())) {
        return;
    }
    // The length is learnt only from an answer that carries the body, never from an error page.
    if (m_parts.empty() && !AdoptResponse()) {
        return;
    }
    const std::int64_t current = m_lDownloadBytes;
    // True means the attempt has just been ended, and its counters must not be used any further.
    if (CheckNetworkSpeed(current - s_lPreDownloadBytes)) {
        return;
    }
    if (m_lTotalBytes < 1) {
        // Bytes per tick still have to be measured, or a body of unknown length that has
        // stopped would look fast for ever.
        s_lPreDownloadBytes = current;
        return;
    }
    KV_LOG_DEBUG(
        "Download process total:[%lld] lDownloadBytes:[%lld] s_lPreDownloadBytes[%lld], percent : "
        "%d",
        static_cast<long long>(m_lTotalBytes), static_cast<long long>(current),
        static_cast<long long>(s_lPreDownloadBytes),
        static_cast<int>(current * 100 / m_lTotalBytes));

    if (current < m_lTotalBytes) {
        const std::int64_t whole = m_lTotalBytes + static_cast<std::int64_t>(m_ullStartOffset);
        if (whole < 1) {
            return;
        }
        // With 5000 bytes on disk before, 5000 expected and 2500 received, 7500 of 10000 are done
        // and 75 is posted, where the log line above shows 50.
        const std::int64_t done = static_cast<std::int64_t>(m_ullStartOffset) + current;
        PostProgress(static_cast<int>(done * 100 / whole), current - s_lPreDownloadBytes);
        s_lPreDownloadBytes = current;
    } else if (m_iFullProgressCount == 0) {
        // The first full tick posts 100 and the next one starts the finisher, so the sink gets its
        // final progress before the checks begin.
        PostProgress(100, current - s_lPreDownloadBytes);
        m_iFullProgressCount = 1;
        return;
    } else {
        BeginFinishing();
        return;
    }
    // Counts the ticks that found data still to come; ticks without a known total return earlier.
    ++m_iDownloadTime;
}

void Downloader::BeginFinishing() {
    // Another tick would find the count still full and start the finisher again, cancelling the
    // one at work.
    StopProgressTimer();
    DownloadFinisher::Job job;
    for (const auto& part : m_parts) {
        // The worker reads these files, so they are closed first, and their paths are copied
        // because ClearParts destroys the parts.
        part->Close();
        job.parts.push_back(part->Path().utf8_string());
    }
    ClearParts();
    job.savePath = m_strSavePath.utf8_string();
    job.wholeBytes = m_lWholeBytes;
    job.expectedMd5 = ConfigManager::GetInstance()->GetMD5().utf8_string();
    job.settleMs = KvTimings::Ms(kSuccessWaitMs);
    // The work uses nothing but its copy of job. The outcome callback uses this object, which is
    // sound because the worker delivers no result after Cancel.
    m_finisher.Run(
        [job](const std::atomic<bool>& stop) { return DownloadFinisher::Run(job, stop); },
        [this](DownloadFinisher::Outcome outcome) { OnFinished(outcome); });
}

// A wrong size may be cured by another attempt from byte 0. A failed merge or a wrong MD5 carries
// a code that is not retryable and ends the download.
void Downloader::OnFinished(DownloadFinisher::Outcome outcome) {
    switch (outcome) {
        case DownloadFinisher::Outcome::Whole:
            HandleDownloadSuccess();
            break;
        case DownloadFinisher::Outcome::MergeFailed:
            HandleDownloadFail(WriteFileFailed, "merge fail");
            break;
        case DownloadFinisher::Outcome::WrongSize:
            StartOver();
            break;
        case DownloadFinisher::Outcome::Md5Mismatch:
            HandleDownloadFail(Md5Mismatch, wxString());
            break;
        case DownloadFinisher::Outcome::Stopped:
            break;
    }
}

// Slow ticks must come in a row, as one tick with enough bytes sets the count back to 0. The
// failure comes with the first slow tick beyond kMaxSlowTicks.
bool Downloader::CheckNetworkSpeed(std::int64_t bytesSinceLastTick) {
    if (bytesSinceLastTick >= kSlowTickBytes) {
        s_iSlowTickCount = 0;
    } else {
        ++s_iSlowTickCount;
    }
    if (s_iSlowTickCount <= kMaxSlowTicks) {
        return false;
    }
    KV_LOG_ERROR("Slow Internet speed than 10s");
    HandleDownloadFail(NetworkTooSlow, "Network speed too slow");
    return true;
}

void Downloader::PostProgress(int percent, std::int64_t bytesThisTick) {
    Post(EVT_DOWNLOAD_PROGRESS, percent,
         static_cast<long>(std::max<std::int64_t>(bytesThisTick, 0)));
}

void Downloader::Post(const wxEventType& type, int intValue, long extraLong) {
    if (!m_pEventSink) {
        return;
    }
    wxCommandEvent event(type, wxID_ANY);
    event.SetInt(intValue);
    event.SetExtraLong(extraLong);
    // The event is queued, not handled on the spot, so callers may reset this object right after
    // posting.
    wxPostEvent(m_pEventSink, event);
}

void Downloader::StartProgressTimer() {
    if (!m_pProgressTimer) {
        m_pProgressTimer = std::make_unique<wxTimer>();
        m_pProgressTimer->Bind(wxEVT_TIMER, &Downloader::OnDownloadTimer, this);
    }
    // A timer that is already running keeps its rhythm.
    if (!m_pProgressTimer->IsRunning()) {
        m_pProgressTimer->Start(KvTimings::Ms(kTickMs), wxTIMER_CONTINUOUS);
    }
}

void Downloader::StopProgressTimer() {
    if (m_pProgressTimer && m_pProgressTimer->IsRunning()) {
        m_pProgressTimer->Stop();
    }
}

// The one place where a failure becomes a retry or the end. Both ways clear the parts and drop the
// request, so callers must return without touching either. Once ResetState has cleared the sink,
// further failures of the same download are ignored, and the sink hears of it once.
void Downloader::HandleDownloadFail(int code, const wxString& details) {
    if (!m_pEventSink) {
        return;
    }
    KV_LOG_ERROR("Download fail! ErrorCode: %d (%s), RetryCount: %d, Details: %s", code,
                 GetErrorMessage(code), m_iRetryCount, details);
    if (m_iRetryCount < kMaxRetries && IsRetryableError(code)) {
        ++m_iRetryCount;
        KV_LOG_INFO("Retrying download (attempt %d/1) after error %d", m_iRetryCount, code);
        ScheduleRetry();
        return;
    }
    KV_LOG_ERROR("Download failed after %d retries. ErrorCode: %d", m_iRetryCount, code);
    // The report and the event need the counters and the sink, and ResetState clears both, so it
    // has to come last.
    const wxString error = details.empty() ? wxString::Format("error_code:%d", code) : details;
    TrackReportManager::GetInstance()->ReportDownload(
        kStateCompleted, wxString::Format("%d", m_iDownloadTime).utf8_string(), false,
        error.utf8_string(), m_iRetryCount, code);
    Post(EVT_DOWNLOAD_FAIL, 0, code);
    ResetState();
}

void Downloader::HandleDownloadSuccess() {
    if (!m_pEventSink) {
        return;
    }
    KV_LOG_DEBUG("Download success..., download time:%d s, retry count:%d", m_iDownloadTime,
                 m_iRetryCount);
    TrackReportManager::GetInstance()->ReportDownload(
        kStateCompleted, wxString::Format("%d", m_iDownloadTime).utf8_string(), true, std::string(),
        m_iRetryCount, NoError);
    if (m_file.IsOpened()) {
        m_file.Close();
        KV_LOG_DEBUG("File closed, waiting for handle release...");
    }
    // The package is complete, so its record goes; a later start must not take it for a partial
    // download.
    ResumeValidator::Remove(m_strSavePath);
    Post(EVT_DOWNLOAD_SUCCESS, 0, 0);
    ResetState();
}

// The attempt ends now, so nothing of it arrives during the wait; the next one starts from
// the event loop.
void Downloader::ScheduleRetry() {
    StopProgressTimer();
    CloseFile();
    // The part files and their record remain on disk, so the next attempt can continue them
    // through ResumeParts.
    ClearParts();
    if (m_request.IsOk()) {
        m_request.Cancel();
    }
    // With an empty request IsCurrent refuses whatever is still queued from the old one.
    m_request = WebRequest();
    if (!m_pRetryTimer) {
        m_pRetryTimer = std::make_unique<wxTimer>();
        m_pRetryTimer->Bind(wxEVT_TIMER, &Downloader::OnRetryTimer, this);
    }
    m_pRetryTimer->StartOnce(KvTimings::Ms(kRetryWaitMs));
}

void Downloader::OnRetryTimer(wxTimerEvent& WXUNUSED(event)) {
    if (!m_pEventSink) {
        ResetState();
        return;
    }
    // Goes through StartDownload without a reset, so m_iRetryCount still limits the attempts.
    StartDownload(m_strUrl, m_strSavePath, m_pEventSink);
}

void Downloader::CloseFile() {
    if (m_file.IsOpened()) {
        m_file.Close();
    }
}

// Deletes the part files and their record, while a one-stream file keeps its bytes and its record
// and can be continued later.
void Downloader::StopDownload() {
    RemoveParts();
    ResetState();
}

// Returns to the state before a start, except for the address, the save path and the sink's
// bindings. It ends attempts without reporting anything, so results are posted before it is
// called.
void Downloader::ResetState() {
    m_iDownloadTime = 0;
    m_lDownloadBytes = 0;
    m_lSessionBytes = 0;
    m_lTotalBytes = 0;
    m_lPartBytes = -1;
    m_lWholeBytes = -1;
    m_ullStartOffset = 0;
    m_iFullProgressCount = 0;
    m_iRetryCount = 0;
    m_bOneStream = false;
    m_strPartsValidator.clear();
    m_pEventSink = nullptr;
    ClearParts();
    if (m_pRetryTimer) {
        m_pRetryTimer->Stop();
    }
    // Waits for the finisher's thread to end, so the files are no longer in use by it afterwards.
    m_finisher.Cancel();
    StopProgressTimer();
    CloseFile();
    if (m_request.IsOk()) {
        m_request.Cancel();
    }
    m_request = WebRequest();
}

// The average in KiB per counted tick: 10485760 bytes over 5 ticks give 2048. It is 0 until the
// first tick has been counted.
std::int64_t Downloader::GetDownloadSpeed() const {
    if (m_iDownloadTime == 0) {
        return 0;
    }
    return m_lSessionBytes / m_iDownloadTime / 1024;
}

// The share of the current transfer. For a continued single stream the bytes already on disk are
// left out, unlike in the posted progress.
int Downloader::GetDownloadProgress() const {
    if (m_lTotalBytes == 0) {
        return 0;
    }
    const std::int64_t percent = m_lDownloadBytes * 100 / m_lTotalBytes;
    return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

// Lists the failures that another attempt may cure. Codes not named here, such as those for a
// refused address, a failed write or a wrong MD5, end the download at once, and so would a newly
// added code.
bool Downloader::IsRetryableError(int code) {
    switch (code) {
        case NetworkDisconnected:
        case ServerUnavailable:
        case ConnectionTimeout:
        case InvalidResponse:
        case NetworkTooSlow:
        case InvalidRange:
        case DownloadInterrupted:
        case HttpError:
        case ServerStatusError:
            return true;
        default:
            return false;
    }
}

}  // namespace KvDownloader
