/*
 * Tests the schema upgrade by building old files (the oldest schema, 2.4.4, 2.4.7 through
 * Write247, or the current schema stamped with any version), running UpgradeSchema and reading
 * back columns, values and backup files. The fixture routes the upgrade's message, progress and
 * pump hooks into its own vectors and counter, and StepsRun filters the progress down to the "step
 * ..." lines. Working and dated backups are checked by path, and RestoreLeftOverBackup plays the
 * next start, so several tests call Run and RestoreLeftOverBackup in the order the program would.
 */
#include "store/upgrade.h"

#include "store/schema.h"
#include "support/temp_folder.h"
#include "store/upgrade_backup.h"
#include "support/database_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gw::store {
namespace {

using gwtest::Columns;
using gwtest::Value;
using gwtest::WriteDatabase;

// Each test gets a fresh TempFolder, and every path helper points inside it, so tests never share
// files.
class Upgrade : public ::testing::Test {
protected:
    std::filesystem::path Database() const { return folder.path() / "gw.db"; }
    std::filesystem::path Backup() const { return folder.path() / kWorkingBackupName; }
    // DatedBackupName() is evaluated at each call; the tests compare it with the file the upgrade
    // made, so both must produce the same name.
    std::filesystem::path Dated() const { return folder.path() / DatedBackupName(); }
    // As the cases show, a null reads back as "NULL" and an empty string as "", so the two can be
    // told apart.
    std::string Get(const std::string& sql) const { return Value(Database(), sql); }
    // The -wal and -shm companions go too, so the file written next does not meet a log left by
    // the previous one; a missing file is not an error for remove.
    void RemoveDatabase() const {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Database().string() + suffix);
    }

    // Messages and progress are cleared so each result reflects only this call; pumps is not
    // cleared and counts across calls.
    UpgradeResult Run() {
        messages.clear();
        progress.clear();
        UpgradeHooks hooks;
        hooks.message = [this](const std::string& text) { messages.push_back(text); };
        hooks.progress = [this](const std::string& text) { progress.push_back(text); };
        hooks.pump = [this] { ++pumps; };
        return UpgradeSchema(folder.path(), hooks);
    }

    // rfind from position 0 is a prefix test: "step 2.4.19: failed" is kept, while cause lines
    // such as a disk error text are dropped.
    std::vector<std::string> StepsRun() const {
        std::vector<std::string> steps;
        for (const std::string& line : progress) {
            if (line.rfind("step ", 0) == 0) steps.push_back(line);
        }
        return steps;
    }

    // Fields are written by the hook lambdas in Run, which capture this.
    gwtest::TempFolder folder;
    std::vector<std::string> messages;
    std::vector<std::string> progress;
    int pumps = 0;
};

// Rows that drive each conversion: isproxy 2, ymdir and ftppasv -1, an automatic list with a
// padded, mixed-case ListId, a first page with two items split by CRLF, and subpageflag 1. The
// deleted row moves rule_c's next id to 4, and the index must survive the rebuild of rule_c.
constexpr const char* kOldestRows = R"sql(
insert into base (delaytime, isproxy) values (30, 2);
insert into plan (name, ymdir) values ('p', -1);
insert into rule_c (name, Urllist, autolist, Urlautolist, autoliststart, autolistend, autostep, pagesitem,
                    subpageflag, userparaflag, subpageendcode)
  values ('c', 'http://a/first.html', -1, ' http://a/list_<%ListId%>.html ', 1, 10, 2,
          '<@第一页@>标题' || char(13, 10) || '正文<@/第一页@>', 1,
          '<@标题@>0,0,0, <@/标题@><@正文@>-1,0,0, <@/正文@>', 'no');
insert into rule_c (name) values ('second');
insert into rule_c (name) values ('deleted');
delete from rule_c where name = 'deleted';
create index rule_c_name on rule_c (name);
insert into rule_key (name) values ('k');
insert into rule_post (name, paralist, para1, ymupdir, ftppasv) values ('p', '标题=title', 'typeid=2', -1, -1);
insert into list (planid, title, link) values (1, 't', 'http://a/1');
)sql";

