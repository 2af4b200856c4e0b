#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KvDownloader {

// A started child process; opaque to callers, null when there is none.
struct PlatformProcess;
using ProcessHandle = PlatformProcess*;

// How a launch with administrator rights went.
enum class ElevatedLaunchResult {
    Started,   // running; the handle may still be null when the system gave none
    Declined,  // the user refused the consent prompt or let it time out
    Failed,    // any other failure; see the error code
};

struct ElevatedLaunch {
    ElevatedLaunchResult result = ElevatedLaunchResult::Failed;
    ProcessHandle process = nullptr;
    // The system's error code when the launch failed (Win32 error or errno).
    unsigned long error = 0;
};

// How a program or web page was handed to the signed-in user's desktop.
enum class DesktopStart {
    NotNeeded,  // we do not run elevated: the caller starts it as it always does
    Started,    // the desktop's shell started it, with the desktop user's own rights
    Failed,     // we run elevated and the desktop's shell could not start it; see the error
};

// A downloaded package held unchanged from its check until its launch; null when nothing
// is held.
struct PlatformPackageLock;
using PackageLock = PlatformPackageLock*;

struct PackageTrust {
    bool trusted = false;
    std::string reason;  // why not, for the log
    PackageLock lock = nullptr;
};

// An MD5 digest being computed; opaque to callers, null when none could be begun.
struct PlatformMd5;
using Md5Handle = PlatformMd5*;

// Free and total bytes of the volume that holds a path.
struct DiskSpace {
    bool ok = false;
    std::uint64_t freeBytes = 0;  // all free bytes, not only those the caller may use
    std::uint64_t totalBytes = 0;
};

// The system's proxy setting for one address, in WinHTTP's words.
struct SystemProxy {
    // The proxy list ("host:port", "http=a:1;https=b:2", entries apart by ";" or blanks);
    // empty: go direct.
    std::string proxies;
    // Hosts that go direct (the fixed proxy's exceptions, "*.corp;<local>").
    std::string bypass;
    // A proxy auto-config script chose the list (auto-detected or at a named address).
    bool fromScript = false;
    // How the answer was reached, for the log.
    std::string how;
};

// The only door to the operating system. Plain C++ types only; paths and texts are UTF-8.
// One implementation per system: Platform_posix.cpp and Platform_win32.cpp.
class Platform {
public:
    // The exit code a process reports while it still runs (Win32 STILL_ACTIVE).
    static constexpr unsigned long kStillActive = 259;

    // The user's private temporary folder, without a trailing separator. On Windows the
    // per-user temp folder; elsewhere a folder only this user can enter, made on first use
    // inside the system's temp folder. Empty when no such folder can be had.
    static std::string TempDir();

    // Opens a file for appending, creating it with mode 0666 (less the umask) when missing.
    // Never follows a symbolic link at the last path component. Returns a C runtime file
    // descriptor, or -1 with the system's error code (Win32 error or errno; 0 on success) in
    // systemError when given: the C runtime's errno says nothing after a Win32 call.
    static int OpenAppend(const std::string& path, unsigned long* systemError = nullptr);

    // Creates a file afresh (truncating an existing one), with the same guarantees.
    static int CreateTruncate(const std::string& path, unsigned long* systemError = nullptr);

