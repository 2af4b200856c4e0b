/*
 * Checks a caller's arguments and fills in a request's state, leaving threads and delivery to
 * WebSessionCore. A handle needs New() before it can make valid requests, and CreateRequest sends
 * nothing itself.
 */
#include "net/WebSession.h"

#include "base/KvBuildSettings.h"
#include "net/CurlWorker.h"
#include "net/WebRequestImpl.h"
#include "net/WebSessionCore.h"

namespace KvDownloader {

namespace {

// An address without a scheme would be guessed at by the transfer, another scheme tried.
bool IsHttpAddress(const wxString& url) {
    const wxString lower = url.Lower();
    wxString rest;
    return (lower.StartsWith("https://", &rest) || lower.StartsWith("http://", &rest)) &&
           !rest.empty() && rest[0] != '/';
}

}  // namespace

WebSession WebSession::New() {
    WebSession session;
    session.m_core = WebSessionCore::Create();
    return session;
}

bool WebSession::IsOk() const {
    return m_core && m_core->IsOk();
}

WebRequest WebSession::CreateRequest(wxEvtHandler* sink, const wxString& url, int id) {
    if (!IsOk() || !sink || !IsHttpAddress(url)) {
        return WebRequest();
    }
    auto impl = WebSessionCore::NewRequest();
    // Held weakly, so a request that outlives its session does not keep the transfer thread
    // running.
    impl->session = m_core;
    impl->sink = sink;
    impl->id = id;
    impl->spec.url = url.utf8_string();
    impl->spec.caFile = KvBuildSettings::CaFile();
    impl->spec.httpsOnly = KvBuildSettings::IsHttpsOnly();
    return WebRequest(impl);
}

void WebSession::GlobalInit() {
    CurlWorker::GlobalInit();
}

void WebSession::ShutdownAll() {
    WebSessionCore::ShutdownAll();
}

}  // namespace KvDownloader