// A freshly created current-schema file is the reference, so any column the schema gains is
// demanded of the upgrade too.
TEST_F(Upgrade, TheOldestFileGetsEveryColumnOfTheCurrentSchema) {
    WriteDatabase(Database(), {gwtest::kOldestSchemaSql, kOldestRows});
    const std::filesystem::path current = folder.path() / "current.db";
    WriteDatabase(current, {SchemaSql()});

    // Messages are for failures only; a clean run leaves them empty.
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    EXPECT_TRUE(messages.empty());
    // The oldest file runs every step, starting with the base step 2.4.5.
    EXPECT_EQ(StepsRun(), (std::vector<std::string>{"step 2.4.5: done", "step 2.4.12: done", "step 2.4.18: done",
                                                    "step 2.4.19: done", "step 2.4.22: done", "step 2.4.23: done",
                                                    "step 2.5: done", "step 2.6: done"}));
    // plan_lease is absent from the oldest file, so the upgrade must create it.
    for (const char* table : {"base", "glist", "plan", "rule_c", "rule_key", "rule_post", "list", "plan_lease"}) {
        const auto expected = Columns(current, table);
        const auto upgraded = Columns(Database(), table);
        // set_difference needs sorted input; Columns returns a set (count is used on it later),
        // which keeps its names sorted.
        std::vector<std::string> missing, extra;
        std::set_difference(expected.begin(), expected.end(), upgraded.begin(), upgraded.end(),
                            std::back_inserter(missing));
        std::set_difference(upgraded.begin(), upgraded.end(), expected.begin(), expected.end(),
                            std::back_inserter(extra));
        EXPECT_TRUE(missing.empty()) << table << " lacks " << ::testing::PrintToString(missing);
        // The old automatic-list columns stay in rule_c after their values move into Urllist; they
        // are the only extras allowed.
        const std::vector<std::string> old_list = {"autoliststart", "autolist", "autolistend", "autostep",
                                                   "urlautolist"};
        if (std::string(table) == "rule_c") {
            EXPECT_EQ(std::set<std::string>(extra.begin(), extra.end()),
                      std::set<std::string>(old_list.begin(), old_list.end()));
        } else {
            EXPECT_TRUE(extra.empty()) << table << " has " << ::testing::PrintToString(extra);
        }
    }
}

// Each row pins one value after the whole chain. For the automatic list, start 1, end 10 and step
// 2 become "<%s=noloop,1,10,2,1%>", whose last number repeats the start; the padding around
// Urlautolist is trimmed and the row with a null Urllist keeps its null.
TEST_F(Upgrade, TheOldestFileGetsTheValuesOfEveryStep) {
    WriteDatabase(Database(), {gwtest::kOldestSchemaSql, kOldestRows});
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);

    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select softver from base", "2.6"},
        {"select id from base", "1"},
        {"select delaytime from base", "30"},
        {"select trymax from base", "1"},
        {"select istrimrule from base", "1"},
        {"select acceptlan from base", "zh-CN"},
        {"select transrule || transrule2 || transruleyd from base", ""},
        {"select proxyget from base", "0"},
        {"select isproxy from base", "0"},
        {"select productver from base", "20000"},
        {"select lockpwd from base", ""},
        {"select ymdir from plan", "1"},
        {"select dayaction from plan", "0"},
        {"select postnum from plan", "0"},
        {"select keepfilename from plan", "0"},
        {"select delerrfile from plan", "1"},
        {"select Compresspage from rule_c where name='c'", "0"},
        {"select charset from rule_c where name='c'", "0"},
        {"select accessdelay from rule_c where name='c'", "0"},
        {"select isurlencode from rule_c where name='c'", "1"},
        {"select spcodevalid from rule_c where name='c'", "1"},
        {"select spendcodevalid from rule_c where name='c'", "0"},
        {"select ljxzlw from rule_c where name='c'", ""},
        {"select cachecontrol from rule_c where name='c'", "0"},
        {"select subpagemax from rule_c where name='c'", "500"},
        {"select usegetpost from rule_c where name='c'", "0"},
        {"select testurl from rule_c where name='c'", ""},
        {"select usessl from rule_c where name='c'", "0"},
        {"select subpageendcode from rule_c where name='c'", ""},
        {"select spfrompage from rule_c where name='c'", "第一页"},
        {"select userparaflag from rule_c where name='c'", "<@标题@>0,0,0, <@/标题@><@正文@>-1,0,0, ,0, ,-1<@/正文@>"},
        {"select Urllist from rule_c where name='c'",
         "http://a/first.html\r\nhttp://a/list_<%s=noloop,1,10,2,1%>.html"},
        {"select Urllist from rule_c where name='second'", "NULL"},
        {"select key_content || synword from rule_key", ""},
        {"select usenum from rule_key", "0"},
        {"select psortlevel from rule_key", "1"},
        {"select ftpisproxy from rule_post", "0"},
        {"select ftpproxyport from rule_post", "80"},
        {"select ftpproxyurl || ftpproxyuser || ftpproxypwd || postreferer from rule_post", ""},
        {"select iscut from rule_post", "0"},
        {"select ymupdir from rule_post", "1"},
        {"select ftpdelay from rule_post", "0"},
        {"select transmod from rule_post", "0"},
        {"select accountmod from rule_post", "0"},
        {"select ftppasv from rule_post", "1"},
        // The follow-up makes the reply field 正文, which the conversion then reads as "the content".
        {"select replyfield from rule_post", ""},
        {"select paralist from rule_post", "title\r\ntypeid"},
        {"select paralistvalue from rule_post", "<@title@><[标题]><@/title@><@typeid@>2<@/typeid@>"},
        {"select listlink || paras from list", ""},
        {"select cid from list", "0"},
        {"select count(*) from sqlite_master where name in ('title', 'link')", "0"},
        {"select count(*) from sqlite_master where name = 'rule_c_name'", "1"},
    };
    // The SQL is streamed on failure, since many cases share one expected value.
    for (const auto& c : cases) EXPECT_EQ(Get(c.sql), c.expected) << c.sql;
}

