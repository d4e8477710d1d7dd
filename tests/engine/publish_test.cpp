// The duplicate check and the publishing against an interface file in the test process, and
// the last stages of the article step: upload, publish and the outcome in the article's row.
#include "engine/publish.h"

#include <deque>
#include <fstream>
#include <map>

#include "engine/article_step.h"
#include "engine/data_items.h"
#include "engine/duplicate_check.h"
#include "net/ftp_peer.h"
#include "platform/codepage.h"
#include "rules/url_encoding.h"
#include "source_site.h"
#include "store/item_flags.h"

namespace gw::engine {
namespace {

using gwtest::Gbk;

// UTF-8 byte order mark, put before answers to show that the checks skip it.
const std::string kBom = "\xEF\xBB\xBF";

// What the interface file was sent.
struct Received {
    std::string path;
    std::string body;
    std::string cookie;
    std::string referer;
    // The form fields, decoded from GBK; a name sent twice keeps its last value.
    std::map<std::string, std::string> Fields() const {
        std::map<std::string, std::string> fields;
        std::size_t from = 0;
        // The body is split on '&' before decoding, so an encoded "%26" stays inside its value.
        // Each pair splits at its first '=', and a pair without one is skipped.
        while (from < body.size()) {
            std::size_t end = body.find('&', from);
            if (end == std::string::npos) end = body.size();
            const std::string pair = body.substr(from, end - from);
            const std::size_t equals = pair.find('=');
            if (equals != std::string::npos)
                fields[platform::ToUtf8(rules::UrlDecode(pair.substr(0, equals)), "GBK")] =
                    platform::ToUtf8(rules::UrlDecode(pair.substr(equals + 1)), "GBK");
            // Steps past the '&'. After the last pair, end equals the size, so from becomes size +
            // 1 and the loop stops.
            from = end + 1;
        }
        return fields;
    }
};

// An interface file: each path answers from its list, the last answer repeating.
class InterfaceFile {
public:
    // Every POST to any path lands in one handler, which records the request and answers from that
    // path's queue; no other method is registered.
    InterfaceFile() {
        server_.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on the server's thread while the test reads, so both sides take the
            // mutex.
            std::lock_guard lock(mutex_);
            received_.push_back({request.path, request.body, request.get_header_value("Cookie"),
                                 request.get_header_value("Referer")});
            std::deque<std::string>& answers = answers_[request.path];
            // A path with no queued answer gets an empty body. The front is dropped only while
            // more than one answer remains, so the last answer repeats for every later request.
            const std::string answer = answers.empty() ? std::string() : answers.front();
            if (answers.size() > 1) answers.pop_front();
            response.set_content(answer, "text/html");
        });
        server_.Start();
    }
    // Replaces the whole queue of a path, dropping any answers not yet given.
    void Answer(const std::string& path, std::deque<std::string> answers) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answers);
    }
    // Returns a copy, so the caller can read it while more requests arrive.
    std::vector<Received> Requests() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        received_.clear();
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }

private:
    std::mutex mutex_;
    std::vector<Received> received_;
    std::map<std::string, std::deque<std::string>> answers_;
    gwtest::TestHttpServer server_;  // last: stops before the handler's state goes
};

// The article is built in memory with its publish rule, and its parameter values are already set
// under empty templates. These tests therefore call the publish stages directly without loading a
// row.
class PublishTest : public gwtest::SourceSiteTest {
protected:
    void SetUp() override {
        SourceSiteTest::SetUp();
        state.BusyFlag = true;
        store::PublishRule& post = article.post;
        post.URLpost = target.Url("/post.php");
        post.URLreply = target.Url("/reply.php");
        post.ptitle = "title";
        post.pcontent = "content";
        post.replyfield = "content";
        article.title = "标题";
        article.post_params = {{"title", "", "标题"}, {"content", "", "正文"}};
    }
    void SetParam(const std::string& name, const std::string& value) {
        for (auto& param : article.post_params)
            if (param.name == name) param.value = value;
    }
    // Clears recorded requests and log lines first, so each call's checks see only what that call
    // sent and logged. isreply picks between the reply path and the plain one.
    bool Publish() {
        target.Clear();
        host.lines.clear();
        return article.post.isreply ? PublishWithReplies(Ctx(), article, random) : PublishArticle(Ctx(), article, random);
    }
    // The services are copied into the context on every call, so a test that changes services sees
    // the change from its next Ctx call.
    StepContext& Ctx() {
        StepContext& ctx = Context();
        ctx.translation = services;
        return ctx;
    }
    std::vector<Received> Sent() { return target.Requests(); }
    // Needs both the pane and the whole text to match.
    bool Posted(Pane pane, const std::string& text) const {
        for (const auto& line : host.lines)
            if (line.pane == pane && line.text == text) return true;
        return false;
    }

