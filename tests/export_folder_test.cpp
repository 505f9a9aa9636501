// The export folder of corvanta-headless --export: the magazine's files land only under
// plain relative names inside the staging folder, each once, and the folder takes DIR's
// place whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/export_folder.h"
#include "platform/headless/export_folder_archive.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ExportFolder, TakesPlainNamesOnceAndIsPutInPlaceWhole) {
    TempDirectory disk;
    HeadlessReset();
    std::string error;
    ASSERT_TRUE(BeginExportFolder((disk.path / "site").string(), error)) << error;
    const fs::path staging = ExportStagingFolder();
    EXPECT_EQ(staging.parent_path(), disk.path);
    EXPECT_EQ(HeadlessRun([] { pc::ExportFile("pages/a.html", "A"); }), std::nullopt);

    // Names that would leave the folder, hide a file, or write one twice: error 101.
    for (const char* bad : {"../escape.txt", "/tmp/corvanta-absolute.txt", ".hidden", "pages/../../up.txt",
                            "pages//b.html", "a name.txt", "pages/a.html", ""}) {
        EXPECT_EQ(HeadlessRun([&] { pc::ExportFile(bad, "x"); }), pc::kDiskWriteError) << bad;
        EXPECT_FALSE(ExportFailure().empty()) << bad;
    }
    EXPECT_FALSE(fs::exists(disk.path / "escape.txt"));
    EXPECT_FALSE(fs::exists(disk.path / "up.txt"));
    EXPECT_FALSE(fs::exists("/tmp/corvanta-absolute.txt"));
    EXPECT_EQ(Contents(staging / "pages/a.html"), "A");
    EXPECT_FALSE(fs::exists(disk.path / "site"));  // nothing there until the commit

    ASSERT_TRUE(CommitExportFolder(error)) << error;
    EXPECT_EQ(Contents(disk.path / "site/pages/a.html"), "A");
    EXPECT_TRUE(fs::exists(disk.path / "site/.corvanta-export"));
    EXPECT_FALSE(fs::exists(staging));

    // A second export replaces the first whole: nothing of the first stays.
    ASSERT_TRUE(BeginExportFolder((disk.path / "site").string(), error)) << error;
    EXPECT_EQ(HeadlessRun([] { pc::ExportFile("b.html", "B"); }), std::nullopt);
    ASSERT_TRUE(CommitExportFolder(error)) << error;
    EXPECT_EQ(Contents(disk.path / "site/b.html"), "B");
    EXPECT_FALSE(fs::exists(disk.path / "site/pages"));
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.path), fs::directory_iterator()), 1);
}

// The address --site-url gives the sitemap: a web address that needs no escaping.
TEST(ExportFolder, SiteUrlIsAPlainWebAddress) {
    for (const char* good : {"https://example.org", "http://example.org/corvanta/", "https://a.b:8080/x/y_z-1.2/"})
        EXPECT_TRUE(SiteUrlUsable(good)) << good;
    for (const char* bad :
         {"", "example.org", "ftp://example.org/", "file:///srv/www", "https://", "https:///x",
          "https://example.org/a b", "https://example.org/?q=1", "https://example.org/#top", "https://example.org/\"x",
          "https://example.org/<x>", "https://example.org/a&b", "https://example.org/\xC3\xA9"})
        EXPECT_FALSE(SiteUrlUsable(bad)) << bad;
    EXPECT_EQ(SitemapXml("https://example.org/x", {"index.html", "reviews/Bog_Frog.html"}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
              "<url><loc>https://example.org/x/index.html</loc></url>\n"
              "<url><loc>https://example.org/x/reviews/Bog_Frog.html</loc></url>\n</urlset>\n");
}

}  // namespace
