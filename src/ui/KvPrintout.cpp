/*
 * Lays the agreement out once and then serves pages from the resulting lines. OnPreparePrinting
 * measures on the printing device and sets the lines, the line height and the lines per page; the
 * paging methods only read them, so their answers count only after it has run. Before that there
 * are no lines and the page count is 1.
 */
#include "ui/KvPrintout.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <algorithm>

#include "filemanager/ConfigManager.h"

namespace KvDownloader {

namespace {

constexpr int kFontPoints = 10;

// Splits one paragraph (no line feed inside) into lines no wider than width.
void WrapParagraph(const wxString& paragraph, int width,
                   const std::function<int(const wxString&)>& measure, wxArrayString& lines) {
    // With width 5 and characters 1 wide, "ab cdef" overflows at the e: "ab" is stored, "cd" stays
    // as the new line and grows to "cdef".
    wxString line;
    bool continued = false;  // the line carries on a paragraph that was broken
    for (wxString::const_iterator it = paragraph.begin(); it != paragraph.end(); ++it) {
        const wxUniChar c = *it;
        if (c == ' ' && !line.empty() && measure(line + c) > width) {
            lines.push_back(line);  // the blank itself becomes the break
            line.clear();
            continued = true;
            continue;
        }
        // Repeats because the rest after a break can still be too wide. It stops at an empty line,
        // so a character wider than the page gets a line to itself.
        while (!line.empty() && measure(line + c) > width) {
            // Blanks that indent the paragraph are not break points.
            const size_t indent = line.find_first_not_of(' ');
            const size_t blank = line.rfind(' ');
            if (blank != wxString::npos && indent != wxString::npos && blank > indent) {
                lines.push_back(line.Left(blank));
                line = line.Mid(blank + 1);
            } else {
                lines.push_back(line);
                line.clear();
            }
            continued = true;
        }
        // Blanks at a break are dropped, but those that open the paragraph are kept as its indent.
        if (c == ' ' && line.empty() && continued) {
            continue;
        }
        line += c;
    }
    // Stored even when empty, so an empty paragraph prints as a blank line.
    lines.push_back(line);
}

}  // namespace

KvPrintout::KvPrintout(const wxString& title) : wxPrintout(title) {}

wxArrayString KvPrintout::WrapLines(const wxString& text, int width,
                                    const std::function<int(const wxString&)>& measure) {
    wxString plain = text;
    plain.Replace("\r", "");
    wxArrayString lines;
    size_t start = 0;
    // The equal case matters: "a\n" gives "a" and an empty line, and an empty text gives one empty
    // line.
    while (start <= plain.length()) {
        size_t end = plain.find('\n', start);
        if (end == wxString::npos) {
            end = plain.length();
        }
        WrapParagraph(plain.substr(start, end - start), width, measure, lines);
        start = end + 1;
    }
    return lines;
}

// Measuring and drawing both need this mapping and font, or the wrapped lines would not match the
// page.
void KvPrintout::PrepareDC(wxDC& dc) {
    MapScreenSizeToPage();
    dc.SetFont(wxFont(kFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetTextForeground(*wxBLACK);
}

void KvPrintout::OnPreparePrinting() {
    wxDC* dc = GetDC();
    if (!dc) {
        return;
    }
    PrepareDC(*dc);
    const wxRect page = GetLogicalPageRect();
    m_iLineHeight = std::max(1, dc->GetCharHeight());
    // A page 1000 high with lines of 16 holds (1000 - 100) / 16 = 56. At least 1 keeps
    // GetPageCount from dividing by zero.
    m_iLinesPerPage = std::max(1, (page.height - 2 * kTop) / m_iLineHeight);
    const int width = std::max(1, page.width - 2 * kLeft);
    m_lines = WrapLines(ConfigManager::GetInstance()->GetAgreement(), width,
                        [dc](const wxString& s) { return dc->GetTextExtent(s).x; });
}

int KvPrintout::GetPageCount() const {
    const int lines = static_cast<int>(m_lines.size());
    // Rounds up: 113 lines at 56 a page make 3 pages.
    return std::max(1, (lines + m_iLinesPerPage - 1) / m_iLinesPerPage);
}

wxArrayString KvPrintout::GetPageLines(int page) const {
    wxArrayString lines;
    // page must be 1 or more; at 56 lines a page, page 2 starts at index 56.
    const size_t first = static_cast<size_t>(page - 1) * m_iLinesPerPage;
    for (size_t i = first; i < m_lines.size() && i < first + m_iLinesPerPage; ++i) {
        lines.push_back(m_lines[i]);
    }
    return lines;
}

bool KvPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc) {
        // Returning false would cancel the whole print job.
        return true;
    }
    PrepareDC(*dc);
    const wxArrayString lines = GetPageLines(page);
    for (size_t i = 0; i < lines.size(); ++i) {
        dc->DrawText(lines[i], kLeft, kTop + static_cast<int>(i) * m_iLineHeight);
    }
    return true;
}

bool KvPrintout::HasPage(int page) {
    return page >= 1 && page <= GetPageCount();
}

void KvPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = 1;
    *maxPage = GetPageCount();
    *pageFrom = 1;
    *pageTo = GetPageCount();
}

}  // namespace KvDownloader