    store::ArticleJob article;
    // A fixed seed makes the random picks repeat from run to run.
    rules::RandomEngine random{7};
    InterfaceFile target;
    net::TranslationServices services;
};

TEST_F(PublishTest, DuplicateCheckAnswers) {
    struct Case {
        std::string answer;
        StageResult result;
        int code;
    };
    // "0" or a "[no]" marker passes, with or without a leading BOM. A "1", even inside other text,
    // or a "[yes]" marker in any letter case fails with code 1. An empty or unrecognised answer
    // fails with code 4.
    const Case cases[] = {
        {"0", StageResult::passed, 0},           {"done [no] here", StageResult::passed, 0},
        {kBom + "0", StageResult::passed, 0},    {"1", StageResult::failed, 1},
        {"have [YES]", StageResult::failed, 1},  {"??1??", StageResult::failed, 1},
        {"", StageResult::failed, 4},            {"junk", StageResult::failed, 4},
    };
    // The handler keys its answers by path alone, so the query takes no part in the lookup.
    article.post.URLchk = target.Url("/chk.php?id=1");
    for (const Case& c : cases) {
        // A queue of one answer repeats, so each case sees only its own answer.
        target.Answer("/chk.php", {c.answer});
        article.error_code = 0;
        host.lines.clear();
        EXPECT_EQ(RunDuplicateCheck(Context(), article), c.result) << c.answer;
        EXPECT_EQ(article.error_code, c.code) << c.answer;
    }
    // Lines are cleared per case, so this line can only come from the last case, "junk".
    EXPECT_TRUE(HasLine("状态：访问检查网址返回值无效"));
}

TEST_F(PublishTest, DuplicateCheckSendsTheTitleAsOneGbkValue) {
    article.title = "A&B 标题";
    // "&amp;" in the address is read as a plain '&' between fields, and the upper-case tag still
    // takes the title.
    article.post.URLchk = target.Url("/chk.php?id=1&amp;title=<%TITLE%>");
    target.Answer("/chk.php", {"0"});
    EXPECT_EQ(RunDuplicateCheck(Context(), article), StageResult::passed);
    const std::vector<Received> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto fields = sent[0].Fields();
    // Two fields only: the '&' inside the title was encoded rather than splitting the value.
    EXPECT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields.at("id"), "1");
    EXPECT_EQ(fields.at("title"), "A&B 标题");
    // The title travels as form-encoded GBK bytes.
    EXPECT_NE(sent[0].body.find(rules::FormEncode(Gbk("标题"))), std::string::npos) << sent[0].body;
    // The post pane shows the title decoded.
    EXPECT_TRUE(Posted(Pane::codeview_post, "title=A&B 标题"));
}

TEST_F(PublishTest, DuplicateCheckWithoutAnswerGivesCodeFour) {
    // Nothing answers on port 1, so the check gets no reply: code 4, with a line different from
    // the one for an invalid answer.
    article.post.URLchk = "http://127.0.0.1:1/chk.php?id=1";
    EXPECT_EQ(RunDuplicateCheck(Context(), article), StageResult::failed);
    EXPECT_EQ(article.error_code, 4);
    EXPECT_TRUE(HasLine("状态：访问检查网址无返回值"));
}

