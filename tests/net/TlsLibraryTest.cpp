#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

// The path of every shared object in the process.
std::vector<std::string> LoadedObjects() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &paths);
    return paths;
}

// The loaded object whose file name starts with prefix ("libssl.so."), or "".
std::string Loaded(const std::string& prefix) {
    for (const std::string& path : LoadedObjects()) {
        if (path.compare(path.rfind('/') + 1, prefix.size(), prefix) == 0) {
            return path;
        }
    }
    return {};
}

}  // namespace

// HTTPS goes through the system's shared OpenSSL, so the system's security updates reach the
// program without a rebuild.
TEST(TlsLibraryTest, OpenSslIsTheSystemsSharedLibrary) {
    for (const char* name : {"libssl.so.", "libcrypto.so."}) {
        const std::string path = Loaded(name);
        EXPECT_FALSE(path.empty()) << name << " is not loaded; linked in statically?";
        EXPECT_TRUE(path.rfind("/lib/", 0) == 0 || path.rfind("/usr/lib/", 0) == 0) << path;
    }
}
