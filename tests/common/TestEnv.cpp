/*
 * Gives the process one root folder of its own and points its home and temporary folder variables
 * into it, so children that inherit the environment stay inside too. Init does this once and
 * registers the removal for exit; later calls return at once. MakeUniqueFolder names the root and
 * also serves folders made inside it.
 */
#include "common/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace KvTest {

namespace {

// Empty until Init has run, which is how Init knows its work is still to do.
std::string g_root;

void RemoveRoot() {
    // Setting KV_KEEP_TEST_TMP to any value, even an empty one, keeps the folder.
    if (!g_root.empty() && !std::getenv("KV_KEEP_TEST_TMP")) {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    }
}

// Creates missing parents too, but only the last folder is limited to its owner. Returns the path
// so that calls can be nested.
std::string MakePrivate(const std::string& path) {
    namespace fs = std::filesystem;
    fs::create_directories(path);
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    return path;
}

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

void TestEnv::Init() {
    if (!g_root.empty()) {
        return;
    }
    // MakeUniqueFolder creates just the last level, so the parent has to exist first.
    std::filesystem::create_directories(KV_TEST_ROOT);
    g_root = MakeUniqueFolder(std::string(KV_TEST_ROOT) + "/run-");
    if (g_root.empty()) {
        std::abort();
    }
#ifdef _WIN32
    SetVariable("TMP", MakePrivate(g_root + "/tmp"));
    SetVariable("TEMP", MakePrivate(g_root + "/tmp"));
#else
    SetVariable("HOME", MakePrivate(g_root + "/home"));
    SetVariable("TMPDIR", MakePrivate(g_root + "/tmp"));
    SetVariable("XDG_CONFIG_HOME", MakePrivate(g_root + "/home/.config"));
    SetVariable("XDG_DATA_HOME", MakePrivate(g_root + "/home/.local/share"));
    SetVariable("XDG_CACHE_HOME", MakePrivate(g_root + "/home/.cache"));
    SetVariable("XDG_RUNTIME_DIR", MakePrivate(g_root + "/runtime"));
#endif
    std::atexit(RemoveRoot);
}

// Returns "" after 100 failed tries, whether the names were taken or the parent is missing.
std::string TestEnv::MakeUniqueFolder(const std::string& prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        for (int i = 0; i < 6; ++i) {
            // sizeof counts the terminating null, so the 1 taken off leaves the 36 letters and
            // digits.
            path += kLetters[random() % (sizeof kLetters - 1)];
        }
        std::error_code ec;
        // False when the folder was there already: another process's, never shared.
        if (std::filesystem::create_directory(path, ec)) {
            MakePrivate(path);
            return path;
        }
    }
    return std::string();
}

const std::string& TestEnv::Root() {
    return g_root;
}

std::string TestEnv::ScreenshotDir() {
    const std::string dir = std::string(KV_BIN_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace KvTest