TEST_F(PublishTest, TranslatedTitleAndContent) {
    // The service address points at the interface file, so its /translate_a/t path answers: first
    // with the title's translation, then with the content's.
    services.google = target.Url("");
    article.post.TransLang = 1;
    article.post.TransParas = ",title,content,";
    target.Answer("/translate_a/t", {R"([[["Title","标题","",""]],,"zh"])", R"([[["Body","正文","",""]],,"zh"])"});
    ASSERT_EQ(RunTitleTranslation(Ctx(), article), StageResult::passed);
    EXPECT_EQ(article.title, "Title");
    EXPECT_TRUE(article.title_translated);
    EXPECT_TRUE(Posted(Pane::codeview_fx, ">>标题翻译结果："));

    SetParam("title", article.title);
    target.Answer("/post.php", {"1"});
    ASSERT_TRUE(Publish());
    const std::vector<Received> sent = Sent();
    // sent[0] is the content's translation and sent[1] the post; the title, already marked
    // translated, is not sent again.
    ASSERT_EQ(sent.size(), 2u) << "the title is not translated twice";
    EXPECT_EQ(sent[1].Fields().at("title"), "Title");
    EXPECT_EQ(sent[1].Fields().at("content"), "Body");

    // The upper bound 3 is shorter than either queued translation, so the title check fails with
    // code 3.
    article.post.Len_t_l = 3;
    EXPECT_EQ(RunTitleTranslation(Ctx(), article), StageResult::failed);
    EXPECT_EQ(article.error_code, 3);
    EXPECT_TRUE(HasLine("状态：翻译后的标题字数大于或小于发布设置"));
}

// A value that comes back untranslated is published as collected; the work log says why, once
// for the whole article however many values were to be translated.
TEST_F(PublishTest, AnUntranslatedArticleSaysWhyOnce) {
    const struct {
        const char* name;
        int service;
        int language;
        bool configured;
        const char* answer;
        const char* line;
    } cases[] = {
        {"no address", 0, 1, false, "", "警告：未翻译，Gleanwright.ini 的 [translate] 节没有设置 google 的地址"},
        {"no address for youdao", 1, 1, false, "", "警告：未翻译，Gleanwright.ini 的 [translate] 节没有设置 youdao 的地址"},
        {"direction not offered", 1, 3, true, "", "警告：未翻译，所选翻译平台不提供该翻译语言"},
        {"no translation in the answer", 0, 1, true, "<html>busy</html>", "警告：未翻译，翻译系统反馈信息中没有译文"},
        {"no answer", 1, 1, true, "", "警告：未翻译，访问翻译系统失败"},
    };
    article.post.TransParas = ",title,content,";
    article.post.isreply = true;
    SetParam("content", "正文#-0-#回复");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services = {};
        // Both service addresses point at the interface file, which answers both translation paths
        // with the same text.
        if (c.configured) services = {target.Url(""), target.Url("")};
        article.post.transmod = c.service;
        article.post.TransLang = c.language;
        article.title = "标题";
        target.Answer("/translate_a/t", {c.answer});
        target.Answer("/translate", {c.answer});
        // The reply marker in the post answer lets the reply go out, so the title, the content and
        // the reply all pass through translation.
        target.Answer("/post.php", {"[reply]tid=7[/reply]"});
        target.Answer("/reply.php", {"1"});
        target.Clear();
        host.lines.clear();
        StepContext& ctx = Ctx();  // one article: title, content and reply share the context
        ASSERT_EQ(RunTitleTranslation(ctx, article), StageResult::passed);
        EXPECT_FALSE(article.title_translated);
        SetParam("title", article.title);
        ASSERT_TRUE(PublishWithReplies(ctx, article, random));
        const auto said = std::count_if(host.lines.begin(), host.lines.end(),
                                        [](const auto& line) { return line.text.starts_with("警告：未翻译"); });
        // Only one warning, although the title, the content and the reply each failed to
        // translate.
        EXPECT_EQ(said, 1);
        EXPECT_TRUE(HasLine(c.line));
        std::string published;
        for (const Received& request : Sent()) {
            const auto fields = request.Fields();
            if (request.path == "/post.php") published += fields.at("title") + " " + fields.at("content") + " ";
            if (request.path == "/reply.php") published += fields.at("content");
        }
        // Every value arrives as collected.
        EXPECT_EQ(published, "标题 正文 回复");
    }
    // The next article is told again.
    host.lines.clear();
    // A fresh context warns again. The last case, youdao with an empty answer, is still set, so
    // the cause given is the failed access.
    ASSERT_EQ(RunTitleTranslation(Ctx(), article), StageResult::passed);
    EXPECT_TRUE(HasLine("警告：未翻译，访问翻译系统失败"));
}