// Inserts after the upgrade leave most columns out, so they show the defaults of the upgraded
// tables rather than of the old ones.
TEST_F(Upgrade, NewRowsOfAnUpgradedFileGetTheNewDefaults) {
    WriteDatabase(Database(), {gwtest::kOldestSchemaSql, kOldestRows});
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    WriteDatabase(Database(),
                  {"insert into rule_c (name) values ('new')", "insert into rule_post (name) values ('new')",
                   "insert into list (planid, title, link) values (1, 't', 'http://a/1')"});

    EXPECT_EQ(Get("select userparaname from rule_c where name='new'"), "缩略图\r\n标题\r\n正文\r\n文章网址");
    EXPECT_EQ(Get("select ljxzlw from rule_c where name='new'"), "mailto:\r\njavascript:");
    EXPECT_EQ(Get("select usessl from rule_c where name='new'"), "1");
    // The rebuilt table never gives out the id of a deleted rule again.
    EXPECT_EQ(Get("select id from rule_c where name='new'"), "4");
    EXPECT_EQ(Get("select replyfield from rule_post where name='new'"), "");
    // The count of 2 shows the new list row is added beside the old one.
    EXPECT_EQ(Get("select count(*) from list"), "2");
}

// A 2.4.7 file skips 2.4.5, so its publish rule keeps the old paralist, para1 and reply field;
// only later steps touch it. Here start 3, end 1, step 1 give "<%s=noloop,3,1,1,3%>", and isproxy
// 2 and ftppasv -1 are still mapped to 0 and 1.
TEST_F(Upgrade, AFileOf247RunsTheChainButNotTheBaseStep) {
    gwtest::Write247(Database(), {R"sql(
        update base set isproxy = 2;
        insert into rule_c (name, Urllist, autolist, Urlautolist, autoliststart, autolistend, autostep)
          values ('auto', 'http://a/first.html', -1, 'http://a/<%listid%>.html', 3, 1, 1);
        insert into rule_post (name, paralist, para1, paralistvalue, replyfield, ftppasv)
          values ('old', '标题=title', 'typeid=2', '', '评论', -1);
    )sql"});
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    EXPECT_EQ(StepsRun(),
              (std::vector<std::string>{"step 2.4.12: done", "step 2.4.18: done", "step 2.4.19: done",
                                        "step 2.4.22: done", "step 2.4.23: done", "step 2.5: done", "step 2.6: done"}));
    EXPECT_EQ(Get("select softver from base"), "2.6");
    EXPECT_EQ(Get("select isproxy from base"), "0");
    EXPECT_EQ(Get("select Urllist from rule_c"), "http://a/first.html\r\nhttp://a/<%s=noloop,3,1,1,3%>.html");
    EXPECT_EQ(Get("select paralist || '|' || para1 || '|' || replyfield from rule_post"), "标题=title|typeid=2|评论");
    EXPECT_EQ(Get("select ftppasv from rule_post"), "1");

    // The dated backup holds the file as it was, and the working backup is gone.
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    // The dated backup is the untouched 2.4.7 file, including its unconverted Urllist.
    ASSERT_TRUE(std::filesystem::exists(Dated()));
    EXPECT_EQ(Value(Dated(), "select softver from base"), "2.4.7");
    EXPECT_EQ(Value(Dated(), "select Urllist from rule_c"), "http://a/first.html");
}

// Equal, longer-form, newer and non-numeric versions all count as not older, so nothing runs, no
// backup is made and softver stays as written.
TEST_F(Upgrade, CurrentNewerAndLetterVersionsRunNoStepAndMakeNoBackup) {
    for (const char* version : {"2.6", "2.6.0.0", "2.7", "abc"}) {
        RemoveDatabase();
        gwtest::WriteCurrentSchemaAt(Database(), version);
        const UpgradeResult result = Run();
        EXPECT_TRUE(result.ok) << version;
        // With no step run, the result still carries a build number: 20000 where the file holds
        // none other.
        EXPECT_EQ(result.productver, 20000) << version;
        EXPECT_TRUE(StepsRun().empty()) << version << ::testing::PrintToString(progress);
        EXPECT_EQ(Get("select softver from base"), version);
        EXPECT_FALSE(std::filesystem::exists(Backup())) << version;
        EXPECT_FALSE(std::filesystem::exists(Dated())) << version;
    }
}

// The result carries the build number read from base before any step: 20417 is returned as stored,
// while null, or a 2.4.7 file whose base lacks the column, gives 20000, which 2.4.12 then writes.
TEST_F(Upgrade, TheRecordedBuildNumberIsReadBeforeTheSteps) {
    gwtest::WriteCurrentSchemaAt(Database(), "2.6", {"update base set productver = 20417"});
    EXPECT_EQ(Run().productver, 20417);
    gwtest::WriteDatabase(Database(), {"update base set productver = null"});
    EXPECT_EQ(Run().productver, 20000);
    RemoveDatabase();
    gwtest::Write247(Database());  // productver is added by 2.4.12
    EXPECT_EQ(Run().productver, 20000);
    EXPECT_EQ(Get("select productver from base"), "20000");
}

// Rules of every form, converted by one upgrade from 2.4.4.
TEST_F(Upgrade, ConversionsOfPublishRules) {
    // Third case: names and values in paralist are trimmed, and an entry with an empty side or no
    // '=' is dropped. In para1 the value after the first '=' is kept with its leading blank ("
    // a=b"). A 评论 reply field appends a gwreply entry and becomes "gwreply", while 正文 or an empty
    // field becomes "".
    const struct {
        const char* paralist;
        const char* paralistvalue;
        const char* para1;
        const char* replyfield;
        const char* expected_paralist;
        const char* expected_values;
        const char* expected_replyfield;
    } cases[] = {
        // Already in the new form.
        {"title", "<@title@><[标题]><@/title@>", "", "回复", "title", "<@title@><[标题]><@/title@>", "回复"},
        // Only the reply block: not converted yet, and the replies go to the content.
        {"标题=title", "<@gwreply@><[gwreply]><@/gwreply@>", "", "评论", "title", "<@title@><[标题]><@/title@>", ""},
        {" 标题 = title \r\n正文=content\r\n=nothing\r\n作者=\r\nnoequals", "",
         "typeid=2\r\n=x\r\nsource= a=b\r\nnoequals", "评论", "title\r\ncontent\r\ntypeid\r\nsource\r\ngwreply",
         "<@title@><[标题]><@/title@><@content@><[正文]><@/content@><@typeid@>2<@/typeid@><@source@> a=b<@/source@>"
         "<@gwreply@><[评论]><@/gwreply@>",
         "gwreply"},
        {"标题=title", "", "", "正文", "title", "<@title@><[标题]><@/title@>", ""},
        {"标题=title", "", "", "", "title", "<@title@><[标题]><@/title@>", ""},
    };
    gwtest::WriteCurrentSchemaAt(Database(), "2.4.4");
    {
        // The file is new, so the rows get ids 1 to 5 in case order, which the checks below count
        // on.
        SQLite::Database db(Database(), SQLite::OPEN_READWRITE);
        for (const auto& c : cases) {
            SQLite::Statement insert(db,
                                     "insert into rule_post (name, paralist, paralistvalue, para1, replyfield) "
                                     "values ('r', ?, ?, ?, ?)");
            insert.bind(1, c.paralist);
            insert.bind(2, c.paralistvalue);
            insert.bind(3, c.para1);
            insert.bind(4, c.replyfield);
            insert.exec();
        }
    }
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    // At least one pump per converted row, so the caller's interface is serviced during the
    // conversion.
    EXPECT_GE(pumps, static_cast<int>(std::size(cases)));
    int id = 0;
    for (const auto& c : cases) {
        const std::string row = " from rule_post where id=" + std::to_string(++id);
        EXPECT_EQ(Get("select paralist" + row), c.expected_paralist) << id;
        EXPECT_EQ(Get("select paralistvalue" + row), c.expected_values) << id;
        EXPECT_EQ(Get("select replyfield" + row), c.expected_replyfield) << id;
    }
}

// The first page block that lists a 正文 line names spfrompage; "正文图片" is not a match. With
// subpageflag non-zero or null, only the 正文 flag entry is completed to ",0, ,-1". A non-zero
// autolist appends CRLF and the converted Urlautolist, giving a leading CRLF when Urllist is
// empty.
TEST_F(Upgrade, ConversionsOfCollectionRulesAndAutomaticLists) {
    const struct {
        const char* values;  // pagesitem, subpageflag, userparaflag, autolist, Urllist, Urlautolist, start, end, step
        const char* expected_page;
        const char* expected_flags;
        const char* expected_urllist;
    } cases[] = {
        {"'<@第一页@>标题' || char(13,10) || '正文<@/第一页@>', 0, '<@正文@>0,0,0, <@/正文@>', 0, 'u', '', 0, 0, 0",
         "第一页", "<@正文@>0,0,0, <@/正文@>", "u"},
        // The content item listed by a later page.
        {"'<@列表@>标题<@/列表@>' || char(13,10) || '<@内容页@>正文' || char(13,10) || '作者<@/内容页@>', 0, '', 0, "
         "'u', '', 0, 0, 0",
         "内容页", "", "u"},
        {"'<@页@>正文图片<@/页@>', 0, '', 0, 'u', '', 0, 0, 0", "", "", "u"},
        {"'', 1, '<@正文@>0,0,0, <@/正文@>', 0, 'u', '', 0, 0, 0", "", "<@正文@>0,0,0, ,0, ,-1<@/正文@>", "u"},
        {"'', 2, '<@标题@>0,0,0, <@/标题@>' || char(13,10) || '<@正文@>0,0,0, ,0<@/正文@>', 0, 'u', '', 0, 0, 0", "",
         "<@标题@>0,0,0, <@/标题@>\r\n<@正文@>0,0,0, ,0, ,-1<@/正文@>", "u"},
        {"'', 1, '<@正文@>0,0,0, ,0, <@/正文@>', 0, 'u', '', 0, 0, 0", "", "<@正文@>0,0,0, ,0, ,-1<@/正文@>", "u"},
        {"'', 1, '<@正文@>0,0,0, ,0, ,-1<@/正文@>', 0, 'u', '', 0, 0, 0", "", "<@正文@>0,0,0, ,0, ,-1<@/正文@>", "u"},
        {"'', null, '<@正文@>0,0,0, <@/正文@>', 0, 'u', '', 0, 0, 0", "", "<@正文@>0,0,0, ,0, ,-1<@/正文@>", "u"},
        {"'', 0, '', -1, 'http://a/first.html', ' http://a/list_<%ListId%>.html ', 1, 10, 2", "", "",
         "http://a/first.html\r\nhttp://a/list_<%s=noloop,1,10,2,1%>.html"},
        {"'', 0, '', 1, '', 'http://b/<%listid%>/<%LISTID%>', 5, 1, 1", "", "",
         "\r\nhttp://b/<%s=noloop,5,1,1,5%>/<%s=noloop,5,1,1,5%>"},
    };
    gwtest::WriteCurrentSchemaAt(Database(), "2.4.4");
    {
        SQLite::Database db(Database(), SQLite::OPEN_READWRITE);
        for (const auto& c : cases) {
            // Each values string is spliced into the SQL as written, so the case text must be
            // valid SQL.
            db.exec(std::string("insert into rule_c (name, pagesitem, subpageflag, userparaflag, autolist, Urllist, "
                                "Urlautolist, autoliststart, autolistend, autostep) values ('c', ") +
                    c.values + ")");
        }
    }
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    int id = 0;
    for (const auto& c : cases) {
        const std::string row = " from rule_c where id=" + std::to_string(++id);
        EXPECT_EQ(Get("select spfrompage" + row), c.expected_page) << id;
        EXPECT_EQ(Get("select userparaflag" + row), c.expected_flags) << id;
        EXPECT_EQ(Get("select Urllist" + row), c.expected_urllist) << id;
    }
}

// A step that fails shows its message, keeps what ran before it and leaves the backup of the
// file as it was; the version is not recorded.
TEST_F(Upgrade, AFailedStepShowsItsMessageAndKeepsTheBackup) {
    const struct {
        const char* name;
        bool oldest;
        const char* change;
        const char* message;
        const char* kept_column;  // table.column added by a step before the failure, or empty
        bool backup;              // the failure comes after the backup
    } cases[] = {
        {"softver", true, "drop table base; create view base as select 30 as delaytime",
         "基本信息表[base]更新失败,请手动加入文本字段[softver]或使用最新数据库!", "", false},
        {"base step", true, "drop table rule_key",
         "文章表[rule_key]更新失败,请手动加入备注字段[key_content]或使用最新数据库!", "list.listlink", true},
        {"2.4.19 query", false, "alter table rule_c drop column autolist", "2.4.19版数据升级失败，请重试!",
         "plan.keepfilename", true},
        {"2.5", false, "drop table list", "表[list]更新失败,请手动修改字段[paras]为备注类型或使用最新数据库!",
         "rule_c.testurl", true},
    };
    for (const auto& c : cases) {
        // The folder is emptied between cases so a backup left by one case cannot be mistaken for
        // the next one's.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
        if (c.oldest) {
            WriteDatabase(Database(), {gwtest::kOldestSchemaSql, "insert into base (delaytime) values (30)", c.change});
        } else {
            gwtest::Write247(Database(), {c.change});
        }
        EXPECT_FALSE(Run().ok) << c.name;
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
        // softver is only read when the failure came after the backup; in the first case base is a
        // view without that column.
        if (c.backup) {
            EXPECT_EQ(Get("select softver from base"), c.oldest ? "" : "2.4.7") << c.name;
        }
        ASSERT_EQ(std::filesystem::exists(Backup()), c.backup) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Dated())) << c.name;
        // An empty kept_column means no step ran before the failure.
        if (*c.kept_column) {
            const std::string column = c.kept_column;
            const std::string table = column.substr(0, column.find('.'));
            const std::string name = column.substr(column.find('.') + 1);
            EXPECT_TRUE(Columns(Database(), table).count(name)) << c.name;
            EXPECT_FALSE(Columns(Backup(), table).count(name)) << c.name;
        }
    }
}

