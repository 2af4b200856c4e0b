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
#include "download/DownloadThread.h"
#include "download/FileChecksum.h"
#include "download/ResumeValidator.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "platform/Platform.h"
#include "trackReport/TrackReportManager.h"

namespace KvDownloader {

wxDEFINE_EVENT(EVT_DOWNLOAD_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_DOWNLOAD_SUCCESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_DOWNLOAD_FAIL, wxCommandEvent);

std::int64_t Downloader::s_lPreDownloadBytes = 0;
int Downloader::s_iSlowTickCount = 0;

namespace {

// The largest whole file whose percent can be computed without overflow.
constexpr std::int64_t kMaxWholeBytes = std::numeric_limits<std::int64_t>::max() / 100;

// "bytes FIRST-LAST/TOTAL" of a 206 answer.
struct ContentRange {
    long long first = -1;
    long long last = -1;
    long long total = -1;
};

// Digits only, no sign, no overflow.
bool ParseCount(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::stoll(text);
    return true;
}

// False for a missing or malformed header and for an unknown total ("*"), which could never
// tell whether the file is whole.
bool ParseContentRange(const wxString& header, ContentRange* range) {
    wxString rest;
    if (!header.Lower().Trim(false).StartsWith("bytes ", &rest)) {
        return false;
    }
    const std::string text = rest.Trim(false).Trim(true).utf8_string();
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    return dash != std::string::npos && slash != std::string::npos && dash < slash &&
           ParseCount(text.substr(0, dash), &range->first) &&
           ParseCount(text.substr(dash + 1, slash - dash - 1), &range->last) &&
           ParseCount(text.substr(slash + 1), &range->total) && range->first <= range->last &&
           range->last < range->total;
}

}  // namespace

Downloader::Downloader(const wxString& url, const wxString& savePath, int numParts)
    : m_numParts(numParts), m_strUrl(url), m_strSavePath(savePath) {
    // A count the start would refuse reserves no more than the largest one it could accept.
    m_parts.reserve(static_cast<size_t>(std::clamp(numParts, 0, 8)));
    m_session = WebSession::New();
}

Downloader::~Downloader() {
    ResetState();
    if (m_pBoundSink) {
        m_pBoundSink->Unbind(EVT_WEBREQUEST_DATA, &Downloader::OnHandleDownloadDataResp, this);
        m_pBoundSink->Unbind(EVT_WEBREQUEST_STATE, &Downloader::OnHandleDownloadStateResp, this);
    }
}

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
    // Parts above one would need ranged part downloads that nothing provides; merging parts
    // that were never fetched would leave an empty package.
    if (m_numParts != 1) {
        KV_LOG_ERROR("subpackage number error, m_numParts:%d", m_numParts);
        return false;
    }
    if (eventSink) {
        m_pEventSink = eventSink;
    }
    try {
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

bool Downloader::BeginTransfer() {
    if (m_request.IsOk()) {
        m_request.Cancel();
    }
    m_request = m_session.CreateRequest(m_pEventSink, m_strUrl, wxID_ANY);
    if (!m_request.IsOk()) {
        KV_LOG_ERROR("Cannot request the package from %s (only http and https addresses)",
                     m_strUrl);
        HandleDownloadFail(CreateRequestFailed, kFailRequest);
        return false;
    }
    m_request.SetStorage(WebRequest::Storage_None);

    // Every attempt counts its own bytes against its own answer's length, and the watchdog
    // starts afresh, so a failed attempt leaves nothing behind that the next one would inherit.
    m_lDownloadBytes = 0;
    m_lTotalBytes = 0;
    m_lPartBytes = -1;
    m_iFullProgressCount = 0;
    m_bResponseAdopted = false;
    s_lPreDownloadBytes = 0;
    s_iSlowTickCount = 0;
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
    BindSink(m_pEventSink);
    m_request.Start();
    return true;
}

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
        m_request.SetHeader("If-Range", validator);
    }
}

void Downloader::BindSink(wxEvtHandler* sink) {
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

bool Downloader::IsCurrent(const KvWebRequestEvent& event) const {
    return m_request.IsOk() && event.GetRequest() == m_request;
}

bool Downloader::IsBodyStatus() const {
    const WebResponse response = m_request.GetResponse();
    const int status = response.IsOk() ? response.GetStatus() : 0;
    return status == 200 || status == 206;
}

bool Downloader::AdoptResponse() {
    if (m_bResponseAdopted || !IsBodyStatus()) {
        return true;
    }
    m_bResponseAdopted = true;
    const WebResponse response = m_request.GetResponse();
    const wxFileOffset length = m_request.GetBytesExpectedToReceive();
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
        if (m_ullStartOffset > 0) {
            RestartFromZero();
        }
        m_lPartBytes = length >= 0 ? length : -1;
        m_lWholeBytes = length > 0 ? length : -1;
        m_lTotalBytes = length > 0 ? length : 0;
    }
    ResumeValidator::Save(m_strSavePath, m_strUrl, response);
    return true;
}

