// The article step against a local source site: pages over two levels, data items, paging, and
// every outcome written into the article's row.
#include "engine/article_step.h"

#include <functional>

#include "engine/data_items.h"
#include "engine/paging.h"
#include "engine/synonym_worker.h"
#include "source_site.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

using gwtest::Html;

// Every test starts with plan "1" as the current plan and BusyFlag set. The list rows that
// AddArticle inserts belong to plan 1.
class ArticleStepTest : public gwtest::SourceSiteTest {
protected:
    void SetUp() override {
        SourceSiteTest::SetUp();
        state.CurrentPlanId = "1";
        state.BusyFlag = true;
    }
    std::int64_t AddArticle(const std::string& page, const std::string& title = "列表标题") {
        db->Execute("insert into list (planid, cid, listlink, title, link) values (1, 1, ?, ?, ?)", Url("/list1.html"),
                    title, Url(page));
        return db->LastInsertId();
    }
    // The article loaded and taken through the stages up to the data items.
    store::ArticleJob WorkOut(std::int64_t id, StageResult& result) {
        // LoadArticle fills this plan record; the test only needs the article, so the plan is
        // discarded.
        store::PlanRecord plan;
        store::ArticleJob article = store::LoadArticle(*db, id, settings, plan);
        // EXPECT rather than ASSERT lets the stages still run, so a load failure also prints
        // article.message.
        EXPECT_TRUE(article.loaded) << article.message;
        StepContext& ctx = Context();
        // A null worker runs the rewriting without a SynonymWorker; the loops below label that
        // pass "engine thread".
        ctx.synonym_worker = synonym_worker;
        result = CollectArticlePages(ctx, article);
        if (result == StageResult::passed) result = RunTitleItem(ctx, article);
        if (result == StageResult::passed) result = RunTitleTranslation(ctx, article);
        if (result == StageResult::passed) result = RunOtherItems(ctx, article);
        return article;
    }
    static std::string ItemValue(const store::ArticleJob& article, const std::string& name) {
        for (const auto& item : article.items)
            if (item.name == name) return item.value;
        return "(no item)";
    }
    SynonymWorker* synonym_worker = nullptr;

    // SQLite's || joins the four flags around a slash. actionflag 1, errflag 3, chkflag 0 and
    // postflag 0 give "13/00".
    std::string Row(std::int64_t id) {
        return Value("select actionflag||errflag||'/'||chkflag||postflag from list where id=" + std::to_string(id));
    }
};

// The title and body come from /a1.html, and the author comes from the second-level page /b1.html.
// page_urls[2] holds that second-level address, after the list page and the article page.
TEST_F(ArticleStepTest, DataItemsComeFromBothLevels) {
    store::ItemFlags trim;
    trim.trim = true;
    SetFlags("标题", trim);
    StageResult result{};
    const store::ArticleJob article = WorkOut(AddArticle("/a1.html"), result);
    EXPECT_EQ(result, StageResult::passed);
    EXPECT_EQ(article.title, "文章1");
    EXPECT_EQ(ItemValue(article, "正文"), "正文1");
    EXPECT_EQ(ItemValue(article, "作者"), "作者1");
    EXPECT_EQ(ItemValue(article, "文章网址"), Url("/a1.html"));
    EXPECT_EQ(article.page_urls[2], Url("/b1.html"));
    EXPECT_TRUE(HasLine("状态：数据项分析完成"));
}

TEST_F(ArticleStepTest, RewriteGivesTheSameWithAndWithoutTheSynonymWorker) {
    store::ItemFlags rewrite;
    rewrite.rewrite = true;
    SetFlags("正文", rewrite);
    // One synonym pair for the rule. With rewrite on, the body "正文1" is expected to become "主体1".
    db->Execute("update rule_key set synword=?", "正文=主体");
    SynonymWorker worker;
    // The same case runs once without and once with the worker. Each pass adds a fresh list row,
    // so the passes do not share an article.
    for (SynonymWorker* w : {static_cast<SynonymWorker*>(nullptr), &worker}) {
        synonym_worker = w;
        StageResult result{};
        const store::ArticleJob article = WorkOut(AddArticle("/a1.html"), result);
        EXPECT_EQ(result, StageResult::passed);
        EXPECT_EQ(ItemValue(article, "正文"), "主体1") << (w ? "worker" : "engine thread");
    }
}