TEST_F(PublishTest, PublishAnswers) {
    struct Case {
        bool login;
        std::string okcode;
        std::string answer;
        bool published;
        std::string line;
    };
    const Case cases[] = {
        {false, "", "1", true, "状态：文章发布完成"},
        {false, "", kBom + "1", true, ""},
        {false, "", "saved [OK]", true, ""},
        {false, "", "[Reply]", true, ""},
        {false, "", "0", false, "错误：未返回标准成功代码，发布失败"},
        {false, "", "", false, "错误：未返回标准成功代码，发布失败"},
        {false, "成功", "发布成功", true, ""},
        {false, "成功", "失败", false, "错误：返回代码未包含成功特征码，发布失败"},
        {true, "Thanks", "<p>thanks for posting</p>", true, ""},
        {true, "Thanks", "1", false, "错误：返回代码未包含成功特征码，发布失败"},
        {true, "", "", true, ""},
        {true, "", "1", false, "错误：返回代码非空值，与成功特征码不符，发布失败"},
    };
    article.post.postcookies = "sid=abc";
    article.post.postreferer = "http://127.0.0.1/form.php";
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.login) + c.okcode + "/" + c.answer;
        article.post.isloginpost = c.login;
        article.post.postokcode = c.okcode;
        target.Answer("/post.php", {c.answer});
        EXPECT_EQ(Publish(), c.published) << label;
        const std::vector<Received> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << label;
        // The cookie goes only with a login post; the referer goes every time.
        EXPECT_EQ(sent[0].cookie, c.login ? "sid=abc" : "") << label;
        EXPECT_EQ(sent[0].referer, "http://127.0.0.1/form.php") << label;
        EXPECT_EQ(sent[0].Fields().at("content"), "正文") << label;
        if (!c.line.empty()) {
            EXPECT_TRUE(HasLine(c.line)) << label;
        }
    }
}

TEST_F(PublishTest, LengthsCountBytesBelowAndCharactersAbove) {
    struct Case {
        int lower, upper;
        bool cut;
        bool published;
        std::string sent_title;
    };
    const Case cases[] = {
        {20, 10, false, true, "一二三四五六七八九十"},
        {0, 30, false, true, "一二三四五六七八九十"},
        {1, 29, false, true, "一二三四五六七八九十"},
        {21, 10, false, false, ""},
        {20, 9, false, false, ""},
        {20, 4, true, true, "一二三四"},
        {21, 4, true, false, ""},
    };
    target.Answer("/post.php", {"1"});
    SetParam("title", "一二三四五六七八九十");
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.lower) + "-" + std::to_string(c.upper) + (c.cut ? " cut" : "");
        article.post.Len_t_s = c.lower;
        article.post.Len_t_l = c.upper;
        article.post.iscut = c.cut;
        EXPECT_EQ(Publish(), c.published) << label;
        const std::vector<Received> sent = Sent();
        ASSERT_EQ(sent.size(), c.published ? 1u : 0u) << label;
        if (c.published) {
            EXPECT_EQ(sent[0].Fields().at("title"), c.sent_title) << label;
        } else {
            EXPECT_TRUE(HasLine(c.cut ? "状态：title的字数小于发布设置" : "状态：title的字数大于或小于发布设置")) << label;
        }
    }
    // A title of one space fails as empty, with its own line.
    SetParam("title", " ");
    article.post.Len_t_s = 1;
    EXPECT_FALSE(Publish());
    EXPECT_TRUE(HasLine("状态：title无内容"));
}

