/*
 * Sorts the toolkit's records by severity into error and debug lines.
 */
#include "base/KvToolkitLog.h"

#include "base/KvLogger.h"

namespace KvDownloader {

void KvToolkitLog::Install() {
    // SetActiveTarget returns the previous target, which the caller then owns.
    delete wxLog::SetActiveTarget(new KvToolkitLog);
}

void KvToolkitLog::DoLogRecord(wxLogLevel level, const wxString& message,
                               const wxLogRecordInfo& WXUNUSED(info)) {
    // Lower levels are graver, so this takes fatal errors, errors and warnings.
    if (level <= wxLOG_Warning) {
        KV_LOG_ERROR("toolkit: %s", message);
    } else {
        KV_LOG_DEBUG("toolkit: %s", message);
    }
}

}  // namespace KvDownloader
