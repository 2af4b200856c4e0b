#pragma once

#include <wx/string.h>

#include <functional>
#include <map>
#include <string>

namespace KvDownloader {

// Translates the interface's English texts into the current language, from the comma-separated
// table stored in the program (one column per language index of the configuration store).
class KvLangManager {
public:
    using LanguageIndexSource = std::function<int()>;
    using TempDirSource = std::function<wxString()>;

    // The process's manager over the embedded table.
    static KvLangManager* GetInstance();
    // Where managers take the current language and the temporary folder from. Both live in
    // layers built on this one, which hand them over at start-up, before the first
    // GetInstance(). Unset, the language is index 0 and there is no folder (so no table).
    static void SetSources(LanguageIndexSource languageIndex, TempDirSource tempDir);

    // A manager of its own over the given table bytes; the index is asked for every line.
    KvLangManager(LanguageIndexSource languageIndex, std::string table);
    virtual ~KvLangManager();

    // The translation of key, or key itself when the table has no entry for it.
    wxString GetText(const wxString& key) const;

    // Reads the table again for the language current now. Entries the new language has no
    // field for keep their earlier text.
    void Reload();

    // The table compiled into the program ("lang/lang.txt"), empty if it is missing.
    static std::string EmbeddedTable();

private:
    KvLangManager(const KvLangManager&) = delete;
    KvLangManager& operator=(const KvLangManager&) = delete;

    // Passes the table through "lang.txt" in the temporary folder and returns that folder
    // (empty when it could not be had).
    wxString Load();
    // Writes the table to path, reads it back and removes the file; false when any step
    // failed (nothing is removed when the file could not be created).
    bool PassThroughFile(const wxString& path, std::string* table) const;
    void ApplyLine(const wxString& line);

    LanguageIndexSource m_languageIndex;
    std::string m_table;
    std::map<wxString, wxString> m_mapText;
};

// The process's translation of key: what every page shows for an English text.
wxString Tr(const wxString& key);

// True for "ar" and codes beginning with "ar-" or "ar_": the languages laid out right to left.
bool IsArabicLanguage(const wxString& code);

}  // namespace KvDownloader