bool Downloader::AdoptPart(const wxString& contentRange, wxFileOffset length) {
    const wxString quoted = wxString::Format("Content-Range \"%s\"", contentRange);
    ContentRange range;
    if (!ParseContentRange(contentRange, &range) || range.total > kMaxWholeBytes) {
        return DiscardPartialFile(quoted);
    }
    const std::int64_t span = range.last - range.first + 1;
    if (length >= 0 && length != span) {
        return DiscardPartialFile(wxString::Format("%s with Content-Length %lld", quoted,
                                                   static_cast<long long>(length)));
    }
    if (range.first == 0 && m_ullStartOffset > 0) {
        RestartFromZero();
    } else if (static_cast<std::uint64_t>(range.first) != m_ullStartOffset) {
        return DiscardPartialFile(quoted);
    } else if (m_ullStartOffset > 0 && m_lWholeBytes > 0 && range.total != m_lWholeBytes) {
        // The bytes on disk belong to a file of another length.
        return DiscardPartialFile(wxString::Format("%s after a file of %lld bytes", quoted,
                                                   static_cast<long long>(m_lWholeBytes)));
    }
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
    return StartOver();
}

bool Downloader::StartOver() {
    CloseFile();
    FileManager::GetInstance()->RemoveFile(m_strSavePath);
    ResumeValidator::Remove(m_strSavePath);
    HandleDownloadFail(InvalidRange, wxString());
    return false;
}

bool Downloader::EndsShortOfTheFile() const {
    return m_lWholeBytes > 0 &&
           static_cast<std::int64_t>(m_ullStartOffset) + m_lDownloadBytes < m_lWholeBytes;
}

void Downloader::OnHandleDownloadDataResp(KvWebRequestEvent& event) {
    if (!IsCurrent(event)) {
        event.Skip();
        return;
    }
    try {
        if (!AdoptResponse()) {
            return;
        }
        const size_t size = event.GetDataSize();
        if (m_lPartBytes >= 0 &&
            m_lDownloadBytes + static_cast<std::int64_t>(size) > m_lPartBytes) {
            DiscardPartialFile(wxString::Format("more than the %lld bytes it announced",
                                                static_cast<long long>(m_lPartBytes)));
            return;
        }
        size_t written = 0;
        int error = 0;
        if (m_file.IsOpened()) {
            wxLogNull quiet;
            written = m_file.Write(event.GetDataBuffer(), size);
            error = m_file.GetLastError();
        }
        if (written != size) {
            KV_LOG_DEBUG("Failed to write data to file %s bufferSize:%d writeSize:%d",
                         m_strSavePath, static_cast<int>(size), static_cast<int>(written));
            CloseFile();
            HandleDownloadFail(WriteFileFailed, wxString::Format("size not match:%d", error));
            return;
        }
        m_lDownloadBytes += static_cast<std::int64_t>(written);
        m_lSessionBytes += static_cast<std::int64_t>(written);
    } catch (const std::exception& e) {
        KV_LOG_ERROR("OnHandleDownloadDataResp exception:%s", e.what());
    } catch (...) {
        KV_LOG_ERROR("OnHandleDownloadDataResp exception");
    }
}

void Downloader::OnHandleDownloadStateResp(KvWebRequestEvent& event) {
    if (!IsCurrent(event)) {
        event.Skip();
        return;
    }
    switch (event.GetState()) {
        case WebRequest::State_Completed:
            if (!AdoptResponse()) {
                return;
            }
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
    const wxString description = event.GetErrorDescription();
    KV_LOG_ERROR("download file fail: %s, status:%d", description, status);

    const wxString details = wxString::Format("status:%d error:%s", status, description);
    if (event.IsPermanentFailure()) {
        KV_LOG_ERROR("Download refused for good, not retrying: %s", description);
        HandleDownloadFail(AddressRefused, details);
    } else if (status == 416 && m_ullStartOffset > 0) {
        FileManager::GetInstance()->RemoveFile(m_strSavePath);
        ResumeValidator::Remove(m_strSavePath);
        HandleDownloadFail(InvalidRange, wxString());
    } else if (status == -1 || status == 0) {
        HandleDownloadFail(ServerStatusError, details);
    } else if (status == 206) {
        HandleDownloadFail(DownloadInterrupted, details);
    } else if (status == 503) {
        HandleDownloadFail(ServerUnavailable, details);
    } else {
        HandleDownloadFail(
            HttpError, wxString::Format("download fail,status:%d error:%s", status, description));
    }
}

void Downloader::OnDownloadTimer(wxTimerEvent& WXUNUSED(event)) {
    if (!m_pEventSink || !m_request.IsOk()) {
        return;
    }
    // The length is learnt only from an answer that carries the body, never from an error page.
    if (!AdoptResponse()) {
        return;
    }
    const std::int64_t current = m_lDownloadBytes;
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
        const std::int64_t done = static_cast<std::int64_t>(m_ullStartOffset) + current;
        PostProgress(static_cast<int>(done * 100 / whole), current - s_lPreDownloadBytes);
        s_lPreDownloadBytes = current;
    } else if (m_iFullProgressCount == 0) {
        PostProgress(100, current - s_lPreDownloadBytes);
        m_iFullProgressCount = 1;
        return;
    } else {
        if (!HoldsTheWholeFile()) {
            return;
        }
        if (CheckMD5()) {
            HandleDownloadSuccess();
        } else {
            HandleDownloadFail(Md5Mismatch, wxString());
        }
        return;
    }
    ++m_iDownloadTime;
}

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
    wxPostEvent(m_pEventSink, event);
}