// The shuffle strength defaults to 1; without a synonym table an item marked for rewriting keeps
// its paragraphs in order.
TEST_F(ArticleStepTest, NoSynonymTableLeavesTheParagraphsInOrder) {
    store::ItemFlags rewrite;
    rewrite.rewrite = true;
    SetFlags("正文", rewrite);
    // A shuffle level of 10 is set, but the synonym table is empty. Thirty paragraphs would make
    // any reordering show in the compared string.
    db->Execute("update rule_key set synword='', psortlevel=10");
    std::string paragraphs;
    for (int i = 1; i <= 30; ++i) paragraphs += "<p>段" + std::to_string(i) + "</p>";
    Serve("/a1.html", Html("<h1>文章1</h1><div id=\"body\">" + paragraphs + "</div>"));
    SynonymWorker worker;
    for (SynonymWorker* w : {static_cast<SynonymWorker*>(nullptr), &worker}) {
        synonym_worker = w;
        StageResult result{};
        const store::ArticleJob article = WorkOut(AddArticle("/a1.html"), result);
        EXPECT_EQ(result, StageResult::passed);
        EXPECT_EQ(ItemValue(article, "正文"), paragraphs) << (w ? "worker" : "engine thread");
    }
}

TEST_F(ArticleStepTest, FixedTitleBlankTitleAndMissingSecondLevel) {
    // The title item is fixed text with a <%x%> tag in it, and the expected title "固定标题" has the
    // tag removed. The served page below has no link to a second level, so the author item cannot
    // be filled.
    Set("rule_c", "userpararule",
        std::string("<@标题@>固定<%x%>标题<@/标题@><@正文@><div id=\"body\"><%content%></div><@/正文@>"
                    "<@作者@><span class=\"author\"><%content%></span><@/作者@>"));
    Serve("/a1.html", Html("<div id=\"body\">只有一级</div>"));
    StageResult result{};
    store::ArticleJob article = WorkOut(AddArticle("/a1.html"), result);
    EXPECT_EQ(result, StageResult::passed);
    EXPECT_EQ(article.title, "固定标题");
    EXPECT_EQ(ItemValue(article, "作者"), "");
    EXPECT_TRUE(HasLine("警告：获取下级采集页网址失败，部分数据项将无法取值！"));

    // This rule has no title item at all, so the article keeps the list title given to AddArticle.
    Set("rule_c", "userpararule", std::string("<@正文@><div id=\"body\"><%content%></div><@/正文@>"));
    article = WorkOut(AddArticle("/a1.html", "沿用的标题"), result);
    EXPECT_EQ(article.title, "沿用的标题");
    EXPECT_TRUE(HasLine("状态：沿用列表标题"));
}

TEST_F(ArticleStepTest, CutModeShortensTheTitle) {
    store::ItemFlags trim;
    trim.trim = true;
    SetFlags("标题", trim);
    // Cutting is on with a longest title of 2, so "文章1" becomes its first two characters, "文章".
    Set("rule_post", "iscut", true);
    Set("rule_post", "Len_t_l", 2);
    StageResult result{};
    store::ArticleJob article = WorkOut(AddArticle("/a1.html"), result);
    EXPECT_EQ(result, StageResult::passed);
    EXPECT_EQ(article.title, "文章");

    // A shortest title of 5 is above the 2 characters left after cutting, so the stage fails with
    // error_code 3.
    Set("rule_post", "Len_t_s", 5);
    article = WorkOut(AddArticle("/a1.html"), result);
    EXPECT_EQ(result, StageResult::failed);
    EXPECT_EQ(article.error_code, 3);
    EXPECT_TRUE(HasLine("状态：标题字数小于发布设置"));
}

TEST_F(ArticleStepTest, MultipleValuesTrimmedAndContentWords) {
    Set("rule_c", "userpararule",
        std::string("<@标题@><h1><%content%></h1><@/标题@><@正文@><i><%content%></i><@/正文@>"));
    store::ItemFlags flags;
    flags.many = true;
    flags.trim = true;
    SetFlags("正文", flags);
    Serve("/a1.html", Html("<h1>题</h1><i>  Alpha  </i><i></i><i>beta</i>"));
    db->Execute("update rule_key set key_content=?", "gamma\r\nBETA");
    StageResult result{};
    store::ArticleJob article = WorkOut(AddArticle("/a1.html"), result);
    EXPECT_EQ(result, StageResult::passed);
    // The many flag joins the values with "#-0-#". Trim removes the spaces around "Alpha", and the
    // empty <i></i> contributes no value.
    EXPECT_EQ(ItemValue(article, "正文"), "Alpha#-0-#beta");

    db->Execute("update rule_key set key_content=?", "gamma");
    article = WorkOut(AddArticle("/a1.html"), result);
    EXPECT_EQ(result, StageResult::word);
    EXPECT_TRUE(HasLine("提示：文章正文未含有关键词"));
}

// One failure scenario: name becomes the test name, arrange changes the fixture before the article
// row is added, row is the expected Row() string, and line is a log line to look for (empty skips
// the check).
struct OutcomeCase {
    const char* name;
    std::function<void(ArticleStepTest&)> arrange;
    std::string page;
    std::string row;
    std::string line;
};

