// The replies pane as a page: nothing of the replies can become markup or load anything.
#include "ui/result_page.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace gw::ui {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ResultPage, RepliesStayText) {
    const std::string page = ResultPageHtml(">>发布返回代码：\n<script>alert(1)</script> & <img src=x>\n"
                                            "--------------------------\n>>采集文章标题：标题");
    EXPECT_TRUE(Has(page, "content=\"default-src 'none'; style-src 'unsafe-inline'\""));
    EXPECT_FALSE(Has(page, "<script>"));
    EXPECT_FALSE(Has(page, "<img"));
    EXPECT_TRUE(Has(page, "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;img src=x&gt;"));
    EXPECT_TRUE(Has(page, "<h4 style=\"color:#008000;margin:4px 0\">&gt;&gt;发布返回代码：</h4>"));
    EXPECT_TRUE(Has(page, "<h4 style=\"color:#008000;margin:4px 0\">&gt;&gt;采集文章标题：</h4>标题"));
    EXPECT_TRUE(Has(page, "<hr style="));
    EXPECT_FALSE(Has(page, "--------------------------"));
}

TEST(ResultPage, WrittenAsUtf8IntoTheFolder) {
    gwtest::TempFolder folder;
    ASSERT_TRUE(WriteResultPage(folder.path(), "返回"));
    EXPECT_EQ(gwtest::ReadFile(folder.path() / kResultPageName), ResultPageHtml("返回"));
}

}  // namespace
}  // namespace gw::ui
