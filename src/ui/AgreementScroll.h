#pragma once

namespace KvDownloader {

// The agreement page's drawn scroll bar: a line position that moves one step per wheel notch
// or click while the text itself moves by whole lines, and a thumb whose top follows that
// position. Every operation returns how many lines the text is to be scrolled (negative: up).
class AgreementScroll {
public:
    // lines: the text control's line count after wrapping; height: the bar's client height.
    AgreementScroll(int lines, int height);

    static constexpr int kLinesPerPage = 20;

    int GetLineCount() const { return m_lines; }
    // Lines / 20, rounded up.
    int GetPageCount() const;
    // The bar's height shared out over the pages.
    int GetThumbLength() const;

    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

    int GetThumbTopForPosition() const;
    int GetPositionForY(int y) const;

    // One wheel notch: rotation > 0 is upwards. The position moves by one, the text by
    // linesPerAction.
    int Wheel(int rotation, int linesPerAction);
    // A key's move by lines (negative: up), kept between the first and the last line; returns
    // how far the position moved.
    int Jump(int lines);
    // A left press at y starts a thumb drag when it falls strictly inside the thumb.
    void Press(int y);
    // A left release at y: above or below the thumb moves one line, unless it ends a drag.
    int Release(int y);
    // Pointer motion at y: follows the pointer line by line while dragging.
    int Motion(int y, bool leftDown);
    bool IsDragging() const { return m_dragging; }

private:
    int m_lines;
    int m_height;
    int m_position = 1;
    bool m_dragging = false;
};

}  // namespace KvDownloader