    // Reads a whole regular file of at most maxBytes, never through a link at the last path
    // component and never waiting on a device or pipe. False for anything else.
    static bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string* content);

    // From now on, libraries loaded by name come only from the system folder, never from the
    // program's own folder, where a program started from Downloads finds whatever was saved
    // beside it. Called first thing. False when the system refuses; nothing to do elsewhere.
    static bool RestrictLibrarySearch();

    // The current user's settings store: HKEY_CURRENT_USER on Windows; elsewhere one file per
    // key under the user's config folder, replaced atomically. Keys are paths with "\"
    // between their parts ("SOFTWARE\PLAPP"); key and value names ignore letter case, as
    // in the registry.
    static bool UserKeyExists(const std::string& key);
    // Opens an existing key for writing and closes it again: can values be set there?
    static bool CanWriteUserKey(const std::string& key);
    static bool CreateUserKey(const std::string& key);
    // False when the key or the value is missing or the value is empty.
    static bool GetUserValue(const std::string& key, const std::string& name, std::string* value);
    // Sets a text value in an existing key.
    static bool SetUserValue(const std::string& key, const std::string& name,
                             const std::string& value);

    // The longest name (no folder) a file may have, in FileNameLength's units.
    static constexpr std::size_t kMaxFileNameLength = 255;
    // A name's length as the file system counts it against that limit: UTF-16 units on
    // Windows; elsewhere bytes, and names reach the file system here as their UTF-8 bytes.
    static std::size_t FileNameLength(const std::string& name);

    // Where programs are installed, with a trailing separator: "C:\Program Files\" or "/opt/".
    static std::string ProgramFilesRoot();
    static char PathSeparator();

    // The processor's marketing name; empty when unknown.
    static std::string ProcessorName();
    // The volume holding the path: on Windows the drive named by its first three characters
    // (the current directory's drive for an empty path); elsewhere the file system of the
    // nearest existing ancestor (the current directory's for an empty path).
    static DiskSpace QueryDiskSpace(const std::string& path);
    // Installed physical memory in bytes; 0 when unknown.
    static std::uint64_t TotalMemoryBytes();
    // Processor time the calling thread has used, in milliseconds; 0 when unknown.
    static double ThreadCpuMs();
    // The machine's hardware UUID as the system reports it (untrimmed), or empty. Each step
    // is described through debugLog, which may be empty.
    static std::string MachineUuid(const std::function<void(const std::string&)>& debugLog);

    // Executable file names (no folder) of the running processes, one per process.
    static std::vector<std::string> RunningProcessNames();
    // Another process holds the file so that we cannot open it for reading (Windows: a
    // sharing violation; elsewhere another process has it open). False for a missing file.
    static bool IsFileInUse(const std::string& path);

    // Starts a program with administrator rights and its parameters as one Windows-style
    // command line (blanks separate, double quotes group). Blocks while the system asks the
    // user for consent, so it is called from a worker. On Windows the shell's "runas" verb;
    // elsewhere the program is made executable and run directly when we are root, otherwise
    // through the elevation helper.
    static ElevatedLaunch LaunchElevated(const std::string& file, const std::string& parameters);
    // The elevation helper used when we are not root (default "pkexec"). Tests point it at a
    // stand-in; once set it is used even as root. An empty path restores the default.
    // Ignored on Windows.
    static void SetElevationHelper(const std::string& helperPath);
    // Does this process run with rights it was given by elevation? Windows: an elevated
    // token ("Run as administrator", an elevated parent). Always false elsewhere.
    static bool IsElevated();
    // When we run elevated, has the signed-in desktop's shell open a program or web address,
    // so that it starts with the desktop user's rights rather than ours; a program starts in
    // directory (none when empty). NotNeeded when we are not elevated, and always elsewhere.
    static DesktopStart StartAsDesktopUser(const std::string& target, const std::string& directory,
                                           std::string* error);
    // The exit code of an ended process, kStillActive while it runs. False when it cannot be
    // read (no handle, or the handle is broken).
    static bool GetProcessExitCode(ProcessHandle process, unsigned long* exitCode);
    // Releases the handle; the process itself keeps running.
    static void CloseProcess(ProcessHandle process);

    // May this downloaded package be run with administrator rights? On Windows: an
    // Authenticode signature that the system trusts, by the named publisher, with the file
    // held open against writers until ReleasePackage. Elsewhere packages are not signed:
    // a regular file of ours that no other user can have changed.
    static PackageTrust CheckPackage(const std::string& path, const std::string& publisher);
    static void ReleasePackage(PackageLock lock);

    // The proxy the user's system names for an address: on Windows WinHTTP's answer
    // (automatic detection, a PAC address, or the fixed proxy with its exceptions). May
    // block while a PAC script is fetched and run: never on the GUI thread. Elsewhere empty,
    // which leaves libcurl's own proxy variables in charge.
    static SystemProxy SystemProxyFor(const std::string& url);

    // MD5 through the system's own cryptography (Windows CNG; libcrypto elsewhere). Md5End
    // gives the 16 digest bytes (digest may be null to drop them) and always frees the
    // handle; it fails for a null handle or after a failed Md5Add.
    static Md5Handle Md5Begin();
    static bool Md5Add(Md5Handle md5, const void* data, std::size_t size);
    static bool Md5End(Md5Handle md5, std::string* digest);
};

// A process handle that is closed when its owner lets go of it.
struct ProcessCloser {
    void operator()(PlatformProcess* process) const { Platform::CloseProcess(process); }
};
using OwnedProcess = std::unique_ptr<PlatformProcess, ProcessCloser>;

}  // namespace KvDownloader
