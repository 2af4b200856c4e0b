// The translation table as compiled into the program: its byte format, and a translation in
// every language for each text the pages look up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KvLangManager.h"

using namespace KvDownloader;

namespace {

// The part before the comma of an English text that itself contains one; Fields returns it as the
// first field of such a row.
const char kSplitKey[] = "Pilvo does not have permission to read or write to this folder";

// Every text the pages and dialogs pass to GetText, and the install page's captions.
const char* const kLookedUpKeys[] = {
    "Licensing Agreement",
    "Print",
    "Save",
    "Disagree",
    "I Agree",
    "\"Pilvo\" is currently running. Please quit or close the application before trying again.",
    "Pilvo won't be installed on your computer. Quit anyway?",
    "modify_You're about to cancel the installation.",
    "Continue",
    "Exit",
    "OK",
    "Welcome to Pilvo",
    "Select the installation language for the software",
    "Installation Location",
    "Insufficient disk space",
    "Install",
    "Cancel",
    "Disk space is insufficient. Please move the package pilvo%packname1 to another disk and then "
    "download it again.",
    "Downloading",
    "Installing",
    "Seems like the installer package got a little lost. Let's grab a new one from our official "
    "website and give it another go!",
    "Error",
    "Explore countless features on your own.",
    "Unleash your creativity with Pilvo. The possibilities are infinite.",
    "Layers and Masks",
    "AI Background Removal",
    "Portrait Retouching",
    "Filters and Effects",
    "Color Correction",
    "RAW Photo Editing",
    "Batch Processing",
    "Collage Templates",
};

// Only the pair CR LF ends a line, so a lone CR or LF stays inside its line, where the format test
// looks for it.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    // After the loop, start is just past the last CR LF. It equals the size only when the table
    // ends with one; a last line without it is reported here and not returned.
    EXPECT_EQ(bytes.size(), start) << "text after the last CR LF";
    return lines;
}

// Every field ends with a comma, the last one too: "a,b," gives two fields, while "a,b" gives one
// and a failure. There is no quoting, so a comma within a text splits it.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
        fields.push_back(line.substr(start, comma - start));
    }
    EXPECT_EQ(line.size(), start) << "no final comma: " << line;
    return fields;
}

}  // namespace

TEST(TranslationTable, HasTheFixedByteFormat) {
    const std::string table = KvLangManager::EmbeddedTable();
    ASSERT_FALSE(table.empty());
    // The table must not begin with a UTF-8 byte order mark, which would become part of the first
    // key.
    EXPECT_NE("\xEF\xBB\xBF", table.substr(0, 3));
    // FromUTF8 gives an empty string for invalid input; the table was found non-empty above, so
    // empty here can only mean bad encoding.
    EXPECT_FALSE(wxString::FromUTF8(table.data(), table.size()).empty()) << "not UTF-8";

    const std::vector<std::string> lines = SplitLines(table);
    ASSERT_EQ(57u, lines.size());
    int splitRows = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << line;
        const std::vector<std::string> fields = Fields(line);
        // Stops the test before fields[0] is read from a row without any comma.
        ASSERT_FALSE(fields.empty());
        if (fields[0] == kSplitKey) {
            // The English text's own comma shifts the row by one column.
            EXPECT_EQ(15u, fields.size()) << line;
            ++splitRows;
        } else {
            // The key and thirteen more fields; the next test goes through the language indices 1
            // to 13.
            EXPECT_EQ(14u, fields.size()) << line;
        }
        for (const std::string& field : fields) {
            EXPECT_FALSE(field.empty()) << line;
        }
    }
    // Two rows share this first field, so a search by it alone does not tell them apart.
    EXPECT_EQ(2, splitRows);
    EXPECT_EQ("Downloading", Fields(lines.front())[0]);
    // Pins the order of rows as well as their number: this key must be the 31st.
    EXPECT_EQ("modify_You're about to cancel the installation.", Fields(lines[30])[0]);
}

TEST(TranslationTable, EveryLookedUpTextIsTranslatedInEveryLanguage) {
    const std::string table = KvLangManager::EmbeddedTable();
    std::vector<std::string> keys;
    for (const std::string& line : SplitLines(table)) {
        // at(0) throws for a row without fields, where [0] would be undefined.
        keys.push_back(Fields(line).at(0));
    }
    // Checked against the table itself first, so a key that is absent is reported as such and not
    // only through what GetText returns for it.
    for (const char* key : kLookedUpKeys) {
        EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), key)) << key;
    }

    for (int index = 1; index <= 13; ++index) {
        int current = index;
        // The manager gets its language through a callback that refers to current, so current is
        // declared first and outlives it.
        KvLangManager lang([&] { return current; }, table);
        for (const char* key : kLookedUpKeys) {
            const wxString text = lang.GetText(wxString::FromUTF8(key));
            EXPECT_FALSE(text.empty()) << "index " << index << ": " << key;
            // The placeholder must survive translation unchanged, because the notice is completed
            // by replacing exactly this text with the package's name.
            if (std::string(key).find("pilvo%packname1") != std::string::npos) {
                EXPECT_TRUE(text.Contains("pilvo%packname1")) << "index " << index;
            }
        }
    }
}
