/*
 * Checks the SQLite database that CreateDatabase builds in a folder: its tables and their column
 * order, the single base row, the journal mode, column defaults, case-insensitive comparison, id
 * allocation and indexes. Most tests share the NewDatabase fixture, which builds a fresh database
 * for each test in its own temporary folder and opens a Connection on it. The last two tests call
 * CreateDatabase directly to check how it treats the target folder. Rows are read back through the
 * store's row helpers by column name.
 */
#include "store/connection.h"
#include "store/row.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "support/store_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <variant>
#include <vector>

namespace gw::store {
namespace {

// Each test gets a new temporary folder, and db stays empty until SetUp has created the file, so
// the Connection is only constructed once CreateDatabase has succeeded.
class NewDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A failed ASSERT inside SetUp ends the test before its body runs, so no test touches db
        // when creation failed, and the error text is printed with the failure.
        ASSERT_TRUE(CreateDatabase(folder.path(), error)) << error;
        db.emplace(folder.path());
    }

    std::vector<std::string> Columns(const std::string& table) {
        std::vector<std::string> names;
        auto info = db->Query("select name from pragma_table_info(?) order by cid", table);
        while (info.Next()) names.push_back(info.Text(0));
        return names;
    }

    gwtest::TempFolder folder;
    std::optional<Connection> db;
};

// Each of the eight tables is compared with its exact column list, so an added, dropped, renamed
// or reordered column fails and names the table.
TEST_F(NewDatabase, HasTheSevenTablesWithTheirColumnsInOrder) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"base",
         {"id", "softver", "productver", "lockpwd", "delaytime", "readtimeout", "trymax", "isproxy", "proxyurl",
          "proxyport", "proxyuser", "proxypwd", "proxyget", "isloginrun", "ismini", "isauto", "autoupdate",
          "istrimrule", "Trojancode", "userAgent", "acceptlan", "transrule", "transrule2", "transruleyd", "reccj",
          "recmg", "recpost", "recplan", "recplansel"}},
        {"glist", {"g_id", "g_name", "g_type"}},
        {"plan",
         {"id", "name", "g_id", "sn", "rulecj", "rulemg", "rulepost", "plandelay", "dayaction", "postnum",
          "postsort", "selfchk", "chkmode", "prename", "filepath", "ymdir", "keepfilename", "deldownfile",
          "delerrfile", "forcepost", "istime", "autotime"}},
        {"rule_c",
         {"id",          "name",         "g_id",         "isurlencode",    "Compresspage",   "cachecontrol",
          "usegetpost",  "usessl",       "charset",      "sort",           "getall",         "getnum",
          "accessdelay", "len_t",        "lentl",        "urlattr",        "ljxzlw",         "Urllist",
          "RLlist",      "RLlisttitle",  "Urlfile",      "testurl",        "userparaname",   "userpararule",
          "userparaflag", "pagesname",   "pagesitem",    "pagesrule",      "pagesurl",       "subpageflag",
          "spfrompage",  "subpagemax",   "RLpage",       "RLpageurl",      "URLpage",        "subpageRL2",
          "subpageurl2", "subpagestart", "subpageend",   "subpagestep",    "subpagecode",    "spcodevalid",
          "subpageendcode", "spendcodevalid", "subpagepost", "down",       "filedownsign",   "filetype",
          "filedownurl", "zhengliname",  "zhengliitem",  "URLlogin",       "lgcookies"}},
        {"rule_key",
         {"id", "name", "g_id", "key_title", "key_content", "mg_title", "mg_content", "synword", "usenum",
          "psortlevel", "imgmark", "imgmarkfilename", "imgwz", "imgalpha", "logow", "logoh"}},
        {"rule_post",
         {"id",         "name",         "g_id",        "URLchk",      "URLpost",      "isreply",
          "URLreply",   "replyfield",   "Len_t_s",     "Len_t_l",     "Len_c_s",      "len_c_l",
          "iscut",      "ptitle",       "pcontent",    "puser",       "ppsw",         "psurl",
          "pfiles",     "paralist",     "paralistvalue", "para1",     "userlist",     "accountmod",
          "transmod",   "TransLang",    "TransParas",  "codepage",    "isubb",        "iscrlf",
          "URLfile",    "ymupdir",      "FTP",         "FTPserver",   "FTPport",      "FTPuser",
          "FTPpsw",     "ftppasv",      "pathfile",    "ftpdelay",    "ftpisproxy",   "ftpproxyurl",
          "ftpproxyport", "ftpproxyuser", "ftpproxypwd", "isloginpost", "postaddurl", "postcookies",
          "postokcode", "postreferer"}},
        {"list",
         {"id", "planid", "cid", "listlink", "title", "link", "litpic", "paras", "chkflag", "actionflag",
          "posttime", "postflag", "errflag", "tries", "retrytime"}},
        {"plan_lease", {"planid", "holder", "expiry", "turnend", "turnseq"}},
    };
    for (const auto& [table, columns] : expected) {
        EXPECT_EQ(Columns(table), columns) << table;
    }
    // Counts user tables only, since names starting with sqlite_ belong to SQLite itself, such as
    // sqlite_sequence, which AUTOINCREMENT tables create. The expected 8 equals the eight entries
    // of the map, so an extra table also fails.
    const auto tables = gwtest::FirstInt(
        *db, "select count(*) from sqlite_master where type = 'table' and name not like 'sqlite_%'");
    EXPECT_EQ(tables, 8);
}

