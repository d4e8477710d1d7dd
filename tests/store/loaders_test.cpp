// Loading plans, rules and articles from a real gw.db into the run-time records.
#include "store/loaders.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "rules/text.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "support/test_store.h"

namespace gw::store {
namespace {

// Column values for a new row; nothing stands for NULL.
using Columns = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Parameterised over the two store kinds, each test gets its own temporary folder, a store made in
// it, one connection db and default Settings, so rows added by one test never reach another.
class LoaderTest : public ::testing::TestWithParam<gwtest::StoreDatabase> {
protected:
    void SetUp() override {
        GW_SKIP_WITHOUT_STORE_DATABASE(GetParam());
        store.emplace(GetParam(), folder.path());
        // A fatal assertion in SetUp keeps the test body from running, so no test works on a store
        // that failed to open.
        ASSERT_EQ(store->error(), "");
        db.emplace(store->Connect());
    }

    // Inserts one row and returns its id, read back on the same connection. Names and ? marks are
    // built in the order given, so {{"name","k"},{"usenum","3"}} into rule_key gives "insert into
    // rule_key (name,usenum) values (?,?)". Table and column names go into the SQL text, and
    // values only as bound parameters, each either text or NULL.
    std::int64_t Insert(const std::string& table, const Columns& columns) {
        std::string names, marks;
        for (const auto& [name, value] : columns) {
            names += (names.empty() ? "" : ",") + name;
            marks += marks.empty() ? "?" : ",?";
        }
        std::vector<SqlValue> values;
        for (const auto& [name, value] : columns) {
            // The view points into columns, which the caller keeps alive until ExecuteValues
            // returns.
            if (value) values.emplace_back(std::string_view(*value));
            else values.emplace_back(nullptr);
        }
        db->ExecuteValues("insert into " + table + " (" + names + ") values (" + marks + ")", values);
        return db->LastInsertId();
    }

    // A plan whose three rules load and validate; extra columns override the defaults.
    struct Ids {
        std::int64_t plan, cj, key, post;
    };
    // Adds a collect rule, an intermediate rule, a publish rule and a plan that names all three;
    // LoadArticle accepts this set as it stands, and ArticleLoadFailures breaks one column at a
    // time by passing an override.
    Ids AddValidPlan(const Columns& cj_extra = {}, const Columns& post_extra = {}) {
        Columns cj = {{"name", "采集A"},
                      {"Urllist", "http://s.example/list.html"},
                      {"RLlisttitle", "<a href=<%fileid%>><%title%></a>"},
                      {"pagesname", "正文页"},
                      {"pagesitem", "<@正文页@>正文\r\n作者<@/正文页@>"}};
        // Extras go after the defaults, and Dedup then moves their values into the default's
        // place.
        cj.insert(cj.end(), cj_extra.begin(), cj_extra.end());
        Columns post = {{"name", "发布A"}, {"URLpost", "http://t.example/post.php"},
                        {"ptitle", "title"}, {"pcontent", "content"}};
        post.insert(post.end(), post_extra.begin(), post_extra.end());
        Ids ids{};
        // The rules are inserted first because the plan refers to them by their ids, written as
        // text.
        ids.cj = Insert("rule_c", Dedup(cj));
        ids.key = Insert("rule_key", {{"name", "中间A"}});
        ids.post = Insert("rule_post", Dedup(post));
        ids.plan = Insert("plan", {{"name", "方案A"},
                                   {"rulecj", std::to_string(ids.cj)},
                                   {"rulemg", std::to_string(ids.key)},
                                   {"rulepost", std::to_string(ids.post)}});
        return ids;
    }

    // Later entries of a column win.
    static Columns Dedup(const Columns& columns) {
        Columns out;
        for (const auto& c : columns) {
            bool replaced = false;
            for (auto& o : out)
                if (o.first == c.first) o.second = c.second, replaced = true;
            if (!replaced) out.push_back(c);
        }
        return out;
    }

