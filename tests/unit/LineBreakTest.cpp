/*
 * Checks which pairs of neighbouring characters may be parted at a line end.
 */
#include <gtest/gtest.h>

#include "ui/LineBreak.h"

using KvDownloader::CanBreakBetween;

TEST(LineBreak, BreaksBetweenIdeographsButNeverBeforeClosingOrAfterOpeningMarks) {
    const struct {
        const char* pair;
        bool breaks;
    } cases[] = {
        {"將不", true},  {"o將", true},   {"上。", false}, {"。仍", true},  {"嗎？", false},
        {"」が", true},  {"「P", false},  {"o」", false},  {"がP", true},   {"ンー", false},
        {"しょ", false}, {"ます", true},  {"す、", false}, {"（仍", false}, {"嗎!", false},
        {"ab", false},   {"한국", false}, {"بت", false},   {" 將", false},  {"將 ", false},
    };
    for (const auto& c : cases) {
        const wxString pair = wxString::FromUTF8(c.pair);
        // Both characters must be single wxString units, or pair[0] and pair[1] would not be the
        // two the case is about; the assertion stops before they are read.
        ASSERT_EQ(pair.length(), 2u) << c.pair;
        EXPECT_EQ(CanBreakBetween(pair[0], pair[1]), c.breaks) << c.pair;
    }
}
