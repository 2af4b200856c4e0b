#pragma once

#include <wx/file.h>
#include <wx/string.h>
#include <wx/thread.h>

namespace KvDownloader {

// The diagnostic log: "PilvoInstaller_log.txt" in the user's temporary folder, appended to
// by every run, one UTF-8 line per call, handed to the system before the call returns.
class KvLogger {
public:
    static KvLogger& GetInstance();

    // message already carries its "[DEBUG] ", "[INFO] " or "[ERROR] " marker.
    void Log(const wxString& message, const wxString& sourcePath, int line);

    virtual ~KvLogger();

    // Where the log lives for this process; empty when there is no temporary folder.
    static wxString GetLogPath();

    // From now on every line also goes to path, which is started afresh; false when it cannot
    // be written.
    bool CopyTo(const wxString& path);

private:
    KvLogger();
    KvLogger(const KvLogger&) = delete;
    KvLogger& operator=(const KvLogger&) = delete;

    wxFile m_file;
    wxFile m_copy;
    wxMutex m_mutex;
};

}  // namespace KvDownloader

// The calling unit's own file and line travel with every message.
#define KV_LOG(message) ::KvDownloader::KvLogger::GetInstance().Log((message), __FILE__, __LINE__)
#define KV_LOG_DEBUG(...) KV_LOG(wxString("[DEBUG] ") + wxString::Format(__VA_ARGS__))
#define KV_LOG_INFO(...) KV_LOG(wxString("[INFO] ") + wxString::Format(__VA_ARGS__))
#define KV_LOG_ERROR(...) KV_LOG(wxString("[ERROR] ") + wxString::Format(__VA_ARGS__))