    // Adds an article row under plan, which need not exist, as ArticleLoadFailures uses with 999.
    // The blanks around listlink, title and link show which of them the loader trims, and errflag
    // 3 comes back as error_code.
    std::int64_t AddArticle(std::int64_t plan, const Columns& extra = {}) {
        Columns row = {{"planid", std::to_string(plan)},
                       {"cid", "0"},
                       {"listlink", " http://s.example/list.html "},
                       {"title", " 文章一 "},
                       {"link", " http://s.example/a/1.html "},
                       {"litpic", "http://s.example/1.jpg"},
                       {"paras", "<@附加信息1@>x<@/附加信息1@>"},
                       {"posttime", "2024-05-06 07:08:09"},
                       {"errflag", "3"}};
        row.insert(row.end(), extra.begin(), extra.end());
        return Insert("list", Dedup(row));
    }

    // Members are destroyed in reverse order, so db closes before the store, and the store before
    // its folder is removed.
    gwtest::TempFolder folder;
    std::optional<gwtest::TestStore> store;
    std::optional<Connection> db;
    // Loads use these defaults; tests that need rule trimming set istrimrule themselves.
    Settings settings;
};

// Only a whole number, with blanks around allowed, gives an id, and "0" is still one. A fraction,
// trailing text or a value past the int64 range gives none.
TEST(ParseId, OnlyWholeNumbersAreIds) {
    const std::pair<std::string, RecordId> cases[] = {
        {"12", 12}, {" 7 ", 7}, {"0", 0}, {"", std::nullopt}, {"  ", std::nullopt}, {"abc", std::nullopt},
        {"1;drop table plan", std::nullopt}, {"1.5", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, id] : cases) EXPECT_EQ(ParseId(text), id) << text;
}

// CR LF, LF and a lone CR each end a line. One break at the end adds no empty line, while an empty
// line between two others is kept, and blanks inside a line are left alone.
TEST(ColumnLines, LineBreaksOfEveryKind) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {" a \r\n", {" a "}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(ColumnLines(text), lines) << text;
}

// On gw.db and on PostgreSQL alike.
INSTANTIATE_TEST_SUITE_P(Stores, LoaderTest,
                         ::testing::Values(gwtest::StoreDatabase::sqlite, gwtest::StoreDatabase::postgres),
                         gwtest::StoreDatabaseName);

// An absent id and an id with no row give different messages, one pair per loader, and found stays
// false for both.
TEST_P(LoaderTest, MissingIdsAndRows) {
    const RecordId none;
    EXPECT_EQ(LoadPlan(*db, none).message, "方案编号无效");
    EXPECT_EQ(LoadCollectRule(*db, none, settings).message, "采集规则编号无效");
    EXPECT_EQ(LoadKeyRule(*db, none).message, "中间规则编号无效");
    EXPECT_EQ(LoadPostRule(*db, none).message, "发布规则编号无效");
    EXPECT_EQ(LoadPlan(*db, 999).message, "未找到该方案");
    EXPECT_EQ(LoadCollectRule(*db, 999, settings).message, "未找到该采集规则");
    EXPECT_EQ(LoadKeyRule(*db, 999).message, "未找到该中间规则");
    EXPECT_EQ(LoadPostRule(*db, 999).message, "未找到该发布规则");
    EXPECT_FALSE(LoadPlan(*db, 999).found);
    EXPECT_FALSE(LoadPostRule(*db, none).found);
}

// Name and text columns are trimmed, and any nonzero number counts as true, -1 included. A NULL
// chkmode reads as 0 and a NULL plandelay as 30, and autotime keeps only the trimmed text between
// its AUTOTIME tags. forcepost, absent from the row, is false.
TEST_P(LoaderTest, PlanColumnsAndDefaults) {
    const auto id = Insert("plan", {{"name", "  方案  "},
                                    {"rulecj", "4"},
                                    {"rulemg", "5"},
                                    {"rulepost", "6"},
                                    {"ymdir", "2"},
                                    {"deldownfile", "-1"},
                                    {"selfchk", "1"},
                                    {"chkmode", std::nullopt},
                                    {"prename", " gw_ "},
                                    {"filepath", " /tmp/down "},
                                    {"plandelay", std::nullopt},
                                    {"istime", "1"},
                                    {"autotime", "x<@AUTOTIME@> 08:00;18:30;,1,7, <@/AUTOTIME@>"},
                                    {"dayaction", "3"},
                                    {"postnum", "9"},
                                    {"keepfilename", "1"}});
    const PlanRecord p = LoadPlan(*db, id);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.message, "");
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.name, "方案");
    EXPECT_EQ(std::tie(p.rulecj, p.rulemg, p.rulepost, p.ymdir), std::tuple(4, 5, 6, 2));
    EXPECT_TRUE(p.deldownfile);
    EXPECT_TRUE(p.selfchk);
    EXPECT_FALSE(p.forcepost);
    EXPECT_EQ(p.chkmode, 0);
    EXPECT_EQ(p.prename, "gw_");
    EXPECT_EQ(p.filepath, "/tmp/down");
    EXPECT_EQ(p.plandelay, 30);
    EXPECT_TRUE(p.istime);
    EXPECT_EQ(p.autotime, "08:00;18:30;,1,7,");
    EXPECT_EQ(std::tie(p.dayaction, p.postnum), std::tuple(3, 9));
    EXPECT_TRUE(p.keepfilename);