// A new database starts with exactly one base row; the final Next returning false proves there is
// no second one.
TEST_F(NewDatabase, HoldsOneBaseRowAtTheCurrentVersion) {
    auto row = db->Query("select * from base");
    ASSERT_TRUE(row.Next());
    EXPECT_EQ(ReadText(row, "softver"), "2.6");
    EXPECT_EQ(ReadInt(row, "productver"), 20000);
    EXPECT_EQ(ReadInt(row, "trymax"), 1);
    EXPECT_TRUE(ReadBool(row, "istrimrule"));
    EXPECT_FALSE(ReadBool(row, "proxyget"));
    EXPECT_EQ(ReadText(row, "acceptlan"), "zh-CN");
    EXPECT_EQ(ReadText(row, "lockpwd"), "");
    EXPECT_FALSE(row.Next());
}

// WAL mode is stored in the database file, so a connection opened after creation still reports it.
TEST_F(NewDatabase, UsesTheWalJournal) {
    EXPECT_EQ(gwtest::FirstText(*db, "pragma journal_mode"), "wal");
}

using Expected = std::variant<long long, double, std::string>;

// One expected default; the variant's alternative decides which reader and which comparison the
// loop below uses.
struct ItemDefault {
    const char* table;
    const char* column;
    Expected value;
};

// Each row is inserted with only name and g_id, so every checked column takes the default the
// schema declares for it.
TEST_F(NewDatabase, ItemRowWithOnlyNameAndGroupReadsItsDefaults) {
    const ItemDefault cases[] = {
        {"rule_c", "ljxzlw", std::string("mailto:\r\njavascript:")},
        {"rule_c", "userparaname", std::string("缩略图\r\n标题\r\n正文\r\n文章网址")},
        {"rule_c", "isurlencode", 1LL},
        {"rule_c", "Compresspage", 0LL},
        {"rule_c", "usessl", 1LL},
        {"rule_c", "charset", 0LL},
        {"rule_c", "accessdelay", 0LL},
        {"rule_c", "testurl", std::string()},
        {"rule_c", "spfrompage", std::string()},
        {"rule_c", "subpagemax", 500LL},
        {"rule_c", "spcodevalid", 1LL},
        {"rule_c", "spendcodevalid", 0LL},
        {"rule_c", "subpagestep", 1LL},
        {"rule_key", "key_content", std::string()},
        {"rule_key", "synword", std::string()},
        {"rule_key", "usenum", 0LL},
        {"rule_key", "psortlevel", 1LL},
        {"rule_key", "logow", 1.0},
        {"rule_post", "replyfield", std::string()},
        {"rule_post", "iscut", 0LL},
        {"rule_post", "paralistvalue", std::string()},
        {"rule_post", "accountmod", 0LL},
        {"rule_post", "transmod", 0LL},
        {"rule_post", "ftpdelay", 0LL},
        {"rule_post", "ftpisproxy", 0LL},
        {"rule_post", "ftpproxyport", 80LL},
        {"rule_post", "FTPport", 21LL},
        {"rule_post", "ftpproxyurl", std::string()},
        {"rule_post", "postreferer", std::string()},
        {"plan", "dayaction", 0LL},
        {"plan", "postnum", 0LL},
        {"plan", "keepfilename", 0LL},
        {"plan", "delerrfile", 1LL},
        {"plan", "plandelay", 30LL},
        {"plan", "istime", 0LL},
    };
    // One row per table, so the select below finds this row as the first and only row of each
    // table.
    for (const char* table : {"plan", "rule_c", "rule_key", "rule_post"}) {
        db->Execute(std::string("insert into ") + table + " (name, g_id) values (?, ?)", "新项", 1);
    }
    for (const ItemDefault& c : cases) {
        auto row = db->Query(std::string("select * from ") + c.table);
        ASSERT_TRUE(row.Next()) << c.table;
        // Names the table and column in any failure from the checks that follow.
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // Not null shows that a declared default filled the column rather than leaving it unset.
        EXPECT_FALSE(IsNull(row, c.column));
        // Integers compare exactly as 64-bit values, the double case uses EXPECT_DOUBLE_EQ, which
        // allows a few units of rounding, and anything else is compared as text.
        if (const auto* number = std::get_if<long long>(&c.value)) {
            EXPECT_EQ(ReadInt64(row, c.column), *number);
        } else if (const auto* real = std::get_if<double>(&c.value)) {
            EXPECT_DOUBLE_EQ(ReadDouble(row, c.column), *real);
        } else {
            EXPECT_EQ(ReadText(row, c.column), std::get<std::string>(c.value));
        }
    }
}