class OutcomeTest : public ArticleStepTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, FailureLandsOnItsRow) {
    const OutcomeCase& c = GetParam();
    c.arrange(*this);
    const std::int64_t id = AddArticle(c.page);
    // ProcessArticle takes the list id as text and returns false for every scenario below.
    EXPECT_FALSE(ProcessArticle(Context(), std::to_string(id)));
    EXPECT_EQ(Row(id), c.row);
    if (!c.line.empty()) {
        EXPECT_TRUE(HasLine(c.line)) << c.line;
    }
}

// /none.html is never served, so fetching it fails. A longest title of 2 makes "文章1" too long. The
// sensitive and keyword lists are set through rule_key. Each case checks errflag and chkflag in
// its row.
INSTANTIATE_TEST_SUITE_P(
    Stages, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"page_missing", [](ArticleStepTest&) {}, "/none.html", "12/00", "错误：访问采集页网址失败！"},
        OutcomeCase{"empty_page", [](ArticleStepTest& test) { test.Serve("/empty.html", ""); }, "/empty.html", "12/00",
                    "错误：采集结果为空！"},
        OutcomeCase{"title_too_long", [](ArticleStepTest& test) { test.Set("rule_post", "Len_t_l", 2); }, "/a1.html",
                    "13/00", "状态：标题字数大于或小于发布设置"},
        OutcomeCase{"title_word", [](ArticleStepTest& test) { test.db->Execute("update rule_key set mg_title=?", "章"); },
                    "/a1.html", "13/10", "提示：标题含有敏感词 “章”"},
        OutcomeCase{"title_keyword",
                    [](ArticleStepTest& test) { test.db->Execute("update rule_key set key_title=?", "无关"); }, "/a1.html",
                    "13/00", "提示：标题未包含关键词"},
        OutcomeCase{"content_word",
                    [](ArticleStepTest& test) { test.db->Execute("update rule_key set mg_content=?", "正文"); }, "/a1.html",
                    "16/10", "提示：文章正文含有敏感词 “正文”"},
        OutcomeCase{"required_item_empty",
                    [](ArticleStepTest& test) {
                        // The author is made required, and the second-level page is served without
                        // the author span, so the author value comes out empty.
                        store::ItemFlags flags;
                        flags.not_empty = true;
                        test.SetFlags("作者", flags);
                        test.Serve("/b1.html", Html("<p>没有作者</p>"));
                    },
                    "/a1.html", "16/00", "提示：有不允许空值的数据项 [作者] 整理结果为空"}),
    [](const ::testing::TestParamInfo<OutcomeCase>& case_info) { return std::string(case_info.param.name); });

// Stops at the line given.
struct StoppingHost : gwtest::RecordingHost {
    // A RecordingHost that sets StopFlag as soon as a log line equal to at is written. This lets a
    // test stop the step at a chosen point.
    StoppingHost(EngineState& state_, std::string at_) : state(state_), at(std::move(at_)) {}
    void WriteLog(Pane pane, const std::string& text, Colour colour) override {
        RecordingHost::WriteLog(pane, text, colour);
        if (text == at) state.StopFlag = true;
    }
    EngineState& state;
    std::string at;
};

TEST_F(ArticleStepTest, SilentTargetFailsPublishingAndStopLeavesTheRowUnprocessed) {
    const std::int64_t failed = AddArticle("/a1.html");
    // An empty id string processes whatever pending row comes next. The article is expected to
    // reach publishing and fail there with errflag 9, because no valid answer comes back.
    EXPECT_FALSE(ProcessArticle(Context(), ""));
    // No answer may pass: the article waits in the queue for its next attempt.
    EXPECT_EQ(Row(failed), "09/00");
    EXPECT_TRUE(HasLine("错误：未接收到有效返回信息，请检查网络连接"));

    const std::int64_t id = AddArticle("/a1.html");

    // The step is stopped after page collection, during the body item, and after item analysis.
    // Each time the row must stay "00/00".
    for (const std::string at : {"状态：采集页面完成", ">>正文数据项分析结果：", "状态：数据项分析完成"}) {
        StoppingHost stopping(state, at);
        // Builds the context on the stopping host instead of the fixture's own host, so the stop
        // is triggered by this run's log lines.
        StepContext ctx(stopping, state, *db, settings);
        // Cleared before each run, because the previous run ended with StopFlag set.
        state.StopFlag = false;
        EXPECT_FALSE(ProcessArticle(ctx, std::to_string(id))) << at;
        EXPECT_EQ(Row(id), "00/00") << at;
    }
}

TEST_F(ArticleStepTest, NothingToDoCompletes) {
    // With no pending row the step still returns true and sets ListStepDue.
    EXPECT_TRUE(ProcessArticle(Context(), ""));
    EXPECT_TRUE(state.ListStepDue);
    EXPECT_TRUE(HasLine("\r\n状态：没有待处理的文章"));
    // With no current plan the call is also expected to return true.
    state.CurrentPlanId.clear();
    EXPECT_TRUE(ProcessArticle(Context(), ""));
}

}  // namespace
}  // namespace gw::engine