    // A stored plandelay replaces the 30, and an empty autotime stays empty.
    db->Execute("update plan set plandelay = 5, chkmode = 2, autotime = '' where id = ?", id);
    const PlanRecord q = LoadPlan(*db, id);
    EXPECT_EQ(q.plandelay, 5);
    EXPECT_EQ(q.chkmode, 2);
    EXPECT_EQ(q.autotime, "");
}

// URL columns holding only the scheme, in any letter case and with blanks, become empty. urlattr
// and filedownsign drop blank lines, trim each line and join them with |, filedownsign also
// escaping . ( and ). filetype is only trimmed as a whole, a negative getnum becomes 0, and
// testurl is kept unchanged.
TEST_P(LoaderTest, CollectRuleNormalisation) {
    const auto id = Insert("rule_c", {{"name", " 采集 "},
                                      {"Urllist", " HTTP:// "},
                                      {"Urlfile", "http://"},
                                      {"URLpage", " http://s.example/p<%fileid%> "},
                                      {"URLlogin", "Http://"},
                                      {"RLlist", "  <ul><%content%></ul>\r\n"},
                                      {"RLlisttitle", "\r\n<li><%title%></li> "},
                                      {"RLpage", " a "},
                                      {"RLpageurl", " b "},
                                      {"spfrompage", " 正文页 "},
                                      {"urlattr", "href\r\n\r\n src \r\n"},
                                      {"filedownsign", " src\r\ndata.src(x)\r\n\r\n"},
                                      {"filetype", " jpg\r\ngif "},
                                      {"getnum", "-5"},
                                      {"testurl", " t "}});
    CollectionRule r = LoadCollectRule(*db, id, settings);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.name, "采集");
    EXPECT_EQ(r.Urllist, "");
    EXPECT_EQ(r.Urlfile, "");
    EXPECT_EQ(r.URLpage, "http://s.example/p<%fileid%>");
    EXPECT_EQ(r.URLlogin, "");
    EXPECT_EQ(r.spfrompage, "正文页");
    EXPECT_EQ(r.urlattr, "href|src");
    EXPECT_EQ(r.filedownsign, R"(src|data\.src\(x\))");
    EXPECT_EQ(r.filetype, "jpg\r\ngif");
    EXPECT_EQ(r.getnum, 0);
    EXPECT_EQ(r.testurl, " t ");
    // Without istrimrule the four rules keep their blanks.
    EXPECT_EQ(r.RLlist, "  <ul><%content%></ul>\r\n");
    EXPECT_EQ(r.RLpage, " a ");

    // With istrimrule set, the four list and page rules lose blanks and line breaks at both ends.
    settings.istrimrule = true;
    r = LoadCollectRule(*db, id, settings);
    EXPECT_EQ(r.RLlist, "<ul><%content%></ul>");
    EXPECT_EQ(r.RLlisttitle, "<li><%title%></li>");
    EXPECT_EQ(r.RLpage, "a");
    EXPECT_EQ(r.RLpageurl, "b");

    // A NULL getnum reads as 0, and a positive one is kept.
    db->Execute("update rule_c set getnum = null where id = ?", id);
    EXPECT_EQ(LoadCollectRule(*db, id, settings).getnum, 0);
    db->Execute("update rule_c set getnum = 7 where id = ?", id);
    EXPECT_EQ(LoadCollectRule(*db, id, settings).getnum, 7);
}

