// The picture module is loaded from beside the program (or lib/gleanwright) at the first picture.
// A program copied without it still works the article: the mark is left out with the reason in
// the work log, and the article is published.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_folder.h"
#include "support/run_program.h"

namespace {

using gwtest::RunProgram;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class PictureModule : public ::testing::Test, protected gwtest::DemoFolder {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Prepare());
        ASSERT_EQ(RunProgram("gleanwrightd", {"--folder", demo.string(), "--collect-list", "1"}).exit_code, 0);
    }
};

TEST_F(PictureModule, AProgramWithoutItLogsWhyAndPublishesThePicturesUnmarked) {
    const std::filesystem::path lone = folder.path() / "lone" / "bin";
    std::filesystem::create_directories(lone);
    std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gleanwrightd", lone / "gleanwrightd");
    std::filesystem::permissions(lone / "gleanwrightd", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);

    const auto r = RunProgram((lone / "gleanwrightd").string(), {"--folder", demo.string(), "--process-article"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string reason = "[info] 警告：水印处理失败：找不到图片处理模块 " + (lone / "gw_pictures.so").string() +
                               " 或 " + (folder.path() / "lone" / "lib" / "gleanwright" / "gw_pictures.so").string();
    // Each of the article's two pictures is saved, and each says why it has no mark.
    EXPECT_EQ(Count(r.out, "[info] 状态：文件保存为:"), 2) << r.out;
    EXPECT_EQ(Count(r.out, reason), 2) << r.out;
    EXPECT_NE(r.out.find("[info] 状态：文章发布完成"), std::string::npos) << r.out;
    EXPECT_EQ(Posts(), 1);
}

}  // namespace
