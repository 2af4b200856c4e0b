#include "base/KvLangManager.h"

#include <wx/arrstr.h>
#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filefn.h>

#include <vector>

#include "KvResources.h"
#include "base/KvLogger.h"
#include "platform/Platform.h"

namespace KvDownloader {

namespace {

// No quoting exists in the table: every comma separates, and the empty field after a line's
// final comma is not a field.
std::vector<wxString> SplitFields(const wxString& line) {
    std::vector<wxString> fields;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != wxString::npos; start = comma + 1) {
        fields.push_back(line.substr(start, comma - start));
    }
    if (fields.empty() || start < line.length()) {
        fields.push_back(line.substr(start));
    }
    return fields;
}

struct Sources {
    KvLangManager::LanguageIndexSource languageIndex;
    KvLangManager::TempDirSource tempDir;
};

Sources& TheSources() {
    static Sources sources;
    return sources;
}

}  // namespace

KvLangManager* KvLangManager::GetInstance() {
    // Never destroyed: pages may still ask for texts while the process winds down.
    static KvLangManager* const instance = new KvLangManager(
        [] { return TheSources().languageIndex ? TheSources().languageIndex() : 0; },
        EmbeddedTable());
    return instance;
}

void KvLangManager::SetSources(LanguageIndexSource languageIndex, TempDirSource tempDir) {
    TheSources() = {std::move(languageIndex), std::move(tempDir)};
}

KvLangManager::KvLangManager(LanguageIndexSource languageIndex, std::string table)
    : m_languageIndex(std::move(languageIndex)), m_table(std::move(table)) {
    const wxString dir = Load();
    KV_LOG_DEBUG("user temp dir:%s", dir);
}

KvLangManager::~KvLangManager() = default;

std::string KvLangManager::EmbeddedTable() {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!FindResource("lang/lang.txt", &data, &size)) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

wxString KvLangManager::GetText(const wxString& key) const {
    const auto it = m_mapText.find(key);
    return it == m_mapText.end() ? key : it->second;
}

void KvLangManager::Reload() {
    Load();
}

wxString KvLangManager::Load() {
    const wxString dir = TheSources().tempDir ? TheSources().tempDir() : wxString();
    std::string table;
    // Without a copy that was written and read back whole (a full disk, a folder in its
    // place), the table is used as it is: never English buttons beside translated text.
    if (dir.empty() || !PassThroughFile(dir + "/lang.txt", &table)) {
        table = m_table;
    }
    // The encoding comes from a byte-order mark, as a text file reader takes it; else UTF-8.
    const wxString text(table.data(), wxConvAuto(), table.size());
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        if (!line.empty()) {
            ApplyLine(line.EndsWith("\r") ? line.substr(0, line.length() - 1) : line);
        }
    }
    return dir;
}

bool KvLangManager::PassThroughFile(const wxString& path, std::string* table) const {
    const int fd = Platform::CreateTruncate(path.utf8_string());
    if (fd < 0) {
        return false;
    }
    wxFile file(fd);
    const bool written = file.Write(m_table.data(), m_table.size()) == m_table.size();
    file.Close();
    // A partly written copy would be read as a shorter table, so only a whole one is read.
    const bool read = written && Platform::ReadSmallFile(path.utf8_string(), m_table.size(), table);
    wxRemoveFile(path);
    return read;
}

void KvLangManager::ApplyLine(const wxString& line) {
    const int index = m_languageIndex ? m_languageIndex() : 0;
    const std::vector<wxString> fields = SplitFields(line);
    if (index < 0 || static_cast<size_t>(index) >= fields.size()) {
        return;
    }
    m_mapText[fields[0]] = fields[index];
}

wxString Tr(const wxString& key) {
    return KvLangManager::GetInstance()->GetText(key);
}

bool IsArabicLanguage(const wxString& code) {
    return code == "ar" || code.StartsWith("ar-") || code.StartsWith("ar_");
}

}  // namespace KvDownloader