// With usenum 3 and five lines, each load keeps three different lines of the table, joined by CR
// LF; the blank line at its end is never picked.
TEST_P(LoaderTest, ReplacementTableReducedToUsenumDistinctLines) {
    const std::string table = "a=1\r\nb=2\r\nc=3\r\nd=4\r\ne=5";
    const std::set<std::string> all = {"a=1", "b=2", "c=3", "d=4", "e=5"};
    const auto id = Insert("rule_key", {{"name", "k"}, {"synword", table + "\r\n \r\n"}, {"usenum", "3"}});
    std::map<std::string, int> picked;
    // Each seed gives its own engine, so the 200 loads are repeatable and still vary from seed to
    // seed.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        rules::RandomEngine random(seed);
        const IntermediateRule k = LoadKeyRule(*db, id, random);
        std::vector<std::string> lines;
        rules::SplitByText(k.synword, "\r\n", lines);
        ASSERT_EQ(lines.size(), 3u) << k.synword;
        const std::set<std::string> distinct(lines.begin(), lines.end());
        EXPECT_EQ(distinct.size(), 3u);
        for (const auto& line : lines) {
            EXPECT_TRUE(all.count(line)) << line;
            ++picked[line];
        }
    }
    // Every line has its chance: 3 of 5 over 200 loads is about 120 each.
    ASSERT_EQ(picked.size(), 5u);
    // Each of the 5 lines should be picked 200 × 3 / 5 = 120 times. The margin of ±40 leaves room
    // for chance but still catches a line that is never or always picked.
    for (const auto& [line, n] : picked) EXPECT_NEAR(n, 120, 40) << line;

    // A usenum of 0, equal to the line count, or above it leaves all five lines in their order,
    // without the blank line at the end.
    for (const char* usenum : {"0", "5", "9"}) {
        db->Execute("update rule_key set usenum = ? where id = ?", std::string(usenum), id);
        EXPECT_EQ(LoadKeyRule(*db, id).synword, table) << usenum;
    }
}

// Unlike the plan and rule names elsewhere, this name keeps its blanks. key_title and mg_content
// lose blanks and breaks at both ends but keep inner breaks, while synword keeps its leading
// blanks and loses only trailing ones. logow is read as a float, and a NULL logoh as 0.
TEST_P(LoaderTest, KeyRuleColumns) {
    const auto id = Insert("rule_key", {{"name", " k "},
                                        {"key_title", " 一\r\n二 "},
                                        {"mg_content", "\r\n坏\r\n"},
                                        {"synword", "  x=y \r\n"},
                                        {"psortlevel", "2"},
                                        {"imgmark", "1"},
                                        {"imgwz", "5"},
                                        {"logow", "1.5"},
                                        {"logoh", std::nullopt}});
    const IntermediateRule k = LoadKeyRule(*db, id);
    EXPECT_TRUE(k.found);
    EXPECT_EQ(k.name, " k ");
    EXPECT_EQ(k.key_title, "一\r\n二");
    EXPECT_EQ(k.mg_content, "坏");
    EXPECT_EQ(k.synword, "  x=y");
    EXPECT_EQ(k.psortlevel, 2);
    EXPECT_TRUE(k.imgmark);
    EXPECT_EQ(k.imgwz, 5);
    EXPECT_FLOAT_EQ(k.logow, 1.5f);
    EXPECT_FLOAT_EQ(k.logoh, 0.0f);
}

