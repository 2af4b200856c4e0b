/*
 * Does the arithmetic behind a drawn scroll bar, with no window calls of its own. Wheel, Jump,
 * Release and Motion change the line position and return how far the text has to move. The thumb's
 * top is computed from that position on request, and a drag runs from Press through Motion to
 * Release.
 */
#include "ui/AgreementScroll.h"

namespace KvDownloader {

// A text control reports at least one line; a count of 0 is taken as 1 so the thumb
// arithmetic never divides by zero.
AgreementScroll::AgreementScroll(int lines, int height)
    : m_lines(lines > 0 ? lines : 1), m_height(height) {}

int AgreementScroll::GetPageCount() const {
    // Adding 19 before dividing rounds up: 41 lines give 60 / 20 = 3 pages, 40 lines give 2.
    return (m_lines + kLinesPerPage - 1) / kLinesPerPage;
}

int AgreementScroll::GetThumbLength() const {
    return m_height / GetPageCount();
}

int AgreementScroll::GetThumbTopForPosition() const {
    const double step = static_cast<double>(m_height) / m_lines;
    return static_cast<int>(step * m_position);
}

int AgreementScroll::GetPositionForY(int y) const {
    if (y <= m_height / m_lines) {
        return 1;
    }
    const double step = static_cast<double>(m_height) / m_lines;
    return static_cast<int>(y / step);
}

int AgreementScroll::Wheel(int rotation, int linesPerAction) {
    if (rotation > 0 && m_position > 0) {
        --m_position;
        return -linesPerAction;
    }
    if (rotation < 0 && m_position < m_lines) {
        ++m_position;
        return linesPerAction;
    }
    return 0;
}

int AgreementScroll::Jump(int lines) {
    int target = m_position + lines;
    target = target < 1 ? 1 : (target > m_lines ? m_lines : target);
    const int moved = target - m_position;
    m_position = target;
    return moved;
}

void AgreementScroll::Press(int y) {
    const int top = GetThumbTopForPosition();
    if (top < y && y < top + GetThumbLength()) {
        m_dragging = true;
    }
}

int AgreementScroll::Release(int y) {
    if (m_dragging) {
        // Motion has already scrolled the text during the drag, so its release must not add a
        // step.
        m_dragging = false;
        return 0;
    }
    const int top = GetThumbTopForPosition();
    if (y < top) {
        --m_position;
        return -1;
    }
    if (y > top + GetThumbLength()) {
        ++m_position;
        return 1;
    }
    return 0;
}

int AgreementScroll::Motion(int y, bool leftDown) {
    if (!leftDown) {
        m_dragging = false;
    }
    if (!m_dragging) {
        return 0;
    }
    const int target = GetPositionForY(y);
    const int lines = target - m_position;
    m_position = target;
    return lines;
}

}  // namespace KvDownloader