TEST_F(PublishTest, AccountPasswordMayHoldEqualsAndIsNeverShown) {
    article.post.puser = "user";
    article.post.ppsw = "pass";
    // puser and ppsw name the fields, while the account comes from userlist. The blank lines and
    // the spaces around the one account are ignored. The pair splits at its first '=', so the
    // password keeps "=w".
    article.post.userlist = "\r\n u=p=w \r\n";
    article.post.pfiles = "files";
    article.file_list = "http://t/a.jpg,http://t/b.jpg";
    target.Answer("/post.php", {"1"});
    ASSERT_TRUE(Publish());
    const auto fields = Sent().at(0).Fields();
    EXPECT_EQ(fields.at("user"), "u");
    EXPECT_EQ(fields.at("pass"), "p=w");
    EXPECT_EQ(fields.at("files"), "http://t/a.jpg,http://t/b.jpg");
    // The post pane shows the password as six stars, and no log line holds it.
    EXPECT_TRUE(Posted(Pane::codeview_post, "pass=******"));
    for (const auto& line : host.lines) EXPECT_EQ(line.text.find("p=w"), std::string::npos) << line.text;
}

TEST_F(PublishTest, ContentPiecesBecomeRepliesWithTheOtherAccounts) {
    article.post.isreply = true;
    article.post.puser = "user";
    article.post.ppsw = "pass";
    article.post.userlist = "a=1\r\nb=2\r\nc=3";
    // Pieces are separated by "#-0-#": the first goes with the article, and each later one becomes
    // a reply.
    SetParam("content", "第一段#-0-#第二段#-0-#第三段");
    // tid and fid inside the reply marker are sent with every reply.
    target.Answer("/post.php", {"ok [reply]tid=7; fid=2[/reply]"});
    // The first reply is accepted and the second is refused.
    target.Answer("/reply.php", {"1", "refused"});
    for (const bool accountmod : {false, true}) {
        article.post.accountmod = accountmod;
        ASSERT_TRUE(Publish()) << accountmod;
        const std::vector<Received> sent = Sent();
        ASSERT_EQ(sent.size(), 3u);
        const auto article_fields = sent[0].Fields();
        EXPECT_EQ(sent[0].path, "/post.php");
        EXPECT_EQ(article_fields.at("content"), "第一段");
        const std::string own = article_fields.at("user");
        const std::string texts[] = {"第二段", "第三段"};
        for (int i = 1; i <= 2; ++i) {
            const auto fields = sent[i].Fields();
            EXPECT_EQ(sent[i].path, "/reply.php");
            // replyno counts the replies from 1.
            EXPECT_EQ(fields.at("replyno"), std::to_string(i));
            EXPECT_EQ(fields.at("content"), texts[i - 1]);
            EXPECT_EQ(fields.at("tid"), "7");
            EXPECT_EQ(fields.at("fid"), "2");
            if (accountmod) {
                EXPECT_EQ(fields.at("user"), own);
            } else {
                EXPECT_NE(fields.at("user"), own);
                // "123" indexed by the user's first letter, with a at index 0, gives that
                // account's password: a=1, b=2, c=3.
                EXPECT_EQ(fields.at("pass"), std::string(1, "123"[fields.at("user")[0] - 'a']));
            }
        }
        // The second reply was refused: a warning, and the article still counts as published.
        EXPECT_TRUE(std::any_of(host.lines.begin(), host.lines.end(), [](const auto& line) {
            return line.text == "警告：未返回标准成功代码，回复失败" && line.colour == Colour::purple;
        }));
        EXPECT_TRUE(HasLine("状态：文章发布完成"));
        // After the first pass the queue holds only "refused", the last answer repeating, so it is
        // refilled for the second pass.
        target.Answer("/reply.php", {"1", "refused"});
    }
}

// Replies are numbered over those that are sent: one that UBB conversion leaves blank takes no
// number.
TEST_F(PublishTest, RepliesAreNumberedOverTheNonBlankOnes) {
    article.post.isreply = true;
    article.post.isubb = true;
    // Five pieces: the article, then four candidates, of which the HTML comment and the lone space
    // end up blank, leaving replyno 1 and 2.
    SetParam("content", "正文#-0-#第一条#-0-#<!--空-->#-0-# #-0-#第二条");
    target.Answer("/post.php", {"[reply]tid=7[/reply]"});
    target.Answer("/reply.php", {"1"});
    ASSERT_TRUE(Publish());
    const std::vector<Received> sent = Sent();
    std::string replies;
    for (const Received& request : sent)
        if (request.path == "/reply.php")
            replies += request.Fields().at("replyno") + "=" + request.Fields().at("content") + " ";
    EXPECT_EQ(replies, "1=第一条 2=第二条 ");
}