// Bare-scheme URLs become empty. A blank replyfield takes the trimmed pcontent, and preplyno
// defaults to "replyno". Negative lengths turn positive (-4 to 4, -80 to 80), and unset ones
// default to 0 and 5000. TransParas lines are wrapped in commas, dropping the empty last line, and
// NULL FTP ports read as 21 and 80.
TEST_P(LoaderTest, PostRuleNormalisation) {
    const auto id = Insert("rule_post", {{"name", "p"},
                                         {"URLchk", " http:// "},
                                         {"URLpost", " http://t.example/post.php "},
                                         {"URLreply", "HTTP://"},
                                         {"replyfield", "  "},
                                         {"pcontent", " body "},
                                         {"Len_t_s", "-4"},
                                         {"Len_t_l", "-80"},
                                         {"TransParas", "title\r\nbody\r\n"},
                                         {"FTPport", std::nullopt},
                                         {"ftpproxyport", std::nullopt},
                                         {"ftppasv", "2"},
                                         {"postreferer", " http://t.example/ "},
                                         {"paralistvalue", " <@a@>1<@/a@> "}});
    PublishRule p = LoadPostRule(*db, id);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.URLchk, "");
    EXPECT_EQ(p.URLpost, "http://t.example/post.php");
    EXPECT_EQ(p.URLreply, "");
    EXPECT_EQ(p.pcontent, "body");
    EXPECT_EQ(p.replyfield, "body");
    EXPECT_EQ(p.preplyno, "replyno");
    EXPECT_EQ(std::tie(p.Len_t_s, p.Len_t_l, p.Len_c_s, p.len_c_l), std::tuple(4, 80, 0, 5000));
    EXPECT_EQ(p.TransParas, ",title,body,");
    EXPECT_EQ(p.FTPport, 21);
    EXPECT_EQ(p.ftpproxyport, 80);
    EXPECT_EQ(p.FTPpasv, 2);
    EXPECT_EQ(p.postreferer, "");  // only read for log-in publishing
    EXPECT_EQ(p.paralistvalue, "<@a@>1<@/a@>");

    // Log-in publishing makes postreferer read. A set replyfield is kept, an empty TransParas
    // still gives its two commas, and a stored port replaces 21.
    db->Execute("update rule_post set isloginpost = 1, replyfield = 'r', TransParas = '', FTPport = 2121 where id = ?",
                id);
    p = LoadPostRule(*db, id);
    EXPECT_EQ(p.postreferer, "http://t.example/");
    EXPECT_EQ(p.replyfield, "r");
    EXPECT_EQ(p.TransParas, ",,");
    EXPECT_EQ(p.FTPport, 2121);
}

// A rule_post without the four length columns still loads. The limits then take their defaults 0,
// 200, 0 and 5000, whatever Len_t_l held before the drop.
TEST_P(LoaderTest, PostRuleOfADatabaseWithoutLengthLimits) {
    const auto id = Insert("rule_post", {{"name", "p"}, {"Len_t_l", "7"}});
    for (const char* column : {"Len_t_s", "Len_t_l", "Len_c_s", "len_c_l"})
        db->Execute(std::string("alter table rule_post drop column ") + column);
    const PublishRule p = LoadPostRule(*db, id);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(std::tie(p.Len_t_s, p.Len_t_l, p.Len_c_s, p.len_c_l), std::tuple(0, 200, 0, 5000));
}

