#include "base/KvLogger.h"

#include <wx/datetime.h>
#include <wx/log.h>

#include "platform/Platform.h"

namespace KvDownloader {

KvLogger& KvLogger::GetInstance() {
    static KvLogger instance;
    return instance;
}

wxString KvLogger::GetLogPath() {
    const std::string dir = Platform::TempDir();
    if (dir.empty()) {
        return wxString();
    }
    return wxString::FromUTF8(dir) + "/PilvoInstaller_log.txt";
}

KvLogger::KvLogger() {
    const std::string path = GetLogPath().utf8_string();
    if (path.empty()) {
        return;
    }
    int fd = Platform::OpenAppend(path);
    if (fd < 0) {
        fd = Platform::CreateTruncate(path);
    }
    if (fd >= 0) {
        m_file.Attach(fd);
    }
}

KvLogger::~KvLogger() {
    if (m_file.IsOpened()) {
        m_file.Close();
    }
    if (m_copy.IsOpened()) {
        m_copy.Close();
    }
}

bool KvLogger::CopyTo(const wxString& path) {
    const int fd = Platform::CreateTruncate(path.utf8_string());
    if (fd < 0) {
        return false;
    }
    wxMutexLocker lock(m_mutex);
    if (m_copy.IsOpened()) {
        m_copy.Close();
    }
    m_copy.Attach(fd);
    return true;
}

void KvLogger::Log(const wxString& message, const wxString& sourcePath, int line) {
    wxMutexLocker lock(m_mutex);
    if (!m_file.IsOpened() && !m_copy.IsOpened()) {
        return;
    }
    const wxString time = wxDateTime::Now().Format("%H:%M:%S");
    const std::string utf8 =
        wxString::Format("[%s:%d] %s - %s", sourcePath, line, time, message).utf8_string() + "\n";
    // A log that cannot be written (a full disk) must not report through the toolkit, which
    // would only try to log again.
    wxLogNull quiet;
    // wxFile keeps no buffer of its own: once Write returns the line is the system's, and a
    // crash of this program loses nothing. The file is not synced to the device per line: that
    // cost 1-5 ms a line on a busy disk, on whichever thread logged, the GUI thread most of all.
    for (wxFile* file : {&m_file, &m_copy}) {
        if (file->IsOpened()) {
            file->Write(utf8.data(), utf8.size());
        }
    }
}

}  // namespace KvDownloader
