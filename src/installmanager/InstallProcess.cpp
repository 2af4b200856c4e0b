/*
 * Logs what a finished child process wrote and turns its exit status into a state, where any
 * status but 0 is an error.
 */
#include "installmanager/InstallProcess.h"

#include <wx/convauto.h>
#include <wx/txtstrm.h>

#include "base/KvLogger.h"

namespace KvDownloader {

namespace {

wxString ReadAllLines(wxInputStream* stream) {
    wxString text;
    if (!stream) {
        return text;
    }
    wxTextInputStream reader(*stream, " \t", wxConvAuto());
    while (!stream->Eof()) {
        const wxString line = reader.ReadLine();
        // After the last newline one more read returns an empty line, which is dropped; blank
        // lines inside the text stay.
        if (line.empty() && stream->Eof()) {
            break;
        }
        text << line << "\n";
    }
    return text;
}

}  // namespace

InstallProcess::InstallProcess() : wxProcess(nullptr, -1) {}

// The base version, which can delete the object, is not called, so the state stays readable.
void InstallProcess::OnTerminate(int pid, int status) {
    KV_LOG_DEBUG("install end");
    if (GetInputStream()) {
        KV_LOG_DEBUG("child process output:\n%s", ReadAllLines(GetInputStream()));
    }
    if (GetErrorStream()) {
        KV_LOG_DEBUG("child process error:\n%s", ReadAllLines(GetErrorStream()));
    }
    KV_LOG_DEBUG("InstallProcess end, pid:%d  status:%d", pid, status);
    m_iState = (status != 0) ? EndedWithError : EndedOk;
}

}  // namespace KvDownloader
