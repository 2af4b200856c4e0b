#pragma once

#include <wx/filefn.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <memory>

namespace KvDownloader {

struct WebResponseData;

// The answer to a web request: a cheap, copyable handle. An empty handle (IsOk() false) stands
// for "no answer yet"; a request that could not reach its server still carries a response,
// with status 0.
class WebResponse {
public:
    WebResponse() = default;
    explicit WebResponse(std::shared_ptr<const WebResponseData> data);

    bool IsOk() const { return m_data != nullptr; }

    // HTTP status of the final answer (after redirects); 0 when none arrived, -1 without a
    // response at all.
    int GetStatus() const;
    wxString GetStatusText() const;
    // First header of that name, compared without regard to case; empty when absent.
    wxString GetHeader(const wxString& name) const;
    // "Content-Length" of the answer, -1 when the server did not say.
    wxFileOffset GetContentLength() const;
    wxString GetURL() const;

    // The body kept by a request with memory storage, owned by the response (every copy of
    // this handle shares the one stream and its position). Null with storage "none", before
    // completion, and when the body went past the request's memory limit (see IsBodyOverLimit), so
    // a cut-off body can never be read as if it were whole.
    wxInputStream* GetStream() const;
    // The whole kept body decoded with conv; empty where GetStream() is null.
    wxString AsString(const wxMBConv& conv = wxConvUTF8) const;
    // True when a memory-stored body was larger than the request's limit and was dropped.
    bool IsBodyOverLimit() const;

private:
    std::shared_ptr<const WebResponseData> m_data;
};

}  // namespace KvDownloader
