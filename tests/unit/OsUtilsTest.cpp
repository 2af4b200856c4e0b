/*
 * Compares the machine figures and the hardware UUID with what Linux itself reports. The expected
 * values are read from /proc, the file system and /etc/machine-id while the test runs, so nothing
 * is tied to one machine.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/LogWatch.h"
#include "utils/OsUtils.h"

using KvTest::LogWatch;

namespace {

// The first value of a "key : value" line in a /proc file.
std::string ProcValue(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            const auto colon = line.find(':');
            std::istringstream rest(line.substr(colon + 1));
            std::string value;
            // Skips the blanks after the colon but keeps the rest of the line, so MemTotal comes
            // back as "16384 kB"; stoull then stops at the blank.
            std::getline(rest >> std::ws, value);
            return value;
        }
    }
    return std::string();
}

}  // namespace

TEST(OsUtils, MachineFiguresMatchTheSystemsOwnAccount) {
    EXPECT_EQ(ProcValue("/proc/cpuinfo", "model name"), KvDownloader::GetCPUName().utf8_string());

    const std::uint64_t memTotalKiB = std::stoull(ProcValue("/proc/meminfo", "MemTotal"));
    EXPECT_EQ(memTotalKiB / 1024, KvDownloader::GetMemoryMB());

    const auto space = std::filesystem::space(std::filesystem::current_path());
    // 1048576 bytes are one MB here, and the integer division drops the remainder.
    EXPECT_EQ(space.capacity / 1048576, KvDownloader::GetDiskTotalMB());
    EXPECT_GT(KvDownloader::GetDiskTotalMB(), 0u);
}

TEST(OsUtils, SysUuidHasTheHardwareFormAndLogsItsSteps) {
    // Created before the call so that Messages() holds both of its log lines, the first and the
    // last.
    LogWatch log;
    const std::string uuid = KvDownloader::getSysUUID().utf8_string();
    if (uuid.empty()) {
        // Some containers have neither a firmware UUID nor a machine id.
        std::string machineId;
        std::getline(std::ifstream("/etc/machine-id"), machineId);
        EXPECT_NE(32u, machineId.size());
        EXPECT_EQ("[DEBUG] getSysUUID: start\n[DEBUG] getSysUUID: done, uuid=\n", log.Messages());
        return;
    }
    ASSERT_EQ(36u, uuid.size()) << uuid;
    for (size_t i = 0; i < uuid.size(); ++i) {
        // Dashes stand after 8, 4, 4 and 4 digits, with 12 digits following: 36 characters in all.
        // Letters must be upper case.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_TRUE(dash ? uuid[i] == '-' : std::isxdigit(uuid[i]) && !std::islower(uuid[i]))
            << uuid;
    }
    EXPECT_EQ(
        "[DEBUG] getSysUUID: start\n"
        "[DEBUG] getSysUUID: uuid=" +
            uuid +
            "\n"
            "[DEBUG] getSysUUID: done, uuid=" +
            uuid + "\n",
        log.Messages());
}
