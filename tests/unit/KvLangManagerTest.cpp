/*
 * Checks how the language manager turns a comma-separated table into texts for the language index
 * a callback supplies, and how it treats lang.txt in the temporary folder. Manager pairs it with
 * an index the test can change; a new index takes effect only on Reload, so tests set it first and
 * reload after. The closing tests cover the process-wide manager, which follows ConfigManager, and
 * the right-to-left check on language codes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/KvLangManager.h"
#include "common/TempFolder.h"
#include "filemanager/ConfigManager.h"
#include "platform/Platform.h"

using namespace KvDownloader;
using KvTest::TempFolder;

namespace {

// A manager over table bytes whose language index the test moves between reloads.
struct Manager {
    explicit Manager(int start, std::string table = KvLangManager::EmbeddedTable())
        : index(start), lang([this] { return index; }, std::move(table)) {}
    // Declared before lang because members are initialised in this order, and lang's constructor
    // may already call the lambda that reads it.
    int index;
    KvLangManager lang;
};

std::string LangFile() {
    return Platform::TempDir() + "/lang.txt";
}

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

}  // namespace

// Index 0 gives back the key, even with its modify_ prefix. A key has to match exactly, so one
// trailing blank is enough to miss.
TEST(KvLangManager, LooksUpTheEmbeddedTableByLanguageIndex) {
    const struct {
        int index;
        const char* key;
        const char* expected;
    } cases[] = {
        {2, "Print", "印刷"},
        {13, "Print", "طباعة"},
        {4, "Print", "Drucken"},
        {0, "Print", "Print"},
        {0, "modify_You're about to cancel the installation.",
         "modify_You're about to cancel the installation."},
        {10, "Install", "安裝"},
        {12, "Save", "Salvar"},
        {8, "Save", "Guardar"},
        {5, "You’re about to cancel the installation.",
         "Vous êtes sur le point d’annuler l’installation."},
        // Not keys: a typo, another case, a changed wording come back unchanged.
        {2, "Prnt", "Prnt"},
        {2, "print", "print"},
        {3, "Print ", "Print "},
        {7, "", ""},
    };
    for (const auto& c : cases) {
        Manager m(c.index);
        EXPECT_EQ(c.expected, Utf8(m.lang.GetText(wxString::FromUTF8(c.key))))
            << "index " << c.index << " key " << c.key;
    }
}

// Field 0 is the key and field n the text for index n. In K,a,,c, index 2 finds an empty field and
// returns it, while index 4 lies past the last field and returns the key. Of two rows with the
// same key the later one wins.
TEST(KvLangManager, SplitsLinesAtEveryCommaWithoutQuoting) {
    // The length is given because a plain C string would end at the first zero byte: a 2-byte mark
    // plus 8 characters of 2 bytes make 18.
    const std::string utf16le("\xFF\xFEK\0,\0u\0t\0f\0,\0\r\0\n\0", 18);
    const struct {
        std::string table;
        int index;
        const char* key;
        const char* expected;
    } cases[] = {
        {"K,a,,c,\r\n", 1, "K", "a"},
        {"K,a,,c,\r\n", 2, "K", ""},  // an empty field is a translation
        {"K,a,,c,\r\n", 3, "K", "c"},
        {"K,a,,c,\r\n", 4, "K", "K"},  // the final comma adds no field
        {"K,a,b\r\n", 2, "K", "b"},    // nor does a missing one take one away
        {"K,a,\r\nK,b,\r\n", 1, "K", "b"},
        {"K,a,\r\n", -1, "K", "K"},
        {"K,a,\n", 1, "K", "a"},
        {"\xEF\xBB\xBFK,bom,\r\n", 1, "K", "bom"},
        {utf16le, 1, "K", "utf"},
        {"\"Q\" said,x,y,\r\n", 1, "\"Q\" said", "x"},
        {"A, b,c,\r\n", 1, "A", " b"},  // a comma inside an English text shifts the row
    };
    for (const auto& c : cases) {
        Manager m(c.index, c.table);
        EXPECT_EQ(c.expected, Utf8(m.lang.GetText(c.key)))
            << "table " << c.table << " index " << c.index;
    }
}

// The row for Later has an empty field 13, closed by the final comma, so index 13 exists and
// yields an empty text, not the key.
TEST(KvLangManager, EmptyArabicFieldGivesAnEmptyText) {
    const std::string table =
        "Print,In,印刷,인쇄,Drucken,Imprimer,Imprimir,Stampa,Imprimir,Imprimir,列印,Drukuj,"
        "Imprimir,"
        "طباعة,\r\n"
        "Later,Sau,後で,나중에,Später,Plus tard,Luego,Dopo,Depois,Luego,稍後,Później,Depois,,\r\n";
    Manager m(13, table);
    EXPECT_EQ("طباعة", Utf8(m.lang.GetText("Print")));
    EXPECT_EQ("", Utf8(m.lang.GetText("Later")));
}

// Reload overwrites only entries whose line has a field for the new index. Short stops at field 2,
// so at index 13 it keeps the text of the load before; field 0 is the key itself, which brings
// both back to English.
TEST(KvLangManager, ReloadKeepsEarlierTextsForShortLines) {
    const std::string table = "Print,In,印刷,,,,,,,,,,,طباعة,\r\nShort,Ngắn,短い,\r\n";
    Manager m(2, table);
    EXPECT_EQ("印刷", Utf8(m.lang.GetText("Print")));
    EXPECT_EQ("短い", Utf8(m.lang.GetText("Short")));

    m.index = 13;
    m.lang.Reload();
    EXPECT_EQ("طباعة", Utf8(m.lang.GetText("Print")));
    EXPECT_EQ("短い", Utf8(m.lang.GetText("Short")));

    m.index = 0;
    m.lang.Reload();
    EXPECT_EQ("Print", Utf8(m.lang.GetText("Print")));
    EXPECT_EQ("Short", Utf8(m.lang.GetText("Short")));
}

// The planted row would give "planted" at index 2, so the Japanese text shows that the embedded
// table was used, on creation and on Reload alike.
TEST(KvLangManager, ReplacesAPlantedTableFileAndRemovesIt) {
    ASSERT_FALSE(Platform::TempDir().empty());
    TempFolder::WriteFile(LangFile(), "Print,planted,planted,\r\n");
    Manager m(2);
    EXPECT_EQ("印刷", Utf8(m.lang.GetText("Print")));
    EXPECT_FALSE(TempFolder::Exists(LangFile()));

    TempFolder::WriteFile(LangFile(), "Print,again,again,\r\n");
    m.index = 13;
    m.lang.Reload();
    EXPECT_EQ("طباعة", Utf8(m.lang.GetText("Print")));
    EXPECT_FALSE(TempFolder::Exists(LangFile()));
}

TEST(KvLangManager, UnwritableTableFileStillTranslates) {
    // A folder in the file's place cannot be created as a file, nor is it deleted.
    ASSERT_EQ(0, mkdir(LangFile().c_str(), 0700));
    Manager m(2);
    EXPECT_EQ("印刷", Utf8(m.lang.GetText("Print")));
    EXPECT_TRUE(TempFolder::Exists(LangFile()));
    // The manager leaves the folder in place, so the test removes it; otherwise it would still
    // occupy the name for later tests.
    rmdir(LangFile().c_str());
}

TEST(KvLangManager, NeverWritesThroughASymlink) {
    TempFolder other;
    const std::string victim = other / "victim.txt";
    TempFolder::WriteFile(victim, "keep");
    ASSERT_EQ(0, symlink(victim.c_str(), LangFile().c_str()));
    Manager m(2);
    EXPECT_EQ("keep", TempFolder::ReadFile(victim));
    EXPECT_EQ("印刷", Utf8(m.lang.GetText("Print")));
    unlink(LangFile().c_str());
}

TEST(KvLangManager, LogsTheTemporaryFolderOnCreation) {
    Manager m(0);
    const std::string log = TempFolder::ReadFile(Platform::TempDir() + "/PilvoInstaller_log.txt");
    EXPECT_NE(std::string::npos, log.find("[DEBUG] user temp dir:" + Platform::TempDir() + "\n"))
        << log;
}

// GetInstance hands out one manager for the whole process, so the stored index is remembered first
// and put back at the end.
TEST(KvLangManager, TheProcessManagerFollowsTheStoresLanguage) {
    ConfigManager* config = ConfigManager::GetInstance();
    const int before = config->GetLanguageIndex();
    config->SetLanguageIndex(2);
    EXPECT_EQ("印刷", Utf8(KvLangManager::GetInstance()->GetText("Print")));

    // A new choice shows only after a reload.
    config->SetLanguageIndex(13);
    EXPECT_EQ("印刷", Utf8(KvLangManager::GetInstance()->GetText("Print")));
    KvLangManager::GetInstance()->Reload();
    EXPECT_EQ("طباعة", Utf8(KvLangManager::GetInstance()->GetText("Print")));
    config->SetLanguageIndex(before);
}

// The code must be ar alone or ar followed by - or _, in lower case: ar-SA passes, arz and AR do
// not.
TEST(IsArabicLanguage, OnlyArabicCodesAreRightToLeft) {
    const struct {
        const char* code;
        bool rtl;
    } cases[] = {
        {"ar", true},   {"ar-SA", true},    {"ar_EG", true},  {"ar-", true}, {"arn", false},
        {"arz", false}, {"AR", false},      {"Ar-SA", false}, {"en", false}, {"", false},
        {"a", false},   {"zh-Hant", false}, {"ar ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rtl, IsArabicLanguage(c.code)) << '"' << c.code << '"';
    }
}