// A missing table is a store failure and is thrown as StoreError, unlike a missing row, which only
// sets a message.
TEST_P(LoaderTest, DatabaseErrorsReachTheCaller) {
    db->Execute("drop table rule_c");
    EXPECT_THROW(LoadCollectRule(*db, 1, settings), gw::store::StoreError);
}

// Three pages give levels 1 to 3. The list page names no item, the body page names 正文 and 作者
// (their blanks and the blank line dropped), and the comment page names 评论 and 作者 again. Each item
// takes the level of the first page naming it, so 作者 stays at 2, and spfrompage sets paging_level
// to 2.
TEST_P(LoaderTest, ArticleWithItemsAndParameters) {
    const Ids ids = AddValidPlan(
        {{"pagesname", "列表页\r\n正文页\r\n评论页"},
         {"pagesitem", "<@列表页@><@/列表页@>\r\n<@正文页@>正文\r\n 作者 \r\n\r\n<@/正文页@>\r\n<@评论页@>评论\r\n作者<@/评论页@>"},
         {"pagesrule", "<@列表页@><a href=<%fileid%>><@/列表页@>\r\n<@正文页@><a href=<%fileid%>><@/正文页@>"},
         {"spfrompage", "正文页"},
         {"userpararule", "<@正文@> <div><%content%></div> <@/正文@><@作者@>by <%content%><@/作者@>"},
         {"userparaflag", "<@正文@>-1,0,0,清理,-1, ,-1,-1,0,-1<@/正文@><@作者@>-1,-1,0<@/作者@>"}},
        {{"psurl", "src"},
         {"paralistvalue", "<@title@><@/title@>\r\n<@writer@><[作者]> <[TIME=yyyy]><@/writer@>"}});
    const auto id = AddArticle(ids.plan);
    // Filled by LoadArticle with the article's plan.
    PlanRecord plan;
    const ArticleJob a = LoadArticle(*db, id, settings, plan);
    ASSERT_TRUE(a.loaded) << a.message;
    EXPECT_EQ(plan.id, ids.plan);
    EXPECT_EQ(plan.name, "方案A");
    EXPECT_EQ(a.id, id);
    EXPECT_EQ(a.planid, ids.plan);
    EXPECT_EQ(a.error_code, 3);
    EXPECT_EQ(a.listlink, "http://s.example/list.html");
    // stored_title and title keep the blanks of the stored title, while listlink and link come
    // back trimmed.
    EXPECT_EQ(a.stored_title, " 文章一 ");
    EXPECT_EQ(a.title, " 文章一 ");
    EXPECT_EQ(a.link, "http://s.example/a/1.html");
    EXPECT_EQ(a.posttime, "2024-05-06 07:08:09");
    EXPECT_EQ(a.stored_time, a.posttime);
    EXPECT_EQ(a.cj.id, ids.cj);
    EXPECT_EQ(a.key.id, ids.key);
    EXPECT_EQ(a.post.id, ids.post);
    // Four slots, the first holding the trimmed list link.
    EXPECT_EQ(a.page_urls, (std::vector<std::string>{"http://s.example/list.html", "", "", ""}));
    EXPECT_EQ(a.page_texts, std::vector<std::string>(4));
    EXPECT_EQ(a.paging_level, 2);

    struct Expected {
        std::string name;
        int level;
        bool published;
    };
    // The named items come first in page order, then 标题, 缩略图 and 文章网址 at level 0. Only 评论, which
    // no publish parameter refers to, is left unpublished.
    const Expected expected[] = {{"正文", 2, true},  {"作者", 2, true},    {"评论", 3, false},
                                 {"标题", 0, true}, {"缩略图", 0, true}, {"文章网址", 0, true}};
    ASSERT_EQ(a.items.size(), std::size(expected));
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        EXPECT_EQ(a.items[i].name, expected[i].name);
        EXPECT_EQ(a.items[i].page_level, expected[i].level) << expected[i].name;
        EXPECT_EQ(a.items[i].published, expected[i].published) << expected[i].name;
        EXPECT_EQ(a.items[i].value, "");
    }
    const DataItem& body = a.items[0];
    // The rule keeps its blanks while istrimrule is off, as the load at the end of this test
    // shows.
    EXPECT_EQ(body.rule, " <div><%content%></div> ");
    // The ten values of 正文's flag list are read in order, -1 meaning on and 0 off. The fourth
    // value is the cleaning group, and the sixth, a blank, trims to an empty extension.
    EXPECT_TRUE(body.multiple);
    EXPECT_FALSE(body.has_files);
    EXPECT_EQ(body.cleaning_group, "清理");
    EXPECT_TRUE(body.rewrite);
    EXPECT_EQ(body.extension, "");
    EXPECT_TRUE(body.paged);
    EXPECT_TRUE(body.trim);
    EXPECT_FALSE(body.not_empty);
    EXPECT_TRUE(body.decode);
    // Three option values clear every option.
    EXPECT_FALSE(a.items[1].multiple);
    EXPECT_FALSE(a.items[1].has_files);

    // title has an empty template in paralistvalue, so it takes its item's reference. The publish
    // rule's fixed parameters follow: content from pcontent and src from psurl, while title is not
    // added twice.
    const std::vector<std::pair<std::string, std::string>> params = {
        {"title", "<[标题]>"}, {"writer", "<[作者]> <[TIME=yyyy]>"}, {"content", "<[正文]>"}, {"src", "<[文章网址]>"}};
    ASSERT_EQ(a.post_params.size(), params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        EXPECT_EQ(a.post_params[i].name, params[i].first);
        EXPECT_EQ(a.post_params[i].value_template, params[i].second);
        EXPECT_EQ(a.post_params[i].value, "");
    }

    settings.istrimrule = true;
    EXPECT_EQ(LoadArticle(*db, id, settings, plan).items[0].rule, "<div><%content%></div>");
}

