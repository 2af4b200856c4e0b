#pragma once

#include <wx/arrstr.h>
#include <wx/print.h>

#include <functional>

namespace KvDownloader {

// Prints the English agreement of the configuration store, whatever the interface language,
// wrapped to the page's width and continued over as many pages as it needs.
class KvPrintout : public wxPrintout {
public:
    explicit KvPrintout(const wxString& title);

    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    int GetPageCount() const;
    // The lines page (from 1) prints.
    wxArrayString GetPageLines(int page) const;

    // Breaks text into lines no wider than width: at the last blank that fits, or between
    // characters for a word wider than the line. Line feeds are kept as line ends and
    // carriage returns dropped.
    static wxArrayString WrapLines(const wxString& text, int width,
                                   const std::function<int(const wxString&)>& measure);

    // Where the text starts on the page, in screen-sized units.
    static constexpr int kLeft = 20;
    static constexpr int kTop = 50;

private:
    // One logical unit is one screen pixel, so the print looks as large as the screen text.
    void PrepareDC(wxDC& dc);

    wxArrayString m_lines;
    int m_iLinesPerPage = 1;
    int m_iLineHeight = 1;
};

}  // namespace KvDownloader
