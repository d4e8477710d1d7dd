#include "store/schema.h"

#include "store/connection.h"
#include "store/safe_file.h"

#include <SQLiteCpp/Transaction.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace gw::store {
namespace {

// Item tables keep id first and name second: copying an item and the rule text export rely on it.
// Columns without a documented default get the value a NULL would read as, or the value the editor
// shows for an empty field, so that a row holding only name and g_id is a usable item. The rule ids
// of a plan stay NULL so that the plan check reports them as not set.
const char* const kSchema = R"sql(
create table base (
  id integer constraint primarykey primary key autoincrement,
  softver text default '',
  productver integer default 20000,
  lockpwd text default '',
  delaytime integer default 30,
  readtimeout integer default 60,
  trymax integer default 1,
  isproxy integer default 0,
  proxyurl text default '',
  proxyport integer default 0,
  proxyuser text default '',
  proxypwd text default '',
  proxyget integer default 0,
  isloginrun integer default 0,
  ismini integer default 0,
  isauto integer default 0,
  autoupdate integer default 0,
  istrimrule integer default 1,
  Trojancode text default '',
  userAgent text default '',
  acceptlan text default 'zh-CN',
  transrule text default '',
  transrule2 text default '',
  transruleyd text default '',
  reccj integer default 0,
  recmg integer default 0,
  recpost integer default 0,
  recplan integer default 0,
  recplansel text default ''
);

create table glist (
  g_id integer primary key autoincrement,
  g_name text collate nocase default '',
  g_type text collate nocase default ''
);

create table plan (
  id integer primary key autoincrement,
  name text collate nocase,
  g_id integer,
  sn integer default 0,
  rulecj integer,
  rulemg integer,
  rulepost integer,
  plandelay integer default 30,
  dayaction integer default 0,
  postnum integer default 0,
  postsort integer default 0,
  selfchk integer default 0,
  chkmode integer default 0,
  prename text default '',
  filepath text default '',
  ymdir integer default 0,
  keepfilename integer default 0,
  deldownfile integer default 0,
  delerrfile integer default 1,
  forcepost integer default 0,
  istime integer default 0,
  autotime text default ''
);

create table rule_c (
  id integer primary key autoincrement,
  name text collate nocase,
  g_id integer,
  isurlencode integer default 1,
  Compresspage integer default 0,
  cachecontrol integer default 0,
  usegetpost integer default 0,
  usessl integer default 1,
  charset integer default 0,
  sort integer default 0,
  getall integer default 0,
  getnum integer default 10,
  accessdelay integer default 0,
  len_t integer default 1,
  lentl integer default 255,
  urlattr text default ('href' || char(13, 10) || 'src'),
  ljxzlw text default ('mailto:' || char(13, 10) || 'javascript:'),
  Urllist text default '',
  RLlist text default '',
  RLlisttitle text default '',
  Urlfile text default '',
  testurl text default '',
  userparaname text default ('缩略图' || char(13, 10) || '标题' || char(13, 10) || '正文' || char(13, 10) || '文章网址'),
  userpararule text default '',
  userparaflag text default '',
  pagesname text default '',
  pagesitem text default '',
  pagesrule text default '',
  pagesurl text default '',
  subpageflag integer default 0,
  spfrompage text default '',
  subpagemax integer default 500,
  RLpage text default '',
  RLpageurl text default '',
  URLpage text default '',
  subpageRL2 text default '',
  subpageurl2 text default '',
  subpagestart text default '',
  subpageend text default '',
  subpagestep integer default 1,
  subpagecode text default '',
  spcodevalid integer default 1,
  subpageendcode text default '',
  spendcodevalid integer default 0,
  subpagepost integer default 0,
  down integer default 0,
  filedownsign text default '',
  filetype text default '',
  filedownurl text default '',
  zhengliname text default '',
  zhengliitem text default '',
  URLlogin text default '',
  lgcookies text default ''
);

create table rule_key (
  id integer primary key autoincrement,
  name text collate nocase,
  g_id integer,
  key_title text default '',
  key_content text default '',
  mg_title text default '',
  mg_content text default '',
  synword text default '',
  usenum integer default 0,
  psortlevel integer default 1,
  imgmark integer default 0,
  imgmarkfilename text default '',
  imgwz integer default 9,
  imgalpha integer default 255,
  logow real default 1,
  logoh real default 1
);

create table rule_post (
  id integer primary key autoincrement,
  name text collate nocase,
  g_id integer,
  URLchk text default '',
  URLpost text default '',
  isreply integer default 0,
  URLreply text default '',
  replyfield text default '',
  Len_t_s integer default 0,
  Len_t_l integer default 200,
  Len_c_s integer default 0,
  len_c_l integer default 5000,
  iscut integer default 0,
  ptitle text default '',
  pcontent text default '',
  puser text default '',
  ppsw text default '',
  psurl text default '',
  pfiles text default '',
  paralist text default '',
  paralistvalue text default '',
  para1 text default '',
  userlist text default '',
  accountmod integer default 0,
  transmod integer default 0,
  TransLang integer default 0,
  TransParas text default '',
  codepage integer default 0,
  isubb integer default 0,
  iscrlf integer default 0,
  URLfile text default '',
  ymupdir integer default 0,
  FTP integer default 0,
  FTPserver text default '',
  FTPport integer default 21,
  FTPuser text default '',
  FTPpsw text default '',
  ftppasv integer default 1,
  pathfile text default '',
  ftpdelay integer default 0,
  ftpisproxy integer default 0,
  ftpproxyurl text default '',
  ftpproxyport integer default 80,
  ftpproxyuser text default '',
  ftpproxypwd text default '',
  isloginpost integer default 0,
  postaddurl text default '',
  postcookies text default '',
  postokcode text default '',
  postreferer text default ''
);

create table list (
  id integer primary key autoincrement,
  planid integer,
  cid integer default 0,
  listlink text default '',
  title text collate nocase,
  link text collate nocase,
  litpic text default '',
  paras text default '',
  chkflag integer default 0,
  actionflag integer default 0,
  posttime text default (datetime('now', 'localtime')),
  postflag integer default 0,
  errflag integer default 0,
  tries integer default 0,
  retrytime text default ''
);

create index list_work on list (planid, actionflag, id);
create index list_link on list (link);
create index list_title on list (title);
create index list_posted on list (postflag, id);
)sql";

