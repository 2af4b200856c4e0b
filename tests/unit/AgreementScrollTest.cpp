/*
 * Pins down the arithmetic that ties a line count, the current line and the pixels of a scroll bar
 * together. The tests drive AgreementScroll with plain numbers: a position gives the thumb's top,
 * a pointer height gives a position, and wheel, press, motion and release act on that position.
 * Wheel, Motion and Release return how many lines the text has to shift, negative for up, and for
 * the wheel that differs from the change in position.
 */
#include <gtest/gtest.h>

#include "ui/AgreementScroll.h"

using namespace KvDownloader;

TEST(AgreementScroll, PagesAndThumbLengthFollowTheLineCount) {
    // A page holds 20 lines, rounded up, and the thumb is the bar divided by the pages: 45 lines
    // give 3 pages and 350 / 3 = 116. Zero lines still count as one page.
    const struct {
        int lines, pages, thumb;
    } table[] = {{45, 3, 116}, {40, 2, 175}, {41, 3, 116}, {1, 1, 350}, {0, 1, 350}};
    for (const auto& row : table) {
        AgreementScroll scroll(row.lines, 350);
        EXPECT_EQ(row.pages, scroll.GetPageCount()) << row.lines;
        EXPECT_EQ(row.thumb, scroll.GetThumbLength()) << row.lines;
    }
}

TEST(AgreementScroll, ThumbTopAndPositionConvertThroughTheLineStep) {
    AgreementScroll scroll(45, 350);  // one line is 7.78 pixels of bar
    scroll.SetPosition(1);
    EXPECT_EQ(7, scroll.GetThumbTopForPosition());
    scroll.SetPosition(45);
    EXPECT_EQ(350, scroll.GetThumbTopForPosition());
    EXPECT_EQ(1, scroll.GetPositionForY(-20));
    EXPECT_EQ(1, scroll.GetPositionForY(7));
    EXPECT_EQ(1, scroll.GetPositionForY(8));
    EXPECT_EQ(12, scroll.GetPositionForY(100));
}

TEST(AgreementScroll, WheelMovesThePositionByOneAndTheTextByTheSystemStep) {
    AgreementScroll scroll(45, 350);
    scroll.SetPosition(0);
    EXPECT_EQ(0, scroll.Wheel(120, 3));  // already at the top
    EXPECT_EQ(0, scroll.GetPosition());
    EXPECT_EQ(0, scroll.GetThumbTopForPosition());
    EXPECT_EQ(3, scroll.Wheel(-120, 3));
    EXPECT_EQ(1, scroll.GetPosition());
    EXPECT_EQ(-3, scroll.Wheel(120, 3));
    EXPECT_EQ(0, scroll.GetPosition());
    scroll.SetPosition(45);
    EXPECT_EQ(0, scroll.Wheel(-120, 3));  // already at the bottom
    EXPECT_EQ(45, scroll.GetPosition());
}

TEST(AgreementScroll, ClicksBesideTheThumbStepOneLine) {
    AgreementScroll scroll(45, 350);
    scroll.SetPosition(20);  // thumb 155..271
    ASSERT_EQ(155, scroll.GetThumbTopForPosition());
    EXPECT_EQ(-1, scroll.Release(100));
    EXPECT_EQ(19, scroll.GetPosition());
    EXPECT_EQ(1, scroll.Release(340));
    EXPECT_EQ(20, scroll.GetPosition());
    EXPECT_EQ(0, scroll.Release(200));  // on the thumb itself
    EXPECT_EQ(20, scroll.GetPosition());
}

TEST(AgreementScroll, DraggingTheThumbFollowsThePointerLineByLine) {
    AgreementScroll scroll(45, 350);
    scroll.SetPosition(1);  // thumb 7..123
    scroll.Press(7);        // on the edge: not inside
    EXPECT_FALSE(scroll.IsDragging());
    EXPECT_EQ(0, scroll.Motion(200, true));
    scroll.Press(50);
    ASSERT_TRUE(scroll.IsDragging());
    EXPECT_EQ(24, scroll.Motion(200, true));  // 200 / 7.78 = 25
    EXPECT_EQ(25, scroll.GetPosition());
    // The shift is counted from the position the last motion left, 12 - 25, not from where the
    // press began.
    EXPECT_EQ(-13, scroll.Motion(100, true));
    EXPECT_EQ(12, scroll.GetPosition());
    EXPECT_EQ(0, scroll.Release(300));  // ends the drag without a step
    EXPECT_FALSE(scroll.IsDragging());
    EXPECT_EQ(12, scroll.GetPosition());
}

TEST(AgreementScroll, MotionWithTheButtonUpEndsADrag) {
    AgreementScroll scroll(45, 350);
    scroll.Press(50);
    ASSERT_TRUE(scroll.IsDragging());
    EXPECT_EQ(0, scroll.Motion(300, false));
    EXPECT_FALSE(scroll.IsDragging());
    // No position was set here, so 1 is also where a new object starts.
    EXPECT_EQ(1, scroll.GetPosition());
}