TEST_F(PublishTest, RepliesNeedTheReplyCode) {
    article.post.isreply = true;
    SetParam("content", "一#-0-#二");
    // "1" succeeds as a post but carries no reply marker, so no reply can follow.
    target.Answer("/post.php", {"1"});
    EXPECT_FALSE(Publish());
    EXPECT_TRUE(HasLine("错误：未返回标准回复代码，不能回复"));
    // An empty marker has no parameters to send.
    target.Answer("/post.php", {"[reply][/reply]"});
    EXPECT_FALSE(Publish());
    EXPECT_TRUE(HasLine("错误：无回复参数，不能回复"));
    // With one piece there is nothing to reply to, and publishing succeeds.
    SetParam("content", "只有一段");
    EXPECT_TRUE(Publish());
    EXPECT_TRUE(HasLine("状态：本文无回复项"));
}

// The article step with an interface file and, for the uploads, an FTP server.
class PublishStepTest : public PublishTest {
protected:
    // The rule goes into the database here, because ProcessArticle loads the article's row and its
    // rule rather than using the in-memory article.
    void SetUp() override {
        PublishTest::SetUp();
        state.CurrentPlanId = "1";
        Set("rule_post", "URLpost", target.Url("/post.php"));
        Set("rule_post", "pcontent", std::string("content"));
        target.Answer("/post.php", {"1"});
    }
    std::int64_t AddArticle() {
        db->Execute("insert into list (planid, cid, listlink, title, link) values (1, 1, ?, ?, ?)", Url("/list1.html"),
                    std::string("列表标题"), Url("/a1.html"));
        return db->LastInsertId();
    }
    // Reads actionflag and errflag joined, a slash, then chkflag and postflag. "11/01" is
    // actionflag 1, errflag 1, chkflag 0, postflag 1. There is no separator, so "110/00" is
    // errflag 10.
    std::string Row(std::int64_t id) {
        return Value("select actionflag||errflag||'/'||chkflag||postflag from list where id=" + std::to_string(id));
    }
    // A picture in the content, downloaded into the site folder and uploaded by FTP to port.
    void WithPicture(int ftp_port, const std::string& picture = "/pic/a.jpg") {
        Serve("/pic/a.jpg", "JPEG-A", "image/jpeg");
        Serve("/a1.html", gwtest::Html("<h1>文章1</h1><div id=\"body\"><img src=\"" + Url(picture) +
                                       "\"></div><a id=\"more\" href=\"b1.html\">下一级</a>"));
        store::ItemFlags download;
        download.download = true;
        SetFlags("正文", download);
        Set("rule_c", "down", 1);
        Set("rule_c", "filetype", std::string("jpg"));
        Set("rule_c", "filedownsign", std::string("src"));
        Set("plan", "filepath", site().string());
        Set("rule_post", "FTP", 1);
        Set("rule_post", "FTPserver", std::string("127.0.0.1"));
        Set("rule_post", "FTPport", ftp_port);
        Set("rule_post", "FTPuser", std::string("u"));
        Set("rule_post", "FTPpsw", std::string("pw"));
        Set("rule_post", "FTPpasv", 1);
        Set("rule_post", "pathfile", std::string("up"));
    }
    std::filesystem::path site() const { return folder.path() / "site"; }
    // Clears recorded requests, so Sent shows only this article's.
    bool Process(std::int64_t id) {
        target.Clear();
        return ProcessArticle(Context(), std::to_string(id));
    }
};

TEST_F(PublishStepTest, DuplicateIsMarkedSentWithoutPublishing) {
    Set("rule_post", "URLchk", target.Url("/chk.php?t=<%title%>"));
    target.Answer("/chk.php", {"[yes]"});
    const std::int64_t id = AddArticle();
    // The duplicate makes the run fail, yet the row is marked as posted, and only the check
    // request was sent.
    EXPECT_FALSE(Process(id));
    EXPECT_EQ(Row(id), "11/01");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(HasLine("状态：目标网站已有该文章"));
}

