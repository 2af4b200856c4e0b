/*
 * Remembers the log's length at construction and rereads the whole file on each call, returning
 * what lies beyond that offset. Messages and Count both build on Text.
 */
#include "common/LogWatch.h"

#include <sstream>

#include "base/KvLogger.h"
#include "common/TempFolder.h"

namespace KvTest {

namespace {

std::string WholeLog() {
    return TempFolder::ReadFile(KvDownloader::KvLogger::GetLogPath().utf8_string());
}

}  // namespace

LogWatch::LogWatch() : m_start(WholeLog().size()) {}

std::string LogWatch::Text() const {
    const std::string all = WholeLog();
    // A log now shorter than the mark gives "" here; substr would throw.
    return m_start < all.size() ? all.substr(m_start) : std::string();
}

std::string LogWatch::Messages() const {
    std::istringstream in(Text());
    std::string messages;
    for (std::string line; std::getline(in, line);) {
        const auto dash = line.find(" - ");
        messages += (dash == std::string::npos ? line : line.substr(dash + 3)) + "\n";
    }
    return messages;
}

// Overlapping matches count: "aa" occurs twice in "aaa".
int LogWatch::Count(const std::string& needle) const {
    const std::string text = Text();
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace KvTest
