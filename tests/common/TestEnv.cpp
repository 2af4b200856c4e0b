#include "common/TestEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace KvTest {

namespace {

std::string g_root;

void RemoveRoot() {
    if (!g_root.empty() && !std::getenv("KV_KEEP_TEST_TMP")) {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    }
}

std::string MakePrivate(const std::string& path) {
    std::filesystem::create_directories(path);
    chmod(path.c_str(), 0700);
    return path;
}

}  // namespace

void TestEnv::Init() {
    if (!g_root.empty()) {
        return;
    }
    std::filesystem::create_directories(KV_TEST_ROOT);
    std::string tmpl = std::string(KV_TEST_ROOT) + "/run-XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
        std::abort();
    }
    g_root = tmpl;
    setenv("HOME", MakePrivate(g_root + "/home").c_str(), 1);
    setenv("TMPDIR", MakePrivate(g_root + "/tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", MakePrivate(g_root + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", MakePrivate(g_root + "/home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", MakePrivate(g_root + "/home/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", MakePrivate(g_root + "/runtime").c_str(), 1);
    std::atexit(RemoveRoot);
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