// A conversion of 2.4.5 that fails at one row rolls back as a whole, the log names the row, and
// the upgrade goes on: a row that can never be converted must not fail every later start.
TEST_F(Upgrade, AFailedConversionOfRulesRollsBackAndTheUpgradeGoesOn) {
    const struct {
        const char* name;
        const char* refused_table;
        const char* expected_line;
        const char* expected_paralist;
        const char* expected_flags;
    } cases[] = {
        {"publish rules", "rule_post",
         "the conversion of publish rules rolled back at rule_post id 2 (b): refused; every row of rule_post keeps its "
         "old form",
         "标题=title|标题=title", "<@正文@>0,0,0, ,0, ,-1<@/正文@>"},
        {"collection rules", "rule_c",
         "the conversion of collection rules rolled back at rule_c id 2 (b): refused; every row of rule_c keeps its "
         "old form",
         "title|title", "<@正文@>0,0,0, <@/正文@>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
        gwtest::WriteCurrentSchemaAt(
            Database(), "2.4.4",
            {"insert into rule_post (name, paralist) values ('a', '标题=title'), ('b', '标题=title')",
             "insert into rule_c (name, subpageflag, userparaflag) values ('a', 1, '<@正文@>0,0,0, <@/正文@>'), "
             "('b', 1, '<@正文@>0,0,0, <@/正文@>')",
             std::string("create trigger refuse before update on ") + c.refused_table +
                 " when old.name = 'b' begin select raise(abort, 'refused'); end"});
        ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
        EXPECT_TRUE(messages.empty());
        EXPECT_NE(std::find(progress.begin(), progress.end(), c.expected_line), progress.end())
            << ::testing::PrintToString(progress);
        EXPECT_EQ(Get("select softver from base"), "2.6");
        EXPECT_EQ(Get("select group_concat(paralist, '|') from rule_post"), c.expected_paralist);
        EXPECT_EQ(Get("select userparaflag from rule_c where name='a'"), c.expected_flags);
        // Finished: nothing is left for the next start to restore.
        EXPECT_FALSE(std::filesystem::exists(Backup()));
        EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::None);
    }
}

