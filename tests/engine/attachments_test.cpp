// The attachment stage against the local source site: pictures found in an item, saved under new
// names in a dated folder, the item rewritten, and failed pictures dropped.
#include "engine/attachments.h"

#include "engine/article_step.h"
#include "store/item_flags.h"

#include <fstream>
#include <iterator>

#include "source_site.h"
#include "support/blank_png.h"

namespace gw::engine {
namespace {

// Serves three pictures and builds an article directly, without loading it. The file types are a
// CRLF list in mixed case, the download attributes are alternatives joined by |, the name prefix
// is "p_", and the local folder lies under the temp folder.
class AttachmentsTest : public gwtest::SourceSiteTest {
protected:
    void SetUp() override {
        SourceSiteTest::SetUp();
        Serve("/pic/a.jpg", "JPEG-A", "image/jpeg");
        Serve("/pic/a.jpg.jpg", "JPEG-AA", "image/jpeg");
        Serve("/pic/b.png", "PNG-B", "image/png");
        article.id = 7;
        article.posttime = "2026-03-04 05:06:07";
        article.link = Url("/a1.html");
        article.page_urls = {Url("/list1.html"), Url("/a1.html")};
        article.cj.down = true;
        article.cj.filetype = "JPG\r\npng";
        article.cj.filedownsign = "src|data\\-src";
        article.post.URLfile = "http://target.example/files";
        article.post.ymupdir = 1;
        plan.prename = "p_";
        plan.ymdir = 3;
        plan.filepath = (folder.path() / "up").string();
    }
    // Appends a first-level item and returns a reference to it so the caller can set its flags.
    // The reference is only valid until the next push_back.
    store::DataItem& AddItem(const std::string& name, const std::string& value) {
        store::DataItem item;
        item.name = name;
        item.value = value;
        item.page_level = 1;
        article.items.push_back(item);
        return article.items.back();
    }
    // Passes the fixed now, so dated folders and the new posttime are predictable.
    bool Run() { return DownloadAttachments(Context(), article, plan, folder.path(), now); }
    // ymdir 3 with now's date gives the local folder "2026/12/09". Compare the published base,
    // which uses "202612/" from ymupdir 1.
    std::filesystem::path Saved(const std::string& name) const { return folder.path() / "up/2026/12/09" / name; }

