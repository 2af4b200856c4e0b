/*
 * Runs the printout against a bitmap in memory, so no printer is needed. The test plays the part
 * of the print framework: it supplies the drawing context, page size and resolutions, lets the
 * printout prepare, then asks for the pages one by one.
 */
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/tokenzr.h>

#include "filemanager/ConfigManager.h"
#include "ui/KvPrintout.h"

using namespace KvDownloader;

namespace {

// Runs of blanks and line ends count as one separator, so the comparison ignores where lines were
// wrapped and sees only the words and their order.
wxArrayString Words(const wxString& text) {
    return wxStringTokenize(text, " \r\n", wxTOKEN_STRTOK);
}

}  // namespace

// The whole English agreement reaches the paper: every word, in order, on as many pages as it
// takes, no line wider than the page's text column and no page longer than the paper.
TEST(KvPrintoutPages, PrintsTheWholeAgreementWrappedToThePage) {
    const wxSize paper(600, 800);
    wxBitmap bitmap(paper);
    wxMemoryDC dc(bitmap);
    KvPrintout printout("Licensing Agreement");
    printout.SetDC(&dc);
    printout.SetPageSizePixels(paper.x, paper.y);
    printout.SetPaperRectPixels(wxRect(paper));
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(96, 96);
    // The context and all measures must be set before this call, and the page count is read only
    // after it.
    printout.OnPreparePrinting();

    const int pages = printout.GetPageCount();
    EXPECT_GT(pages, 3);
    EXPECT_TRUE(printout.HasPage(pages));
    // Pages count from 1, so the count itself is the last valid number.
    EXPECT_FALSE(printout.HasPage(pages + 1));
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(1, minPage);
    EXPECT_EQ(pages, maxPage);
    EXPECT_EQ(pages, to);

    wxString printed;
    const int lineHeight = dc.GetCharHeight();
    for (int page = 1; page <= pages; ++page) {
        const wxArrayString lines = printout.GetPageLines(page);
        ASSERT_FALSE(lines.empty()) << page;
        EXPECT_LE(KvPrintout::kTop + static_cast<int>(lines.size()) * lineHeight, paper.y) << page;
        for (const wxString& line : lines) {
            EXPECT_LE(dc.GetTextExtent(line).x, paper.x - 2 * KvPrintout::kLeft) << line;
            printed += line + "\n";
        }
        EXPECT_TRUE(printout.OnPrintPage(page));
    }
    EXPECT_EQ(Words(ConfigManager::GetInstance()->GetAgreement()), Words(printed));
}
