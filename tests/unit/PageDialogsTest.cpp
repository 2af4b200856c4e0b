/*
 * Checks that the quit title reads as a plain sentence at index 0 and translated at index 2.
 */
#include <gtest/gtest.h>

#include "base/KvLangManager.h"
#include "filemanager/ConfigManager.h"
#include "ui/PageDialogs.h"

using namespace KvDownloader;

TEST(PageDialogs, QuitTitleNeverShowsTheKeyPrefix) {
    const struct {
        int language;
        wxString title;
    } table[] = {
        {0, "You're about to cancel the installation."},
        {2, wxString::FromUTF8("インストールをキャンセルしようとしています。")},
    };
    for (const auto& row : table) {
        ConfigManager::GetInstance()->SetLanguageIndex(row.language);
        // The shared manager keeps the texts it has loaded, so the stored index alone would not
        // change the title.
        KvLangManager::GetInstance()->Reload();
        EXPECT_EQ(row.title, PageDialogs::QuitTitle()) << row.language;
    }
}
