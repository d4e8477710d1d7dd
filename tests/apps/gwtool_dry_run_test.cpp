// gwtool test ... article: a dry run over the demo site works the article out, prints the publish
// parameters, and leaves the target, the program folder and the database as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/demo_folder.h"

namespace {

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::set<std::string> FolderFiles(const std::filesystem::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.insert(entry.path().string());
    return files;
}

TEST(GwtoolDryRun, PrintsWhatWouldBeSentAndChangesNothing) {
    gwtest::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Prepare());
    const std::string db_before = FileBytes(demo.Db());
    const auto files_before = FolderFiles(demo.demo);

    const auto r = gwtest::RunProgram(
        "gwtool", {"test", "plan:1", "article", "--url", demo.base + "news/2026/1203.html", "--folder", demo.demo.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(">>文章网址：\n" + demo.base + "news/2026/1203.html\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(">>发布参数（未发送）：\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(">>错误"), std::string::npos) << r.out;

    EXPECT_EQ(demo.Posts(), 0);
    EXPECT_EQ(FileBytes(demo.Db()), db_before);
    EXPECT_EQ(FolderFiles(demo.demo), files_before);

    // Without a plan there is nothing to publish by.
    const auto no_plan = gwtest::RunProgram(
        "gwtool", {"test", "plan:99", "article", "--url", demo.base + "news/2026/1203.html", "--folder", demo.demo.string()});
    EXPECT_EQ(no_plan.exit_code, 3);
    EXPECT_NE(no_plan.out.find(">>错误："), std::string::npos);
}

}  // namespace