    store::ArticleJob article;
    store::PlanRecord plan;
    // Fixes the clock used for folders and the article's new posttime.
    rules::LocalTime now{2026, 12, 9, 10, 11, 12};
    const std::string base = "http://target.example/files/202612/";
};

TEST(DatedFolder, TheFourForms) {
    const rules::LocalTime when{2026, 3, 4, 0, 0, 0};
    const std::pair<int, std::string> cases[] = {
        {0, ""}, {1, "202603/"}, {2, "202603/04/"}, {3, "2026/03/04/"}, {4, "2026/0304/"}, {9, ""}};
    // Modes 1–4 give four layouts of the date; 0 and the unknown mode 9 both give no folder.
    for (const auto& [mode, expected] : cases) EXPECT_EQ(DatedFolder(mode, when, '/'), expected) << mode;
}

TEST_F(AttachmentsTest, PicturesAreSavedRenamedAndTheLongerAddressIsReplacedFirst) {
    const std::string a = Url("/pic/a.jpg");
    // a.jpg.jpg contains a.jpg as a prefix. Replacing the longer address first keeps the shorter
    // replacement from cutting into it. The relative /pic/b.png inside the body is expected to
    // stay as it is.
    AddItem("正文", "<p><img src=\"" + a + "\"><img data-src='" + a + ".jpg' /><img src=\"/pic/b.png\"></p>")
        .has_files = true;
    AddItem("图", Url("/pic/b.png")).is_file_url = true;
    AddItem("作者", "<img src=\"" + a + "\">");  // no file option: untouched
    ASSERT_TRUE(Run());
    // Each name is the prefix, the article id 7, the day-hour-minute-second of posttime
    // "2026-03-04 05:06:07" (04050607), and a counter. That gives p_7040506071, then …2 for the
    // data-src picture, then …3 for the item address.
    EXPECT_EQ(article.items[0].value, "<p><img src=\"" + base + "p_7040506071.jpg\"><img data-src='" + base +
                                          "p_7040506072.jpg' /><img src=\"/pic/b.png\"></p>");
    EXPECT_EQ(article.items[1].value, base + "p_7040506073.png");
    EXPECT_EQ(article.items[2].value, "<img src=\"" + a + "\">");
    EXPECT_EQ(article.file_list,
              base + "p_7040506071.jpg," + base + "p_7040506072.jpg," + base + "p_7040506073.png");
    // Reading the first line of the second file returns "JPEG-AA". This shows it holds the
    // a.jpg.jpg download, not the a.jpg one.
    std::ifstream second(Saved("p_7040506072.jpg"));
    std::string bytes;
    std::getline(second, bytes);
    EXPECT_EQ(bytes, "JPEG-AA");
    EXPECT_TRUE(std::filesystem::exists(Saved("p_7040506073.png")));
    EXPECT_EQ(Hits("/pic/b.png") > 0, true);
    // After the run, posttime is replaced by now.
    EXPECT_EQ(article.posttime, "2026-12-09 10:11:12");
    EXPECT_EQ(article.local_folder, Saved("").string());
    EXPECT_TRUE(HasLine("状态：文件保存为:"));
}

// With keepfilename the server's own names are kept: a picture found by its extension keeps its
// whole name, an item address with an extension option keeps its base name with that extension.
TEST_F(AttachmentsTest, KeepFileNameKeepsTheServersNames) {
    // With the server's names kept, the counter names are not used.
    plan.keepfilename = true;
    AddItem("正文", "<img src=\"" + Url("/pic/a.jpg") + "\">").has_files = true;
    store::DataItem& picture = AddItem("图", Url("/pic/b.png"));
    picture.is_file_url = true;
    picture.extension = "gif";
    ASSERT_TRUE(Run());
    EXPECT_EQ(article.items[0].value, "<img src=\"" + base + "a.jpg\">");
    EXPECT_EQ(article.items[1].value, base + "b.gif");
    EXPECT_EQ(gwtest::ReadFile(Saved("a.jpg")), "JPEG-A");
    EXPECT_EQ(gwtest::ReadFile(Saved("b.gif")), "PNG-B");
}

// An item address is fetched when its extension is listed or it holds a line of the dynamic
// download addresses; any other address is left as it is.
TEST_F(AttachmentsTest, OnlyListedOrDynamicItemAddressesAreFetched) {
    Serve("/get.php", "FILE", "application/octet-stream");
    // Addresses holding this line count as dynamic download addresses even without a listed
    // extension.
    article.cj.filedownurl = "get.php";
    // Two addresses joined by "#-0-#". The .html one has no listed extension and does not match
    // the dynamic line, so it must not be requested.
    AddItem("图", Url("/a1.html") + "#-0-#" + Url("/get.php?id=1")).is_file_url = true;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Hits("/a1.html"), 0);
    EXPECT_GT(Hits("/get.php"), 0);
    EXPECT_TRUE(article.items[0].value.starts_with(Url("/a1.html") + "#-0-#" + base)) << article.items[0].value;
}

TEST_F(AttachmentsTest, AFailedPictureIsDroppedUnderForcedPublishing) {
    // Forced publishing keeps the article going after a lost picture. delerrfile removes the lost
    // picture's whole img tag, alt included.
    plan.forcepost = true;
    plan.delerrfile = true;
    article.key.imgmark = true;  // no mark file named: a warning, not a failure
    const std::string lost = Url("/pic/lost.jpg");
    store::DataItem& item = AddItem(
        "正文", "<p>x<img alt=\"1\" src=\"" + lost + "\" /><img src=\"" + Url("/pic/a.jpg") + "\"></p>");
    item.has_files = true;
    ASSERT_TRUE(Run());
    // The surviving picture is numbered 1, since the lost one received no saved name.
    EXPECT_EQ(article.items[0].value, "<p>x<img src=\"" + base + "p_7040506071.jpg\"></p>");
    EXPECT_TRUE(HasLine("状态：文件下载失败"));
    EXPECT_TRUE(HasLine("提示：已启用强制发布，继续处理本文"));
    EXPECT_TRUE(HasLine("警告：水印参数不全"));
}

// A picture larger than the limits is saved and published as it came, without the mark, and the
// log says which limit it passed; a download that fails says why.
TEST_F(AttachmentsTest, PicturesOverTheLimitsKeepNoMarkAndFailuresSayWhy) {
    const std::filesystem::path mark = folder.path() / "mark.png";
    // A 4×4 mark file, so the mark options are complete and only the size limit stops marking.
    gwtest::WriteBlankPng(mark, 4, 4);
    std::filesystem::create_directories(folder.path() / "pics");
    gwtest::WriteBlankPng(folder.path() / "pics/wide.png", 3000, 10);
    std::ifstream in(folder.path() / "pics/wide.png", std::ios::binary);
    const std::string wide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Serve("/pic/wide.png", wide, "image/png");
    article.key.imgmark = true;
    article.key.imgmarkfilename = mark.string();
    // Width 3000 is above this limit of 2000, so the picture is saved byte for byte without the
    // mark.
    settings.limits.picture_width = 2000;
    plan.forcepost = true;
    AddItem("正文", "<img src=\"" + Url("/pic/wide.png") + "\"><img src=\"" + Url("/pic/lost.jpg") + "\">")
        .has_files = true;
    ASSERT_TRUE(Run());
    EXPECT_TRUE(HasLine("警告：图片超过处理上限，未加水印：图片3000×10像素，宽度超过上限（[limits] picture_width = 2000）"));
    std::ifstream saved(Saved("p_7040506071.png"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()), wide);
    // /pic/lost.jpg is not served, so its failure reports the HTTP status.
    EXPECT_TRUE(HasLine("原因：HTTP 404"));
}

TEST_F(AttachmentsTest, AFailedPictureFailsTheStageWithoutForcedPublishing) {
    AddItem("正文", "<img src=\"" + Url("/pic/a.jpg") + "\"><img src=\"" + Url("/pic/lost.jpg") + "\">")
        .has_files = true;
    // Without forced publishing the lost picture fails the stage, but the first picture was
    // already saved and listed.
    EXPECT_FALSE(Run());
    EXPECT_EQ(article.file_list, base + "p_7040506071.jpg");
    // Removes the files listed in file_list from the article's local folder.
    DeleteDownloadedFiles(article);
    EXPECT_FALSE(std::filesystem::exists(Saved("p_7040506071.jpg")));
}

TEST_F(AttachmentsTest, DeletingStaysInsideTheFolder) {
    const std::filesystem::path inner = folder.path() / "up/in";
    std::filesystem::create_directories(inner);
    std::ofstream(inner / "a.jpg") << "a";
    std::ofstream(inner / "b.jpg._tmp") << "b";
    std::ofstream(folder.path() / "up/keep.jpg") << "c";
    // The local folder is given with a trailing slash, as the stage writes it.
    article.local_folder = inner.string() + "/";
    // Three of these entries name the parent folder or a file above it. Only a.jpg lies inside the
    // folder.
    article.file_list = "http://t/a.jpg,http://t/..,http://t/../keep.jpg,..";
    DeleteDownloadedFiles(article);
    EXPECT_FALSE(std::filesystem::exists(inner / "a.jpg"));
    // b.jpg._tmp is not in the list but is removed too. keep.jpg, which sits above the folder, and
    // the folder itself both remain.
    EXPECT_FALSE(std::filesystem::exists(inner / "b.jpg._tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "up/keep.jpg"));
    EXPECT_TRUE(std::filesystem::exists(inner));
}

// The pipeline runs the stage: a lost picture without forced publishing ends the article with
// errflag 7 and removes the pictures it had saved.
TEST_F(AttachmentsTest, TheArticleStepRecordsAFailedDownload) {
    Serve("/a1.html", gwtest::Html("<h1>文章1</h1><div id=\"body\"><img src=\"" + Url("/pic/a.jpg") + "\"><img src=\"" +
                                   Url("/pic/lost.jpg") + "\"></div><a id=\"more\" href=\"b1.html\">下一级</a>"));
    store::ItemFlags download;
    download.download = true;
    SetFlags("正文", download);
    Set("rule_c", "down", 1);
    Set("rule_c", "filetype", std::string("jpg"));
    Set("rule_c", "filedownsign", std::string("src"));
    Set("plan", "filepath", (folder.path() / "site").string());
    state.CurrentPlanId = "1";
    db->Execute("insert into list (planid, cid, listlink, title, link) values (1, 1, ?, ?, ?)", Url("/list1.html"),
                std::string("标题"), Url("/a1.html"));
    const std::int64_t id = db->LastInsertId();
    EXPECT_FALSE(ProcessArticle(Context(), std::to_string(id)));
    // actionflag 1 and errflag 7 for the failed download.
    EXPECT_EQ(Value("select actionflag||errflag from list where id=" + std::to_string(id)), "17");
    EXPECT_GT(Hits("/pic/a.jpg"), 0);
    std::size_t files = 0;
    // Counts regular files left under the site folder. a.jpg was fetched, so a count of zero shows
    // it was removed again.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() / "site"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u);
}

}  // namespace
}  // namespace gw::engine
