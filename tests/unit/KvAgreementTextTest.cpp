/*
 * Checks the agreement texts embedded in the program: their bytes are well formed and decoded
 * unchanged, a bad index falls back to English, and each text quotes the buttons as the language
 * table spells them. The indexes 0 to 13 tie kNames, GetAgreementText and KvLangManager together,
 * so their order must stay the same in all three. A changed button label needs the same change in
 * that language's agreement.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "KvResources.h"
#include "base/KvAgreementText.h"
#include "base/KvLangManager.h"

using namespace KvDownloader;

namespace {

// The agreement files by language index.
const char* const kNames[] = {
    "agreement/00_en.txt",    "agreement/01_vi.txt",      "agreement/02_ja.txt",
    "agreement/03_ko.txt",    "agreement/04_de.txt",      "agreement/05_fr.txt",
    "agreement/06_es.txt",    "agreement/07_it.txt",      "agreement/08_pt.txt",
    "agreement/09_es_Es.txt", "agreement/10_zh-Hant.txt", "agreement/11_pl.txt",
    "agreement/12_pt-br.txt", "agreement/13_ar.txt",
};

bool Embedded(const char* name, std::string* bytes) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!FindResource(name, &data, &size)) {
        return false;
    }
    bytes->assign(reinterpret_cast<const char*>(data), size);
    return true;
}

bool IsNbsp(wxUniChar c) {
    return c == 0x00A0 || c == 0x202F;
}

// Whether text holds label between quotation marks of any of the languages' styles (French
// puts a no-break space inside its guillemets).
bool QuotesExactly(const wxString& text, const wxString& label) {
    // U+201C stands in both lists because it opens an English quotation and closes a German one.
    static const wxString kOpening = wxString::FromUTF8("\"\u201C\u201E\u00AB\u300C");
    static const wxString kClosing = wxString::FromUTF8("\"\u201D\u201C\u00BB\u300D");
    // Every occurrence is tried, since the label may also appear unquoted earlier in the text.
    for (size_t at = text.find(label); at != wxString::npos; at = text.find(label, at + 1)) {
        // Steps outwards over no-break spaces to reach the marks. For "Oui" inside guillemets with
        // such spaces, at is 2, before drops to 1 and after goes from 5 to 6, so characters 0 and
        // 6 are compared.
        size_t before = at;
        while (before > 0 && IsNbsp(text[before - 1])) {
            --before;
        }
        size_t after = at + label.length();
        while (after < text.length() && IsNbsp(text[after])) {
            ++after;
        }
        // The range checks come first, as a label at the very start or end of the text has no
        // neighbour to read.
        if (before > 0 && after < text.length() && kOpening.Find(text[before - 1]) != wxNOT_FOUND &&
            kClosing.Find(text[after]) != wxNOT_FOUND) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(GetAgreementText, DecodesEachLanguagesText) {
    for (int index = 0; index < 14; ++index) {
        SCOPED_TRACE(kNames[index]);
        std::string bytes;
        ASSERT_TRUE(Embedded(kNames[index], &bytes));
        ASSERT_FALSE(bytes.empty());
        // A byte order mark would decode to an extra character at the start of the text.
        EXPECT_NE("\xEF\xBB\xBF", bytes.substr(0, 3));
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r') {
                // For a CR in last place, bytes[i + 1] is the terminating zero of the string, so
                // the read is defined and the check fails as it should.
                ASSERT_EQ('\n', bytes[i + 1]) << "lone CR at " << i;
            } else if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at " << i;
            }
        }
        const wxString text = GetAgreementText(index);
        EXPECT_FALSE(text.empty()) << "not UTF-8";
        EXPECT_EQ(bytes, text.utf8_string());
    }
}

TEST(GetAgreementText, IndexesOutsideTheLanguagesGiveEnglish) {
    const wxString english = GetAgreementText(0);
    ASSERT_FALSE(english.empty());
    // 14 is the first index past the last language.
    for (int index : {-1, 14, 1000}) {
        EXPECT_EQ(english, GetAgreementText(index)) << index;
    }
}

TEST(GetAgreementText, EachLanguageQuotesItsOwnButtonsAsTheTableWritesThem) {
    const std::string table = KvLangManager::EmbeddedTable();
    for (int index = 0; index < 14; ++index) {
        SCOPED_TRACE(kNames[index]);
        KvLangManager lang([index] { return index; }, table);
        const wxString agree = lang.GetText("I Agree");
        const wxString disagree = lang.GetText("Disagree");
        const wxString text = GetAgreementText(index);
        // The opening paragraph names both buttons.
        const wxString opening = text.AfterFirst('\n').BeforeFirst('\r');
        EXPECT_TRUE(QuotesExactly(opening, agree)) << agree.utf8_string();
        EXPECT_TRUE(QuotesExactly(opening, disagree)) << disagree.utf8_string();
        // So does the privacy section, which says what is sent before either is pressed.
        const wxString rest = text.AfterFirst('\n').AfterFirst('\n');
        EXPECT_TRUE(QuotesExactly(rest, agree)) << agree.utf8_string();
        EXPECT_TRUE(QuotesExactly(rest, disagree)) << disagree.utf8_string();
    }
}
