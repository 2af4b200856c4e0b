/*
 * Answers questions about files, folders, free space and running processes, and joins the parts of
 * a package into one file. File work goes through wxWidgets, mostly with its own error messages
 * silenced, while disk space, process names, file locks and the temporary folder come from
 * Platform. MergeFiles depends on order: a part is appended in full, closed and only then deleted.
 * The folder walks call themselves for each subfolder, and results are plain values or flags, so
 * callers learn the cause of a failure from the log at most.
 */
#include "filemanager/FileManager.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <algorithm>
#include <vector>

#include "base/KvBuildSettings.h"
#include "base/KvLogger.h"

namespace KvDownloader {

namespace {

constexpr std::uint64_t kBytesPerMiB = 1048576;
// Parts are copied through a bounded buffer: a part can be as large as the package.
constexpr size_t kCopyChunk = 1 << 20;

// Tells MergeFiles which of the two files to name in its log; Stopped is a requested end and is
// not logged as an error.
enum class CopyResult { Ok, ReadFailed, WriteFailed, Stopped };

// Copies from the part's current position in steps of at most 1 MiB, so 2.5 MiB take three rounds.
// The stop flag is read before each round, which limits the delay of a stop to one chunk.
CopyResult AppendPart(wxFile& part, wxFile& output, const std::atomic<bool>* stop) {
    const wxFileOffset length = part.Length();
    std::vector<char> buffer(kCopyChunk);
    for (wxFileOffset copied = 0; copied < length;) {
        if (stop && *stop) {
            return CopyResult::Stopped;
        }
        const size_t want =
            static_cast<size_t>(std::min<wxFileOffset>(length - copied, kCopyChunk));
        const ssize_t got = part.Read(buffer.data(), want);
        // The request never exceeds what remains of the measured length, so fewer bytes mean a
        // read error or a part that shrank meanwhile.
        if (got <= 0 || static_cast<size_t>(got) < want) {
            return CopyResult::ReadFailed;
        }
        if (output.Write(buffer.data(), want) < want) {
            return CopyResult::WriteFailed;
        }
        copied += static_cast<wxFileOffset>(want);
    }
    return CopyResult::Ok;
}

wxString JoinPath(const wxString& dir, const wxString& name) {
    return dir + wxFILE_SEP_PATH + name;
}

}  // namespace

// IsProcessRunning compares these exactly, so each must be spelled as the platform reports it,
// extension included.
const char* const FileManager::kProductProcesses[4] = {"Pilvo.exe", "Pilvo-camera-link.exe",
                                                       "Pilvo-worker.exe", "Pilvo-pkgcheck.exe"};

FileManager* FileManager::GetInstance() {
    static wxMutex mutex;
    static FileManager* instance = nullptr;
    // The lock covers both the test and the creation, so two threads asking at once get the same
    // object. It is not deleted here.
    wxMutexLocker lock(mutex);
    if (!instance) {
        instance = new FileManager();
    }
    return instance;
}

FileManager::~FileManager() = default;

bool FileManager::MergeFiles(const wxArrayString& parts, const wxString& outputPath,
                             const std::atomic<bool>* stop) {
    if (outputPath.empty() || parts.empty()) {
        return false;
    }
    wxLogNull quiet;  // failures are ours to log, not the toolkit's to show
    wxFile output;
    // Opening for writing empties an existing file at this path. After a failure or a stop,
    // whatever was written so far is left there.
    if (!output.Open(outputPath, wxFile::write)) {
        KV_LOG_ERROR("open output file error");
        return false;
    }
    for (const wxString& partPath : parts) {
        wxFile part;
        if (!part.Open(partPath, wxFile::read)) {
            KV_LOG_ERROR("open input file error");
            return false;
        }
        const CopyResult result = AppendPart(part, output, stop);
        if (result == CopyResult::Stopped) {
            return false;
        }
        if (result == CopyResult::ReadFailed) {
            KV_LOG_ERROR("read file fail : %s", partPath);
            return false;
        }
        if (result == CopyResult::WriteFailed) {
            KV_LOG_ERROR("write file fail : %s", outputPath);
            return false;
        }
        // Windows does not delete a file that is still open, so the part is closed first. Deleting
        // as it goes also saves space: four parts of 100 MiB need about 100 MiB extra instead of
        // 400. A part that cannot be deleted does not fail the merge.
        part.Close();
        wxRemoveFile(partPath);
    }
    output.Close();
    KV_LOG_DEBUG("merge file success, save path:%s", outputPath);
    return true;
}

bool FileManager::RemoveFile(const wxString& path) {
    if (path.empty()) {
        return false;
    }
    wxLogNull quiet;
    return wxRemoveFile(path);
}

// Folders count as well as files; CreateDir relies on that.
bool FileManager::IsPathExist(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY);
}

