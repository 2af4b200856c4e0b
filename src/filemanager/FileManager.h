#pragma once

#include <wx/arrstr.h>
#include <wx/longlong.h>
#include <wx/string.h>

#include <atomic>

#include "platform/Platform.h"

namespace KvDownloader {

// File-system and process queries the other parts need. Holds no state.
class FileManager {
public:
    static FileManager* GetInstance();
    virtual ~FileManager();

    // Joins the parts in order into outputPath, deleting each part once it is in. On a
    // failure, or when stop is set meanwhile, the parts not yet merged stay on disk.
    bool MergeFiles(const wxArrayString& parts, const wxString& outputPath,
                    const std::atomic<bool>* stop = nullptr);
    bool RemoveFile(const wxString& path);
    bool IsPathExist(const wxString& path);
    // wxInvalidSize when the size cannot be read.
    wxULongLong GetFileSize(const wxString& path);
    // False only when the volume's free space is known, not zero, and under neededMiB.
    bool HasEnoughDiskSpace(const wxString& path, int neededMiB);
    // Exact name, letter case included.
    bool IsProcessRunning(const wxString& exeName);
    // The product's programs that run now, in the order of kProductProcesses.
    wxArrayString GetRunningProcesses();
    bool IsFileInUse(const wxString& path);
    // The user's private temporary folder, without a trailing separator.
    wxString GetTempDir();

    wxULongLong GetDirSize(const wxString& dir);
    bool CreateDir(const wxString& dir);
    bool CheckDirWritable(const wxString& dir);

    // The rule of HasEnoughDiskSpace for a given answer of the volume query.
    static bool IsSpaceEnough(const DiskSpace& space, int neededMiB);

    static const char* const kProductProcesses[4];

private:
    FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;
};

}  // namespace KvDownloader