void Downloader::StartProgressTimer() {
    if (!m_pProgressTimer) {
        m_pProgressTimer = std::make_unique<wxTimer>();
        m_pProgressTimer->Bind(wxEVT_TIMER, &Downloader::OnDownloadTimer, this);
    }
    if (!m_pProgressTimer->IsRunning()) {
        m_pProgressTimer->Start(KvTimings::Ms(kTickMs), wxTIMER_CONTINUOUS);
    }
}

void Downloader::StopProgressTimer() {
    if (m_pProgressTimer && m_pProgressTimer->IsRunning()) {
        m_pProgressTimer->Stop();
    }
}

void Downloader::HandleDownloadFail(int code, const wxString& details) {
    if (!m_pEventSink) {
        return;
    }
    KV_LOG_ERROR("Download fail! ErrorCode: %d (%s), RetryCount: %d, Details: %s", code,
                 GetErrorMessage(code), m_iRetryCount, details);
    if (m_iRetryCount < kMaxRetries && IsRetryableError(code)) {
        ++m_iRetryCount;
        KV_LOG_INFO("Retrying download (attempt %d/1) after error %d", m_iRetryCount, code);
        wxMilliSleep(KvTimings::Ms(kRetryWaitMs));
        StopProgressTimer();
        CloseFile();
        if (m_request.IsOk()) {
            m_request.Cancel();
        }
        StartDownload(m_strUrl, m_strSavePath, m_pEventSink);
        return;
    }
    KV_LOG_ERROR("Download failed after %d retries. ErrorCode: %d", m_iRetryCount, code);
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
    wxMilliSleep(KvTimings::Ms(kSuccessWaitMs));
    ResumeValidator::Remove(m_strSavePath);
    Post(EVT_DOWNLOAD_SUCCESS, 0, 0);
    ResetState();
}

bool Downloader::HoldsTheWholeFile() {
    if (m_lWholeBytes < 1) {
        return true;  // a body without a length is whole when its transfer completes
    }
    const wxULongLong size = FileManager::GetInstance()->GetFileSize(m_strSavePath);
    if (size != wxInvalidSize && size.GetValue() == static_cast<std::uint64_t>(m_lWholeBytes)) {
        return true;
    }
    KV_LOG_ERROR("%s holds %s bytes, not the %lld announced, starting over", m_strSavePath,
                 size == wxInvalidSize ? wxString("no") : size.ToString(),
                 static_cast<long long>(m_lWholeBytes));
    return StartOver();
}

bool Downloader::CheckMD5() {
    const wxString expected = ConfigManager::GetInstance()->GetMD5();
    if (expected.empty()) {
        KV_LOG_DEBUG("CheckMD5 md5 not exist");
        return true;
    }
    // The file this download wrote, which the page also names in the configuration store.
    wxString digest;
    wxFileOffset length = 0;
    if (!FileChecksum::Md5Hex(m_strSavePath, &digest, &length)) {
        KV_LOG_DEBUG("CheckMD5 file not exist:%s", m_strSavePath);
        return true;
    }
    KV_LOG_DEBUG("CheckMD5 Md5:%s downloadFile len:%lld", digest, static_cast<long long>(length));
    return digest == expected;
}

void Downloader::CloseFile() {
    if (m_file.IsOpened()) {
        m_file.Close();
    }
}

void Downloader::StopDownload() {
    for (DownloadThread*& part : m_parts) {
        if (part) {
            part->ResetPart();
            part = nullptr;
        }
    }
    ResetState();
}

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
    m_pEventSink = nullptr;
    m_parts.clear();
    StopProgressTimer();
    CloseFile();
    if (m_request.IsOk()) {
        m_request.Cancel();
    }
    m_request = WebRequest();
}

std::int64_t Downloader::GetDownloadSpeed() const {
    if (m_iDownloadTime == 0) {
        return 0;
    }
    return m_lSessionBytes / m_iDownloadTime / 1024;
}

int Downloader::GetDownloadProgress() const {
    if (m_lTotalBytes == 0) {
        return 0;
    }
    const std::int64_t percent = m_lDownloadBytes * 100 / m_lTotalBytes;
    return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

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
