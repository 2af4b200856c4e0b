#pragma once

#include <wx/log.h>

namespace KvDownloader {

// Where the toolkit's own messages go: into our log, never into a window. The toolkit would
// otherwise show an "Error" box for every failed file call (a full disk, for one), beside
// the failure our own pages report.
class KvToolkitLog : public wxLog {
public:
    // Makes a new instance the toolkit's log target for the rest of the run.
    static void Install();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override;
};

}  // namespace KvDownloader