// A NULL posttime is filled with the time of loading, and stored_time takes the same value. The
// bounds compare as text, which orders times only while Now keeps a fixed-width, year-first form.
TEST_P(LoaderTest, ArticleWithoutTimeGetsTheCurrentOne) {
    const Ids ids = AddValidPlan();
    const auto id = AddArticle(ids.plan, {{"posttime", std::nullopt}});
    PlanRecord plan;
    const std::string before = Now();
    const ArticleJob a = LoadArticle(*db, id, settings, plan);
    ASSERT_TRUE(a.loaded) << a.message;
    EXPECT_GE(a.posttime, before);
    EXPECT_LE(a.posttime, Now());
    EXPECT_EQ(a.stored_time, a.posttime);
}

// Every item, the fixed ones included, is named on the first page. So each has level 1, no item is
// left for the paging page, and paging_level is -1.
TEST_P(LoaderTest, PagingPageAfterEveryItemLeavesNoPagingLevel) {
    const Ids ids = AddValidPlan({{"pagesname", "正文页\r\n分页"},
                                  {"pagesitem", "<@正文页@>正文\r\n标题\r\n缩略图\r\n文章网址<@/正文页@><@分页@>正文<@/分页@>"},
                                  {"pagesrule", "<@正文页@><%fileid%><@/正文页@>"},
                                  {"spfrompage", "分页"}});
    PlanRecord plan;
    const ArticleJob a = LoadArticle(*db, AddArticle(ids.plan), settings, plan);
    ASSERT_TRUE(a.loaded) << a.message;
    EXPECT_EQ(a.paging_level, -1);
    for (const DataItem& item : a.items) EXPECT_EQ(item.page_level, 1) << item.name;

    // An item that no page lists walks past the paging page.
    db->Execute("update rule_c set pagesitem = '<@正文页@>正文<@/正文页@><@分页@>正文<@/分页@>' where id = ?", ids.cj);
    EXPECT_EQ(LoadArticle(*db, AddArticle(ids.plan), settings, plan).paging_level, 2);
}