// The trigger blocks any update of Urllist, so 2.4.19 fails after 2.4.12 and 2.4.18 ran;
// keepfilename, added before 2.4.19, is left in gw.db.
TEST_F(Upgrade, AFailureInTheMiddleIsRepairedFromTheBackupAtTheNextStart) {
    gwtest::Write247(Database(), {R"sql(
        insert into rule_c (name, Urllist, autolist, Urlautolist, autoliststart, autolistend, autostep)
          values ('auto', 'http://a/first.html', 1, 'http://a/<%listid%>.html', 1, 9, 1);
        create trigger refuse before update of Urllist on rule_c begin select raise(abort, 'refused'); end;
    )sql"});
    EXPECT_FALSE(Run().ok);
    EXPECT_EQ(StepsRun(), (std::vector<std::string>{"step 2.4.12: done", "step 2.4.18: done", "step 2.4.19: failed"}));
    EXPECT_TRUE(Columns(Database(), "plan").count("keepfilename"));

    // Every start restores the file as it was before the first attempt, however often it fails.
    ASSERT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Restored);
    EXPECT_FALSE(Columns(Database(), "plan").count("keepfilename"));
    // The second failed run does not replace the backup with its partly upgraded file: the backup
    // still lacks keepfilename.
    EXPECT_FALSE(Run().ok);
    EXPECT_FALSE(Columns(Backup(), "plan").count("keepfilename"));

    // The cause is gone from the backup (as a repaired file would be): the next start succeeds.
    WriteDatabase(Backup(), {"drop trigger refuse"});
    ASSERT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Restored);
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    // Start 1, end 9, step 1 give "<%s=noloop,1,9,1,1%>".
    EXPECT_EQ(Get("select Urllist from rule_c"), "http://a/first.html\r\nhttp://a/<%s=noloop,1,9,1,1%>.html");
    EXPECT_EQ(Get("select softver from base"), "2.6");
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::None);
}