// The three rule columns have no default, so a new plan refers to no rule until one is set.
TEST_F(NewDatabase, PlanRulesStayUnsetUntilChosen) {
    db->Execute("insert into plan (name, g_id) values (?, ?)", "p", 1);
    auto row = db->Query("select * from plan");
    ASSERT_TRUE(row.Next());
    EXPECT_TRUE(IsNull(row, "rulecj"));
    EXPECT_TRUE(IsNull(row, "rulemg"));
    EXPECT_TRUE(IsNull(row, "rulepost"));
}

// Now is read before and after the insert to bound the default posttime.
TEST_F(NewDatabase, NewArticleIsUnprocessedAndStampedWithTheInsertTime) {
    const std::string before = Now();
    db->Execute("insert into list (planid, link, title) values (?, ?, ?)", 3, "http://a.example/1", "标题");
    const std::string after = Now();
    auto row = db->Query("select * from list");
    ASSERT_TRUE(row.Next());
    EXPECT_FALSE(ReadBool(row, "actionflag"));
    EXPECT_FALSE(ReadBool(row, "postflag"));
    EXPECT_FALSE(ReadBool(row, "chkflag"));
    EXPECT_FALSE(IsNull(row, "errflag"));
    EXPECT_EQ(ReadInt(row, "errflag"), 0);
    EXPECT_EQ(ReadInt(row, "cid"), 0);
    const std::string stamp = ReadText(row, "posttime");
    // These compare strings, so they hold only while Now and the column default share a format
    // whose text order follows time order.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

// Each stored value differs from the searched one only in letter case, yet plain = must still
// match one row for list.link, list.title, plan.name and glist.g_name.
TEST_F(NewDatabase, TitlesLinksAndNamesCompareWithoutCase) {
    db->Execute("insert into list (planid, link, title) values (?, ?, ?)", 1, "HTTP://Site.Example/A.html",
                "Breaking NEWS");
    db->Execute("insert into plan (name, g_id) values (?, ?)", "Daily Plan", 1);
    db->Execute("insert into glist (g_name, g_type) values (?, ?)", "Sport", "plan");
    EXPECT_EQ(gwtest::FirstInt(*db, "select count(*) from list where link = 'http://site.example/a.html'"),
              1);
    EXPECT_EQ(gwtest::FirstInt(*db, "select count(*) from list where title = 'breaking news'"), 1);
    EXPECT_EQ(gwtest::FirstInt(*db, "select count(*) from plan where name = 'DAILY PLAN'"), 1);
    EXPECT_EQ(gwtest::FirstInt(*db, "select count(*) from glist where g_name = 'sport'"), 1);
}

// No unique constraint covers link or title, so the second identical insert succeeds.
TEST_F(NewDatabase, TwoArticlesMayShareTitleAndLink) {
    for (int i = 0; i < 2; ++i) {
        db->Execute("insert into list (planid, link, title) values (?, ?, ?)", 1, "http://a.example/x", "same");
    }
    EXPECT_EQ(gwtest::FirstInt(*db, "select count(*) from list"), 2);
}

// With a plain rowid key, deleting the highest id lets the next insert reuse it, so id 1 would
// come back here. Requiring a larger id holds only if ids keep counting past deleted ones, as
// AUTOINCREMENT does.
TEST_F(NewDatabase, IdsNeverRepeatAfterADelete) {
    db->Execute("insert into list (planid, link, title) values (?, ?, ?)", 1, "l1", "t1");
    const std::int64_t first = db->LastInsertId();
    db->Execute("delete from list where id = ?", first);
    db->Execute("insert into list (planid, link, title) values (?, ?, ?)", 1, "l2", "t2");
    EXPECT_GT(db->LastInsertId(), first);
}

TEST_F(NewDatabase, IndexesServeTheWorkQueueDuplicateChecksAndArticleLists) {
    std::vector<std::string> indexed;
    auto indexes = db->Query(
        "select group_concat(ii.name, ',') from pragma_index_list('list') il, pragma_index_info(il.name) ii "
        "where il.origin = 'c' group by il.name order by 1");
    while (indexes.Next()) indexed.push_back(indexes.Text(0));
    EXPECT_EQ(indexed, (std::vector<std::string>{"link", "planid,actionflag,id", "postflag,id", "title"}));
}

// The file already at gw.db is not a database. CreateDatabase must fail, say so in the error, and
// leave the bytes as they were.
TEST(CreateDatabase, NeverReplacesAnExistingFile) {
    gwtest::TempFolder folder;
    const auto file = folder.path() / "gw.db";
    { std::ofstream(file) << "the user's data"; }
    std::string error;
    EXPECT_FALSE(CreateDatabase(folder.path(), error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's data");
}

// The target's parent folders do not exist yet, and CreateDatabase creates both levels.
TEST(CreateDatabase, MakesTheFolderAndLeavesOnlyTheDatabase) {
    gwtest::TempFolder folder;
    const auto target = folder.path() / "a" / "b";
    std::string error;
    ASSERT_TRUE(CreateDatabase(target, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(target)) names.push_back(entry.path().filename());
    // Only gw.db remains: no journal, WAL or other file is left beside it after creation.
    EXPECT_EQ(names, std::vector<std::string>{"gw.db"});
}

}  // namespace
}  // namespace gw::store
