/*
 * Checks, on real files in a temporary folder, the MD5 digest of a file and the record that ties a
 * save path to its address and to a validator taken from the response headers. Responses are built
 * from literal headers, so no network is needed. The validator test saves, loads and then removes
 * one record, and each step relies on what the step before left on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TempFolder.h"
#include "common/TestData.h"
#include "download/FileChecksum.h"
#include "download/ResumeValidator.h"
#include "net/WebResponseData.h"

using namespace KvDownloader;
using KvTest::TempFolder;

namespace {

TEST(FileChecksumTest, DigestsWholeFilesAcrossReadBlocks) {
    TempFolder folder;
    // Past several read blocks, with a partial last one.
    // The digest was taken once with md5sum; the same bytes are made on every system.
    const std::string big = KvTest::RandomBytes(3 * 1024 * 1024 + 1, 51);
    struct Case {
        std::string bytes;
        std::string digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {big, "b88252b0695461895745439b806633fd"},
    };
    for (const Case& c : cases) {
        const std::string path = folder / "file";
        TempFolder::WriteFile(path, c.bytes);
        wxString digest;
        // No file has the size -1, so the empty case proves that a length of 0 was really written.
        wxFileOffset length = -1;
        ASSERT_TRUE(FileChecksum::Md5Hex(path, &digest, &length));
        EXPECT_EQ(digest.utf8_string(), c.digest);
        EXPECT_EQ(length, static_cast<wxFileOffset>(c.bytes.size()));
    }
    wxString digest;
    wxFileOffset length = -1;
    EXPECT_FALSE(FileChecksum::Md5Hex(folder / "missing", &digest, &length));
}

WebResponse ResponseWith(std::vector<std::pair<std::string, std::string>> headers) {
    auto data = std::make_shared<WebResponseData>();
    data->status = 200;
    data->headers = std::move(headers);
    return WebResponse(data);
}

TEST(ResumeValidatorTest, KeepsTheAddressAndAStrongTagOrElseTheDateForItsFileOnly) {
    const std::string date = "Tue, 02 Jan 2024 10:00:00 GMT";
    const wxString url = "https://h/p/PilvoSetup.exe";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string kept;
    };
    const Case cases[] = {
        {"strong tag", {{"ETag", "\"65f-1a\""}, {"Last-Modified", date}}, "\"65f-1a\""},
        {"weak tag", {{"ETag", "W/\"65f-1a\""}, {"Last-Modified", date}}, date},
        {"neither", {{"Content-Length", "5"}}, ""},
    };
    TempFolder folder;
    const wxString savePath = folder / "package.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older tag is stored first, so every case must replace it. With neither header the
        // validator has to come back empty, not as the old tag.
        ResumeValidator::Save(savePath, url, ResponseWith({{"ETag", "\"older\""}}));
        ResumeValidator::Save(savePath, url, ResponseWith(c.headers));
        wxString validator = "unset";
        EXPECT_TRUE(ResumeValidator::Load(savePath, url, &validator));
        EXPECT_EQ(validator.utf8_string(), c.kept);
        // The record counts only for the exact address, query included, and only for its own save
        // path.
        EXPECT_FALSE(ResumeValidator::Load(savePath, url + "?v=2", &validator));
        EXPECT_FALSE(ResumeValidator::Load(folder / "other.exe", url, &validator));
    }
    ResumeValidator::Remove(savePath);
    wxString validator;
    EXPECT_FALSE(ResumeValidator::Load(savePath, url, &validator));
    EXPECT_FALSE(TempFolder::Exists(ResumeValidator::PathFor(savePath).utf8_string()));

    // A package name as long as names get still has room for its record.
    const wxString longest = folder / std::string(255, 'p');
    ResumeValidator::Save(longest, url, ResponseWith({{"ETag", "\"1\""}}));
    EXPECT_TRUE(ResumeValidator::Load(longest, url, &validator));
    EXPECT_EQ(validator, "\"1\"");
}

}  // namespace