// The second run finds today's dated name taken; it deletes its working backup instead of
// overwriting the first dated file.
TEST_F(Upgrade, ASecondUpgradeOnTheSameDayKeepsTheFirstDatedBackup) {
    gwtest::Write247(Database(), {"insert into plan (name) values ('first')"});
    ASSERT_TRUE(Run().ok);
    RemoveDatabase();
    gwtest::Write247(Database(), {"insert into plan (name) values ('second')"});
    ASSERT_TRUE(Run().ok) << ::testing::PrintToString(progress);
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    EXPECT_EQ(Value(Dated(), "select name from plan"), "first");
    EXPECT_EQ(Get("select name from plan"), "second");
}

// A backup that can be neither renamed (today's name is taken) nor deleted (here: a folder with
// something in it) outlives a successful upgrade. The next start must not put it back.
TEST_F(Upgrade, ABackupLeftByASuccessfulUpgradeIsNeverRestored) {
    gwtest::Write247(Database(), {"insert into plan (name) values ('upgraded')"});
    // A folder with content at the working backup's path cannot be deleted, and a file at the
    // dated name blocks the rename.
    std::filesystem::create_directories(Backup() / "held");
    WriteDatabase(Dated(), {"create table t (x)"});
    ASSERT_TRUE(Run().ok);
    ASSERT_TRUE(std::filesystem::exists(Backup()));
    // Stale leaves gw.db alone; restoring here would undo a finished upgrade.
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Stale);
    EXPECT_EQ(Get("select softver || name from base, plan"), "2.6upgraded");

    // Once it can be moved, the next start moves it and goes on.
    std::filesystem::remove(Dated());
    // Retired means the leftover was moved out of the way, again without touching gw.db.
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Retired);
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    EXPECT_EQ(Get("select softver || name from base, plan"), "2.6upgraded");
}

}  // namespace
}  // namespace gw::store
