/*
 * Measures translated texts in the fonts they are shown in and compares the widths with the room
 * the layout gives them. The first test checks KvTextFit::Fit alone, with a made-up measure; the
 * others build the agreement, setting and install pages once per language index and look at the
 * live controls. The checks do not stop at a failure and their messages carry the index, so one
 * run can report several languages. A page is destroyed before the next language is opened.
 */
#include <gtest/gtest.h>
#include <wx/stattext.h>

#include "base/KvLangManager.h"
#include "common/TestMain.h"
#include "download/DownloaderManager.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "ui/AgreementFrame.h"
#include "ui/InstallFrame.h"
#include "ui/InstallProgress.h"
#include "ui/KvButton.h"
#include "ui/KvStaticTextHighFont.h"
#include "ui/KvTextFit.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

// Least room between a button's edge and what it shows.
constexpr int kPadding = 6;

// Takes the font apart from the window, so a text can be measured that the window is not showing
// at the moment.
int TextWidth(const wxWindow* window, const wxString& text, const wxFont& font) {
    int width = 0;
    int height = 0;
    window->GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    return width;
}

wxString Tr(const char* key) {
    return KvLangManager::GetInstance()->GetText(key);
}

int LabelWidth(const wxWindow* window) {
    return TextWidth(window, window->GetLabel(), window->GetFont());
}

class TranslationFitTest : public PageTest {
protected:
    void TearDown() override {
        // The query is static and would otherwise outlast the test that set it.
        SettingFrame::SetDiskSpaceQuery(nullptr);
        PageTest::TearDown();
    }

    static int LanguageCount() {
        return static_cast<int>(ConfigManager::GetInstance()->GetLanguageNames().size());
    }

    static void Close(wxFrame* page) {
        // wxWidgets deletes a destroyed frame from the event loop, so events run before the next
        // page opens.
        page->Destroy();
        PumpEvents(20);
    }
};

}  // namespace

TEST_F(TranslationFitTest, FitKeepsTheDesignSizeOrTakesTheLargestThatFits) {
    // Ten pixels per point and character: "abcde" is 50 pixels wide per point.
    const KvTextFit::Measure measure = [](const wxFont& font, const wxString& text) {
        return font.GetPointSize() * static_cast<int>(text.length()) * 10;
    };
    const wxFont design(28, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    const struct {
        int maxWidth;
        int pointSize;
    } table[] = {
        {1400, 28},  // fits exactly
        {5000, 28},  // never grows
        {1399, 27}, {1000, 20},
        {1049, 20}, {100, KvTextFit::kMinPointSize},  // too long at any size: the floor
    };
    // At 1399 pixels, 28 points need 1400 and 27 need 1350, so 27 is right; at 1049, 21 points
    // need 1050, which leaves 20. At 100 only 2 points would fit, so the floor applies.
    for (const auto& row : table) {
        const wxFont fitted = KvTextFit::Fit(design, "abcde", row.maxWidth, measure);
        EXPECT_EQ(row.pointSize, fitted.GetPointSize()) << row.maxWidth;
        // Fitting may change the size only; the design's weight has to survive it.
        EXPECT_TRUE(fitted.GetWeight() == wxFONTWEIGHT_BOLD) << row.maxWidth;
    }
}

// Every page in every language: no text runs past its control or off the page.
TEST_F(TranslationFitTest, AgreementPageInEveryLanguage) {
    for (int language = 0; language < LanguageCount(); ++language) {
        AgreementFrame* page = OpenPage<AgreementFrame>(language);
        EXPECT_LE(LabelWidth(page->GetTitleText()), page->GetTitleText()->GetSize().x) << language;
        for (KvButton* button : {page->GetPrintButton(), page->GetSaveButton(),
                                 page->GetDisagreeButton(), page->GetAgreeButton()}) {
            // The padding counts on both sides: a label 80 pixels wide needs a button of at least
            // 92.
            EXPECT_LE(LabelWidth(button) + 2 * kPadding, button->GetSize().x)
                << language << " " << button->GetLabel();
        }
        Close(page);
    }
}

TEST_F(TranslationFitTest, SettingPageInEveryLanguage) {
    // A fixed answer keeps the layout checks independent of the free space on the machine that
    // runs them.
    SettingFrame::SetDiskSpaceQuery([](const wxString&, int) { return true; });
    for (int language = 0; language < LanguageCount(); ++language) {
        SettingFrame* page = OpenPage<SettingFrame>(language);
        EXPECT_LE(LabelWidth(page->GetTitleText()), 501) << language;
        EXPECT_LE(LabelWidth(page->GetLanguageLabel()), 501) << language;
        EXPECT_LE(LabelWidth(page->GetLocationLabel()), 501) << language;

        // "Install" has room for the spinner beside its label all the time.
        const wxRect install = Rect(page->GetInstallButton());
        const wxRect cancel = Rect(page->GetCancelButton());
        EXPECT_LE(LabelWidth(page->GetInstallButton()) + KvButton::kIconSize + KvButton::kIconGap +
                      2 * kPadding,
                  install.width)
            << language;
        EXPECT_LE(LabelWidth(page->GetCancelButton()) + 2 * kPadding, cancel.width) << language;
        // wxRect::GetRight() is the last pixel inside, so one is added to get the edge. With the
        // right edge pinned at 801, a longer label can only widen a button to the left: if Install
        // starts at 681, Cancel has to end at 662.
        EXPECT_EQ(801, install.GetRight() + 1) << language;
        EXPECT_EQ(install.x - 19, cancel.GetRight() + 1) << language;
        // Cancel is pushed left by the width of both buttons, so its left edge shows whether the
        // pair has grown too far.
        EXPECT_GT(cancel.x, 299) << language;
        Close(page);
    }
}

TEST_F(TranslationFitTest, InstallPageInEveryLanguage) {
    FetchPackageAddress();
    for (int language = 0; language < LanguageCount(); ++language) {
        UseLanguage(language);
        auto* page = new InstallFrame("Pilvo");
        // Only texts and fonts are measured below, so no download has to run meanwhile.
        DownloaderManager::GetInstance()->StopDownload();
        const wxFont title = page->HeadlineTitleFont();
        const wxFont subtitle = page->HeadlineSubtitleFont();
        EXPECT_LE(TextWidth(page, InstallFrame::HeadlineTitle(), title), 826 - 48) << language;
        EXPECT_LE(TextWidth(page, InstallFrame::HeadlineSubtitle(), subtitle), 826 - 48)
            << language;
        EXPECT_LE(subtitle.GetPointSize(), title.GetPointSize()) << language;

        // The caption box (text plus 12 a side) ends before the first slide dot.
        const wxFont caption(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
        // Arabic is measured from the right edge: a front dot at x 500 leaves 826 - 500 - 8 = 318
        // pixels, against 500 in the other languages.
        const int firstDot =
            language == kArabic ? 826 - page->GetDotX().front() - 8 : page->GetDotX().front();
        for (const wxString& text : page->GetCaptions()) {
            EXPECT_LT(TextWidth(page, text, caption) + 24, firstDot) << language << " " << text;
        }

        wxStaticText* status = page->GetStatusText();
        const bool rtl = language == kArabic;
        for (const wxString& stage : {Tr("Downloading") + "...", Tr("Installing")}) {
            // 100 has the most digits a percentage can reach, so it gives the longest label of a
            // stage.
            const wxString label = InstallProgress::FormatStageLabel(stage, 100, rtl);
            EXPECT_LE(TextWidth(status, label, status->GetFont()), status->GetSize().x)
                << language << " " << label;
        }
        Close(page);
    }
}