wxULongLong FileManager::GetFileSize(const wxString& path) {
    wxLogNull quiet;
    return wxFileName::GetSize(path);
}

bool FileManager::HasEnoughDiskSpace(const wxString& path, int neededMiB) {
    DiskSpace space = Platform::QueryDiskSpace(path.utf8_string());
    const long long claimed = KvBuildSettings::FreeDiskMiB();
    // A setting of zero or more replaces the volume's answer, even a failed one; a negative
    // setting leaves it in force. For example, 500 stands for 524288000 free bytes.
    if (claimed >= 0) {
        space.ok = true;
        space.freeBytes = static_cast<std::uint64_t>(claimed) * kBytesPerMiB;
    }
    return IsSpaceEnough(space, neededMiB);
}

bool FileManager::IsSpaceEnough(const DiskSpace& space, int neededMiB) {
    // An unknown or zero amount passes, so a failed query does not block an installation.
    if (!space.ok || space.freeBytes == 0 || neededMiB <= 0) {
        return true;
    }
    // The division rounds down: 104857599 bytes, one short of 100 MiB, count as 99 and do not
    // satisfy a need of 100.
    return space.freeBytes / kBytesPerMiB >= static_cast<std::uint64_t>(neededMiB);
}

bool FileManager::IsProcessRunning(const wxString& exeName) {
    const std::string wanted = exeName.utf8_string();
    // The list is fetched anew on each call, so GetRunningProcesses queries the platform once per
    // product name.
    const std::vector<std::string> names = Platform::RunningProcessNames();
    return std::find(names.begin(), names.end(), wanted) != names.end();
}

wxArrayString FileManager::GetRunningProcesses() {
    wxArrayString running;
    for (const char* name : kProductProcesses) {
        if (IsProcessRunning(name)) {
            running.Add(name);
            KV_LOG_DEBUG("Found running process: %s", name);
        }
    }
    return running;
}

bool FileManager::IsFileInUse(const wxString& path) {
    if (!Platform::IsFileInUse(path.utf8_string())) {
        return false;
    }
    KV_LOG_DEBUG("File is in use: %s", path);
    return true;
}

wxString FileManager::GetTempDir() {
    return wxString::FromUTF8(Platform::TempDir());
}

wxULongLong FileManager::GetDirSize(const wxString& dir) {
    wxLogNull quiet;
    wxDir folder(dir);
    if (!folder.IsOpened()) {
        // A folder that cannot be opened counts as 0, the same as an empty one.
        return 0;
    }
    wxULongLong total = 0;
    wxString name;
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = folder.GetNext(&name)) {
        const wxULongLong size = wxFileName::GetSize(JoinPath(dir, name));
        // wxInvalidSize is the largest value of the type, so adding it would wrap the total.
        if (size != wxInvalidSize) {
            total += size;
        }
    }
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more;
         more = folder.GetNext(&name)) {
        total += GetDirSize(JoinPath(dir, name));
    }
    return total;
}

bool FileManager::CreateDir(const wxString& dir) {
    if (IsPathExist(dir)) {
        return true;
    }
    wxLogNull quiet;
    // Creates only the last level of the path, so the parent must exist already.
    return wxMkdir(dir, 0777);
}

// Succeeds only if the folder can be listed and it, the files found and all subfolders reached are
// writable. The walk ends at the first refusal, so a large tree costs the most when all is well.
bool FileManager::CheckDirWritable(const wxString& dir) {
    wxLogNull quiet;
    wxDir folder(dir);
    if (!folder.IsOpened()) {
        KV_LOG_DEBUG("open File Fail: %s", dir);
        return false;
    }
    if (!wxFileName::IsDirWritable(dir)) {
        KV_LOG_DEBUG("Dir can not write: %s", dir);
        return false;
    }
    wxString name;
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = folder.GetNext(&name)) {
        if (!wxFileName::IsFileWritable(JoinPath(dir, name))) {
            KV_LOG_DEBUG("File can not write: %s", JoinPath(dir, name));
            return false;
        }
    }
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = folder.GetNext(&name)) {
        if (!CheckDirWritable(JoinPath(dir, name))) {
            return false;
        }
    }
    return true;
}

}  // namespace KvDownloader
