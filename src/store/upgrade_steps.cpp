// The column steps of the upgrade. The statements are the Jet ones in SQLite's words: Yes/No
// columns are integers holding 1 or 0, Text and Memo are text, and string literals take single
// quotes. A type change needs no statement (SQLite keeps any value in any column), but its
// follow-up still runs; what ALTER TABLE cannot do here (a new primary key, a changed default)
// rebuilds the table.
#include "store/upgrade_steps.h"

#include "store/row.h"
#include "store/transaction.h"
#include "store/schema.h"
#include "store/table_rebuild.h"

#include "store/sqlite_backend.h"

#include <exception>

namespace gw::store::upgrade {
namespace {

// RunColumnStep runs a Missing step only when the column is absent, and a Present step only when
// it exists.
enum class Kind { Missing, Present };

struct ColumnStep {
    const char* table;
    const char* column;
    Kind kind;
    const char* statement;           // nullptr: nothing to change in SQLite
    void (*change)(Connection& db);  // what a statement cannot do, or nullptr
    const char* follow_up;           // nullptr: none; its failure is ignored
    // The text passed to Run::Message when the statement or change throws.
    const char* message;
};

// A step run when the column is missing: it adds the column.
constexpr ColumnStep Add(const char* table, const char* column, const char* statement, const char* follow_up,
                         const char* message) {
    // Add steps have no change function; the statement does all the work.
    return {table, column, Kind::Missing, statement, nullptr, follow_up, message};
}

// A step run when the column exists: a change of its type in Jet.
constexpr ColumnStep Retype(const char* table, const char* column, const char* follow_up, const char* message) {
    // With neither a statement nor a change, a Retype step cannot fail; when the column exists it
    // only runs the follow-up.
    return {table, column, Kind::Present, nullptr, nullptr, follow_up, message};
}

// The four built-in data items, as the default of new collection rules.
constexpr const char* kItemNamesDefault = "'缩略图\r\n标题\r\n正文\r\n文章网址'";

// The id column is an integer primary key, so it aliases the rowid. The rebuild keeps rowids, so
// existing rows get their old rowids as ids.
void AddBaseId(Connection& db) {
    const auto edited = WithLeadingColumn(TableSql(SqliteDatabase(db), "base"),
                                          "id integer constraint primarykey primary key autoincrement");
    // An empty or unreadable CREATE text becomes StoreError, which RunColumnStep reports with the
    // step's message.
    if (!edited) throw StoreError("the definition of table base cannot be read");
    RebuildTable(SqliteDatabase(db), "base", *edited);
}

void SetItemNamesDefault(Connection& db) {
    const std::string sql = TableSql(SqliteDatabase(db), "rule_c");
    const auto edited = WithColumnDefault(sql, "userparaname", kItemNamesDefault);
    if (!edited) throw StoreError("the definition of rule_c.userparaname cannot be read");
    // The rebuild runs only when the default actually changes, so a table that already has it is
    // left untouched on every later start.
    if (*edited != sql) RebuildTable(SqliteDatabase(db), "rule_c", *edited);
}

// These run in order, and the first failure stops RunBaseStep; the steps already applied stay.
// Each follow-up overwrites the column in existing rows. Usually that matches the default, but
// replyfield gives existing rows a different text from its '' default.
const ColumnStep kTableA[] = {
    Add("list", "listlink", "alter table list add column listlink text default ''", "update list set listlink=''",
        "文章表[list]更新失败,请手动加入备注字段[listlink]或使用最新数据库!"),
    Add("rule_key", "key_content", "alter table rule_key add column key_content text default ''",
        "update rule_key set key_content=''",
        "文章表[rule_key]更新失败,请手动加入备注字段[key_content]或使用最新数据库!"),
    Add("rule_key", "synword", "alter table rule_key add column synword text default ''",
        "update rule_key set synword=''", "文章表[rule_key]更新失败,请手动加入备注字段[synword]或使用最新数据库!"),
    Add("rule_c", "Compresspage", "alter table rule_c add column Compresspage integer default 0",
        "update rule_c set Compresspage=0", "文章表[rule_c]更新失败,请手动加入布尔字段[Compresspage]或使用最新数据库!"),
    Add("rule_c", "charset", "alter table rule_c add column charset integer default 0", "update rule_c set charset=0",
        "文章表[rule_c]更新失败,请手动加入整数字段[charset]或使用最新数据库!"),
    Add("base", "transrule", "alter table base add column transrule text default ''", "update base set transrule=''",
        "基本信息表[base]更新失败,请手动加入备注字段[transrule]或使用最新数据库!"),
    Add("base", "transrule2", "alter table base add column transrule2 text default ''", "update base set transrule2=''",
        "基本信息表[base]更新失败,请手动加入备注字段[transrule2]或使用最新数据库!"),
    Add("rule_post", "ftpisproxy", "alter table rule_post add column ftpisproxy integer default 0",
        "update rule_post set ftpisproxy=0", "表[rule_post]更新失败,请手动加入整数字段[ftpisproxy]或使用最新数据库!"),
    Add("rule_post", "ftpproxyport", "alter table rule_post add column ftpproxyport integer default 80",
        "update rule_post set ftpproxyport=80",
        "表[rule_post]更新失败,请手动加入整数字段[ftpproxyport]或使用最新数据库!"),
    Add("rule_post", "ftpproxyurl", "alter table rule_post add column ftpproxyurl text default ''",
        "update rule_post set ftpproxyurl=''",
        "表[rule_post]更新失败,请手动加入文本字段[ftpproxyURL]或使用最新数据库!"),
    Add("rule_post", "ftpproxyuser", "alter table rule_post add column ftpproxyuser text default ''",
        "update rule_post set ftpproxyuser=''",
        "表[rule_post]更新失败,请手动加入文本字段[ftpproxyuser]或使用最新数据库!"),
    Add("rule_post", "ftpproxypwd", "alter table rule_post add column ftpproxypwd text default ''",
        "update rule_post set ftpproxypwd=''",
        "表[rule_post]更新失败,请手动加入文本字段[ftpproxypwd]或使用最新数据库!"),
    Add("rule_post", "iscut", "alter table rule_post add column iscut integer default 0",
        "update rule_post set iscut=0", "表[rule_post]更新失败,请手动加入布尔字段[iscut]或使用最新数据库!"),
    // Yes/No became a number: the old True stands for year-and-month folders.
    Retype("rule_post", "ymupdir", "update rule_post set ymupdir=1 where ymupdir=-1",
           "系统表[rule_post]更新失败,请手动更改字段[ymupdir]类型为整数或使用最新数据库!"),
    Retype("plan", "ymdir", "update plan set ymdir=1 where ymdir=-1",
           "系统表[plan]更新失败,请手动更改字段[ymdir]类型为整数或使用最新数据库!"),
    Add("base", "trymax", "alter table base add column trymax integer default 1", "update base set trymax=1",
        "系统表[base]更新失败,请手动加入整数字段[trymax]或使用最新数据库!"),
    Add("rule_c", "accessdelay", "alter table rule_c add column accessdelay integer default 0",
        "update rule_c set accessdelay=0", "表[rule_c]更新失败,请手动加入整数字段[accessdelay]或使用最新数据库!"),
    Add("rule_post", "ftpdelay", "alter table rule_post add column ftpdelay integer default 0",
        "update rule_post set ftpdelay=0", "表[rule_post]更新失败,请手动加整数字段[ftpdelay]或使用最新数据库!"),
    Add("rule_c", "isurlencode", "alter table rule_c add column isurlencode integer default 1",
        "update rule_c set isurlencode=1", "表[rule_c]更新失败,请手动加入布尔字段[isurlencode]或使用最新数据库!"),
    Add("rule_post", "transmod", "alter table rule_post add column transmod integer default 0",
        "update rule_post set transmod=0", "表[rule_post]更新失败,请手动加入整数字段[transmod]或使用最新数据库!"),
    Add("base", "transruleyd", "alter table base add column transruleyd text default ''",
        "update base set transruleyd=''", "基本信息表[base]更新失败,请手动加入备注字段[transruleyd]或使用最新数据库!"),
    Add("base", "istrimrule", "alter table base add column istrimrule integer default 1",
        "update base set istrimrule=1", "基本信息表[base]更新失败,请手动加入布尔字段[istrimrule]或使用最新数据库!"),
    Add("base", "acceptlan", "alter table base add column acceptlan text default 'zh-CN'",
        "update base set acceptlan='zh-CN'", "表[base]更新失败,请手动加入文本字段[acceptlan]或使用最新数据库!"),
    // The key and its primary-key constraint come in one rebuild, so the constraint cannot fail apart.
    {"base", "id", Kind::Missing, nullptr, &AddBaseId, nullptr,
     "表[base]更新失败,请手动加入自动编号字段[id]或使用最新数据库!"},
    Add("rule_post", "postreferer", "alter table rule_post add column postreferer text default ''",
        "update rule_post set postreferer=''",
        "表[rule_post]更新失败,请手动加入备注字段[postreferer]或使用最新数据库!"),
    Add("rule_post", "replyfield", "alter table rule_post add column replyfield text default ''",
        "update rule_post set replyfield='正文'",
        "表[rule_post]更新失败,请手动加入文本字段[replyfield]或使用最新数据库!"),
    Add("base", "proxyget", "alter table base add column proxyget integer default 0", "update base set proxyget=0",
        "表[base]更新失败,请手动加入布尔字段[proxyget]或使用最新数据库!"),
};

// These run after the list indexes are dropped. userparaname is a Present step, so it needs the
// column to exist already.
const ColumnStep kTableC[] = {
    Add("rule_key", "usenum", "alter table rule_key add column usenum integer default 0",
        "update rule_key set usenum=0", "表[rule_key]更新失败,请手动加入整数字段[usenum]或使用最新数据库!"),
    Add("rule_key", "psortlevel", "alter table rule_key add column psortlevel integer default 1",
        "update rule_key set psortlevel=1", "表[rule_key]更新失败,请手动加入整数字段[psortlevel]或使用最新数据库!"),
    Add("plan", "dayaction", "alter table plan add column dayaction integer default 0", "update plan set dayaction=0",
        "表[plan]更新失败,请手动加入整数字段[dayaction]或使用最新数据库!"),
    Add("rule_post", "paralistvalue", "alter table rule_post add column paralistvalue text default ''",
        "update rule_post set paralistvalue=''",
        "表[rule_post]更新失败,请手动加入备注字段[paralistvalue]或使用最新数据库!"),
    Add("rule_post", "accountmod", "alter table rule_post add column accountmod integer default 0",
        "update rule_post set accountmod=0", "表[rule_post]更新失败,请手动加入布尔字段[accountmod]或使用最新数据库!"),
    {"rule_c", "userparaname", Kind::Present, nullptr, &SetItemNamesDefault, nullptr,
     "表[rule_c]更新失败,请手动加入备注字段[userparaname]或使用最新数据库!"},
    Add("rule_c", "spcodevalid", "alter table rule_c add column spcodevalid integer default 1",
        "update rule_c set spcodevalid=1", "表[rule_c]更新失败,请手动加入整数字段[spcodevalid]或使用最新数据库!"),
    Add("rule_c", "spendcodevalid", "alter table rule_c add column spendcodevalid integer default 0",
        "update rule_c set spendcodevalid=0", "表[rule_c]更新失败,请手动加入整数字段[spendcodevalid]或使用最新数据库!"),
    Add("list", "cid", "alter table list add column cid integer default 0", "update list set cid=0",
        "表[list]更新失败,请手动加入整数字段[cid]或使用最新数据库!"),
    // Existing rules get no exceptions; new ones default to the two.
    Add("rule_c", "ljxzlw", "alter table rule_c add column ljxzlw text default 'mailto:\r\njavascript:'",
        "update rule_c set ljxzlw=''", "表[rule_c]更新失败,请手动加入备注字段[ljxzlw]或使用最新数据库!"),
    Add("rule_c", "cachecontrol", "alter table rule_c add column cachecontrol integer default 0",
        "update rule_c set cachecontrol=0", "表[rule_c]更新失败,请手动加入布尔字段[cachecontrol]或使用最新数据库!"),
    Add("rule_c", "spfrompage", "alter table rule_c add column spfrompage text default ''",
        "update rule_c set spfrompage=''", "表[rule_c]更新失败,请手动加入文本字段[spfrompage]或使用最新数据库!"),
    Add("rule_c", "subpagemax", "alter table rule_c add column subpagemax integer default 500",
        "update rule_c set subpagemax=500", "表[rule_c]更新失败,请手动加入整数字段[subpagemax]或使用最新数据库!"),
};

// These single steps each belong to one chain step further down, not to a table.
const ColumnStep kUseGetPost =
    Add("rule_c", "usegetpost", "alter table rule_c add column usegetpost integer default 0",
        "update rule_c set usegetpost=0", "表[rule_c]更新失败,请手动加入布尔字段[usegetpost]或使用最新数据库!");
const ColumnStep kPostNum =
    Add("plan", "postnum", "alter table plan add column postnum integer default 0", "update plan set postnum=0",
        "表[plan]更新失败,请手动加入整数字段[postnum]或使用最新数据库!");
// New rows default to 0, while existing rows get 20000, the value of kDefaultProductVer.
// UpgradeResult.productver was read before this step ran.
const ColumnStep kProductVer =
    Add("base", "productver", "alter table base add column productver integer default 0",
        "update base set productver=20000", "表[base]更新失败,请手动加入整数字段[productver]或使用最新数据库!");
const ColumnStep kLockPwd =
    Add("base", "lockpwd", "alter table base add column lockpwd text default ''", "update base set lockpwd=''",
        "表[base]更新失败,请手动加入文本字段[lockpwd]或使用最新数据库!");
const ColumnStep kKeepFileName =
    Add("plan", "keepfilename", "alter table plan add column keepfilename integer default 0",
        "update plan set keepfilename=0", "表[plan]更新失败,请手动加入布尔字段[keepfilename]或使用最新数据库!");
const ColumnStep kTestUrl =
    Add("rule_c", "testurl", "alter table rule_c add column testurl text default ''", "update rule_c set testurl=''",
        "表[rule_c]更新失败,请手动添加备注字段[testurl]或使用最新数据库!");
// An old True (-1) becomes passive mode.
const ColumnStep kFtpPasv = Retype("rule_post", "ftppasv", "update rule_post set ftppasv=1 where ftppasv<0",
                                   "表[rule_post]更新失败,请手动修改字段[ftppasv]为数字类型或使用最新数据库!");
const ColumnStep kParas =
    Add("list", "paras", "alter table list add column paras text default ''", "update list set paras=''",
        "表[list]更新失败,请手动修改字段[paras]为备注类型或使用最新数据库!");
const ColumnStep kDelErrFile =
    Add("plan", "delerrfile", "alter table plan add column delerrfile integer default 1",
        "update plan set delerrfile=1", "表[plan]更新失败,请手动修改字段[delerrfile]为布尔类型或使用最新数据库!");
// Existing rules keep plain connections; new ones default to SSL.
const ColumnStep kUseSsl =
    Add("rule_c", "usessl", "alter table rule_c add column usessl integer default 1", "update rule_c set usessl=0",
        "表[rule_c]更新失败,请手动修改字段[usessl]为布尔类型或使用最新数据库!");

// Example: Add("list","cid",...) on a file that already has cid gives present=true, which is not
// Present, so the step returns true without work. TableHasColumn is false for a missing table, so
// a Missing step then tries its statement and fails with its message.
bool RunColumnStep(Run& run, const ColumnStep& step) {
    const bool present = TableHasColumn(run.db, step.table, step.column);
    if (present != (step.kind == Kind::Present)) return true;
    try {
        if (step.statement) run.db.Execute(step.statement);
        // The change runs after the statement, and both are inside one try. Either throwing logs
        // table.column, shows the message and stops the upgrade.
        if (step.change) step.change(run.db);
    } catch (const std::exception& e) {
        run.Progress(std::string(step.table) + "." + step.column + ": " + e.what());
        run.Message(step.message);
        return false;
    }
    // The follow-up runs only after success. TryExecute only logs its failure, so it never fails
    // the step.
    if (step.follow_up) run.TryExecute(step.follow_up);
    return true;
}

// Stops at the first false; steps are not in a transaction, so those already run stay applied.
template <std::size_t N>
bool RunColumnSteps(Run& run, const ColumnStep (&steps)[N]) {
    for (const ColumnStep& step : steps) {
        if (!RunColumnStep(run, step)) return false;
    }
    return true;
}

// Older files refused two articles with the same title or link through unique indexes of
// these names; a missing index is no failure.
void DropListIndex(Run& run, const std::string& name) {
    bool found = false;
    {
        // sql is not null leaves out indexes created automatically by UNIQUE or PRIMARY KEY
        // constraints, which drop index cannot remove. Name and table are compared without case.
        Rows index = run.db.Query(
            "select 1 from sqlite_master where type='index' and name=? collate nocase "
            "and tbl_name='list' collate nocase and sql is not null",
            name);
        // The query is closed at the end of this block, so it is no longer open when the drop
        // runs.
        found = index.Next();
    }
    // A failed drop is only logged.
    if (found) run.TryExecute("drop index \"" + name + "\"");
}

// The isproxy fix sits between the column steps. Any failing column step stops the whole step.
bool Step2_4_12(Run& run) {
    if (!RunColumnStep(run, kUseGetPost) || !RunColumnStep(run, kPostNum)) return false;
    // Proxy kind 2 of older files means no proxy.
    run.TryExecute("update base set isproxy=0 where isproxy=2");
    return RunColumnStep(run, kProductVer) && RunColumnStep(run, kLockPwd);
}

// Each of these fails at its first failing column step; ChainSteps gives them their versions.
bool Step2_4_18(Run& run) { return RunColumnStep(run, kKeepFileName); }
bool Step2_4_22(Run& run) { return RunColumnStep(run, kTestUrl); }
bool Step2_4_23(Run& run) { return RunColumnStep(run, kFtpPasv); }
bool Step2_5(Run& run) { return RunColumnStep(run, kParas) && RunColumnStep(run, kDelErrFile); }
bool Step2_6(Run& run) { return RunColumnStep(run, kUseSsl); }

// The retry bookkeeping of the article queue. Added by presence, not by version: a file at the
// current version written before these columns existed gains them at its next start.
const ColumnStep kTries = Add("list", "tries", "alter table list add column tries integer default 0", nullptr,
                              "表[list]更新失败,请手动加入整数字段[tries]或使用最新数据库!");
// There is no follow-up: ADD COLUMN's default already fills the existing rows.
const ColumnStep kRetryTime = Add("list", "retrytime", "alter table list add column retrytime text default ''",
                                  nullptr, "表[list]更新失败,请手动加入文本字段[retrytime]或使用最新数据库!");

}  // namespace

// Used for follow-ups and small fixes whose failure must not stop the upgrade; any exception is
// logged and swallowed.
void Run::TryExecute(const std::string& sql) const {
    try {
        db.Execute(sql);
    } catch (const std::exception& e) {
        Progress("ignored: " + sql + ": " + e.what());
    }
}

bool TableHasColumn(Connection& db, const std::string& table, const std::string& column) {
    try {
        // limit 1 fetches at most one row; the result is used only for its column names. Any
        // error, such as a missing table, gives false.
        const Rows query = db.Query("select * from \"" + table + "\" limit 1");
        return HasColumn(query, column);
    } catch (const std::exception&) {
        return false;
    }
}

// The conversions come last because they write replyfield (kTableA) and paralistvalue and
// spfrompage (kTableC), which must exist by then.
bool RunBaseStep(Run& run) {
    if (!RunColumnSteps(run, kTableA)) return false;
    // DropListIndex's query can throw; that is logged and the step goes on.
    try {
        DropListIndex(run, "title");
        DropListIndex(run, "link");
    } catch (const std::exception& e) {
        run.Progress(std::string("ignored: the indexes of list: ") + e.what());
    }
    // rule_post.urlreply widened to 250 characters: SQLite text has no width.
    if (!RunColumnSteps(run, kTableC)) return false;
    // A placeholder of older files, compared without case as Jet did.
    run.TryExecute("update rule_c set subpageendcode='' where subpageendcode='No' collate nocase");
    // With OnError::go_on, both conversions return false only when their query cannot be opened; a
    // rolled-back conversion still returns true.
    return ConvertPublishRules(run) && ConvertCollectionRules(run);
}

// These are checked by presence at every start, whatever softver says.
bool AddRetryColumns(Run& run) { return RunColumnStep(run, kTries) && RunColumnStep(run, kRetryTime); }

bool AddLeaseTable(Run& run) {
    try {
        SqliteDatabase(run.db).exec(LeaseTableSql());
        for (const char* column : {"turnend", "turnseq"}) {
            if (!TableHasColumn(run.db, "plan_lease", column))
                run.db.Execute(std::string("alter table plan_lease add column ") + column + " integer not null default 0");
        }
        return true;
    } catch (const std::exception& e) {
        run.Progress(std::string("cannot create table plan_lease: ") + e.what());
        // The same text goes to both the log and the message, since it has no dedicated message
        // string.
        run.Message(std::string("cannot create table plan_lease: ") + e.what());
        return false;
    }
}

const std::vector<ChainStep>& ChainSteps() {
    // Built once. Each entry's minimum is the version before it, so RunSteps, walking the list in
    // order, runs them one after another from the stored version. The 2.4.19 conversion uses
    // OnError::fail, so a rollback there fails the upgrade.
    static const std::vector<ChainStep> steps = {
        {"2.4.12", "2.4.5", &Step2_4_12},
        {"2.4.18", "2.4.12", &Step2_4_18},
        {"2.4.19", "2.4.18", &ConvertAutomaticLists},
        {"2.4.22", "2.4.19", &Step2_4_22},
        {"2.4.23", "2.4.22", &Step2_4_23},
        {"2.5", "2.4.23", &Step2_5},
        {"2.6", "2.5", &Step2_6},
    };
    return steps;
}

}  // namespace gw::store::upgrade
