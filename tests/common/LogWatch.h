#pragma once

#include <string>

namespace KvTest {

// What this process wrote to the installer's log from the moment the watch was made on.
class LogWatch {
public:
    LogWatch();
    std::string Text() const;
    // The messages (the part after " - ") of the new lines, one per line.
    std::string Messages() const;
    // How often needle occurs in the new text.
    int Count(const std::string& needle) const;

private:
    std::string::size_type m_start;
};

}  // namespace KvTest