TEST_F(PublishStepTest, JunkAnswerLeavesErrflagNine) {
    target.Answer("/post.php", {"junk"});
    const std::int64_t id = AddArticle();
    EXPECT_FALSE(Process(id));
    // Errflag 9 for an answer that is no success code.
    EXPECT_EQ(Row(id), "19/00");
    Set("rule_post", "isreply", 1);
    Set("rule_post", "URLreply", target.Url("/reply.php"));
    const std::int64_t second = AddArticle();
    EXPECT_FALSE(Process(second));
    // With replies on, the same answer carries no reply marker and gives errflag 10.
    EXPECT_EQ(Row(second), "110/00");
}

TEST_F(PublishStepTest, PublishedArticleIsRecordedAndLeftoversGo) {
    WithPicture(gwtest::FreeLoopbackPort());
    // The picture is downloaded but FTP is off, so nothing is uploaded.
    Set("rule_post", "FTP", 0);
    std::filesystem::create_directories(site());
    // A leftover temporary file in the site folder is removed after a successful article.
    std::ofstream(site() / "left.jpg._tmp") << "x";
    const std::int64_t id = AddArticle();
    EXPECT_TRUE(Process(id));
    EXPECT_EQ(Row(id), "10/01");
    EXPECT_NE(Value("select posttime from list where id=" + std::to_string(id)), "NULL");
    EXPECT_FALSE(std::filesystem::exists(site() / "left.jpg._tmp"));
    EXPECT_TRUE(std::any_of(host.lines.begin(), host.lines.end(),
                            [](const auto& line) { return line.text.ends_with("\r\n状态：文章处理结束"); }));
    ASSERT_EQ(Sent().size(), 1u);
    // The title comes from the page's h1, not from the list title.
    EXPECT_EQ(Sent()[0].Fields().at("title"), "文章1");
}

TEST_F(PublishStepTest, ForcedPublishingGoesOnAfterALostPicture) {
    WithPicture(gwtest::FreeLoopbackPort(), "/pic/lost.jpg");
    // forcepost lets publishing go on although the picture's address is not served.
    Set("plan", "forcepost", 1);
    const std::int64_t id = AddArticle();
    EXPECT_TRUE(Process(id));
    EXPECT_EQ(Row(id), "10/01");
}

TEST_F(PublishStepTest, FailedUploadBeforeOrAfterPublishing) {
    // With postsort 1 the upload comes first, so the failed connection stops everything before the
    // post. With 0 the post goes out first. Either way the row stays unposted with errflag 8.
    for (const bool files_first : {true, false}) {
        WithPicture(gwtest::FreeLoopbackPort());
        Set("plan", "postsort", files_first ? 1 : 0);
        const std::int64_t id = AddArticle();
        EXPECT_FALSE(Process(id));
        EXPECT_EQ(Row(id), "18/00") << files_first;
        EXPECT_EQ(Sent().size(), files_first ? 0u : 1u);
        EXPECT_TRUE(HasLine("错误：FTP连接失败"));
        std::size_t files = 0;
        // Any downloaded file left anywhere in the site folder would be counted.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(site()))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 0u) << "downloaded files are removed after a failure";
    }
}

TEST_F(PublishStepTest, FilesUploadedBeforePublishing) {
    gwtest::TempFolder root;
    // FTP server rooted in a temporary folder, with the user u and the password pw that the rule
    // names.
    gwtest::FtpPeer ftp(root.path().string(), {"--user", "u:pw:elradfmw"});
    ASSERT_TRUE(ftp.process.running()) << ftp.process.error();
    WithPicture(ftp.port);
    Set("plan", "postsort", 1);
    const std::int64_t id = AddArticle();
    EXPECT_TRUE(Process(id));
    EXPECT_EQ(Row(id), "10/01");
    std::size_t uploaded = 0;
    // Counts the files under "up" whose bytes equal the served picture; exactly one is expected.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path() / "up"))
        uploaded += entry.is_regular_file() && gwtest::ReadFile(entry.path()) == "JPEG-A" ? 1 : 0;
    EXPECT_EQ(uploaded, 1u);
}

}  // namespace
}  // namespace gw::engine