// Not one of the seven: the leases of the workers that share the store (plan_lease.h). expiry and
// turnend (the end of the plan's last turn) are seconds since the epoch, so that lapsing never
// depends on a time zone; turnseq numbers the ends of turns in their order, since many end within
// one second. A free plan keeps its row with an empty holder.
const char* const kLeaseTable = R"sql(
create table if not exists plan_lease (
  planid integer primary key,
  holder text not null default '',
  expiry integer not null default 0,
  turnend integer not null default 0,
  turnseq integer not null default 0
);
)sql";

void RemoveDatabaseFiles(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(file.string() + suffix, ec);
    }
}

void BuildDatabase(const std::filesystem::path& file, const std::function<void(SQLite::Database&)>& fill) {
    // SQLite gives its journal files the mode of the database file: created 0600 here, none of
    // them is ever readable by other users.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + file.string());
    ::fchmod(fd, kPrivateFileMode);
    ::close(fd);
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
    db.exec("pragma journal_mode=wal");
    CreateSchema(db);
    if (fill) fill(db);
}

// Puts the finished file in place without ever replacing an existing gw.db: a hard link fails when
// the name is taken. Filesystems without hard links fall back to a checked rename.
bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        RemoveDatabaseFiles(from);
        return true;
    }
    const int link_error = errno;
    if (link_error == EEXIST) {
        error = to.string() + " already exists; it is left as it is";
        return false;
    }
    if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP) {
        error = "cannot write " + to.string() + ": " + std::strerror(link_error);
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) {
        error = to.string() + " already exists; it is left as it is";
        return false;
    }
    std::filesystem::rename(from, to, ec);
    if (ec) {
        error = "cannot write " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

const std::string& SchemaSql() {
    static const std::string sql = std::string(kSchema) + kLeaseTable;
    return sql;
}

const std::string& LeaseTableSql() {
    static const std::string sql = kLeaseTable;
    return sql;
}

void CreateSchema(SQLite::Database& db) {
    SQLite::Transaction transaction(db);
    db.exec(SchemaSql());
    SQLite::Statement insert(db, "insert into base (softver) values (?)");
    insert.bind(1, kSchemaVersion);
    insert.exec();
    transaction.commit();
}

bool CreateDatabase(const std::filesystem::path& folder, std::string& error) {
    return CreateDatabaseWith(folder, {}, error);
}

bool CreateDatabaseWith(const std::filesystem::path& folder, const std::function<void(SQLite::Database&)>& fill,
                        std::string& error) {
    const std::filesystem::path target = folder / kDatabaseFileName;
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        error = target.string() + " already exists; it is left as it is";
        return false;
    }
    if (!CreateFolders(folder, kPrivateFolderMode, error)) return false;
    // Built under a name of its own so that a failure never leaves a half-made gw.db behind.
    const std::filesystem::path work = folder / ("gw.db." + std::to_string(::getpid()) + ".new");
    RemoveDatabaseFiles(work);
    try {
        BuildDatabase(work, fill);
    } catch (const std::exception& e) {
        RemoveDatabaseFiles(work);
        error = "cannot create " + target.string() + ": " + e.what();
        return false;
    }
    if (!MoveIntoPlace(work, target, error)) {
        RemoveDatabaseFiles(work);
        return false;
    }
    SyncFolder(folder);
    error.clear();
    return true;
}

}  // namespace gw::store