// Each case breaks one thing: no id, no row, a NULL or empty title, a missing plan, a plan without
// a collect rule, a missing intermediate rule, a blank list rule, or a bare-scheme publish
// address. Each must leave loaded false with its own message.
TEST_P(LoaderTest, ArticleLoadFailures) {
    const Ids ok = AddValidPlan();
    const auto no_cj_plan = Insert("plan", {{"name", "缺采集"}, {"rulemg", "1"}, {"rulepost", "1"}});
    const auto lost_key_plan = Insert("plan", {{"name", "缺中间"},
                                               {"rulecj", std::to_string(ok.cj)},
                                               {"rulemg", "77"},
                                               {"rulepost", std::to_string(ok.post)}});
    const Ids bad_post = AddValidPlan({}, {{"name", "发布B"}, {"URLpost", "http://"}});
    const Ids bad_cj = AddValidPlan({{"name", "采集B"}, {"RLlisttitle", " "}});
    // The articles are added while the array is built, before any load runs.
    const struct {
        RecordId id;
        std::string message;
    } cases[] = {
        {std::nullopt, "未找到该文章"},
        {12345, "未找到该文章"},
        {AddArticle(ok.plan, {{"title", std::nullopt}}), "未找到该文章"},
        {AddArticle(ok.plan, {{"title", ""}}), "未找到该文章"},
        {AddArticle(999), "未找到选中的方案（）！"},
        {AddArticle(no_cj_plan), "方案（缺采集）的“采集规则”未设置，请修改！"},
        {AddArticle(lost_key_plan), "未找到方案 缺中间 所选择的中间规则！"},
        {AddArticle(bad_cj.plan), "采集规则（采集B）的“列表分析规则”未填，请修改！"},
        {AddArticle(bad_post.plan), "发布规则（发布B）的“发布网址”未设置，请修改！"},
    };
    for (const auto& c : cases) {
        PlanRecord plan;
        const ArticleJob a = LoadArticle(*db, c.id, settings, plan);
        EXPECT_FALSE(a.loaded);
        EXPECT_EQ(a.message, c.message);
    }
}

// Runs without a store. Items come only from the names passed in, and each is published when some
// parameter's template refers to it.
TEST(BuildDataItems, PublishedFlagsAndFixedParameters) {
    ArticleJob a;
    a.cj.pagesname = "正文页";
    a.cj.pagesitem = "<@正文页@>正文\r\nextra<@/正文页@>";
    a.post.ptitle = "title";
    a.post.pcontent = "content";
    // An empty psurl adds no src parameter.
    a.post.psurl = "";
    // An empty template of a fixed parameter takes the item's reference; the name is not repeated.
    a.post.paralistvalue = "<@content@><@/content@><@note@><[EXTRA]>!<@/note@>";
    Settings settings;
    // The reference <[EXTRA]> in note's template is what publishes extra, despite the other letter
    // case. 正文 is reached through content's empty template, which takes <[正文]>.
    BuildDataItems(a, {"正文", "extra", "unused"}, settings);
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_TRUE(a.items[0].published);
    EXPECT_TRUE(a.items[1].published);  // referred to, in any case
    EXPECT_FALSE(a.items[2].published);
    // A name that no page lists gets level 0.
    EXPECT_EQ(a.items[2].page_level, 0);
    ASSERT_EQ(a.post_params.size(), 3u);
    EXPECT_EQ(a.post_params[0].name, "content");
    EXPECT_EQ(a.post_params[0].value_template, "<[正文]>");
    EXPECT_EQ(a.post_params[1].name, "note");
    EXPECT_EQ(a.post_params[2].name, "title");
    EXPECT_EQ(a.post_params[2].value_template, "<[标题]>");

    // A second run starts afresh.
    BuildDataItems(a, {"正文"}, settings);
    EXPECT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.post_params.size(), 3u);
}

}  // namespace
}  // namespace gw::store
