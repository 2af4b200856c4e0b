/*
 * Checks line wrapping with a fixed-width measure, so the expected breaks can be counted by hand.
 */
#include <gtest/gtest.h>

#include "ui/KvPrintout.h"

using namespace KvDownloader;

namespace {
// Ten pixels per character.
int Measure(const wxString& s) {
    return static_cast<int>(s.length()) * 10;
}
}  // namespace

// A line may fill the width exactly: "aaa bbb" is 7 characters, 70 units, and fits in 70. Leading
// blanks are kept, and a final line end adds an empty line.
TEST(KvPrintout, WrapsAtBlanksAndSplitsWordsWiderThanTheLine) {
    const struct {
        const char* text;
        int width;
        std::vector<wxString> lines;
    } table[] = {
        {"aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 110, {"aaa bbb ccc"}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {"aa abcdefghij", 40, {"aa", "abcd", "efgh", "ij"}},
        {"a\r\n\r\nb\r\n", 100, {"a", "", "b", ""}},
        {"  indented text", 100, {"  indented", "text"}},
        {"  indented text", 130, {"  indented", "text"}},
        {"", 50, {""}},
    };
    for (const auto& row : table) {
        const wxArrayString lines = KvPrintout::WrapLines(row.text, row.width, Measure);
        EXPECT_EQ(row.lines, std::vector<wxString>(lines.begin(), lines.end())) << row.text;
    }
}
