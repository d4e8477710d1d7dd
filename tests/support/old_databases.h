#pragma once
// Databases as older versions of the program left them, written as SQL for the upgrade tests.
// Yes/No columns of these files hold -1 for True, as Jet stored it.
namespace gwtest {

// A file from before 2.4.5: base has neither softver nor id, and every column that a later
// version added is missing. list still refuses duplicate titles and links.
inline constexpr const char* kOldestSchemaSql = R"sql(
create table base (
  delaytime integer, readtimeout integer, isproxy integer, proxyurl text, proxyport integer,
  proxyuser text, proxypwd text, isloginrun integer, ismini integer, isauto integer,
  autoupdate integer, Trojancode text, userAgent text, reccj integer, recmg integer,
  recpost integer, recplan integer, recplansel text
);
create table glist (g_id integer primary key autoincrement, g_name text, g_type text);
create table plan (
  id integer primary key autoincrement, name text, g_id integer, sn integer, rulecj integer,
  rulemg integer, rulepost integer, plandelay integer, postsort integer, selfchk integer,
  chkmode integer, prename text, filepath text, ymdir integer, deldownfile integer,
  forcepost integer, istime integer, autotime text
);
create table rule_c (
  id integer primary key autoincrement, name text, g_id integer, sort integer, getall integer,
  getnum integer, len_t integer, lentl integer, urlattr text, Urllist text, RLlist text,
  RLlisttitle text, Urlfile text, userparaname varchar(255), userpararule text,
  userparaflag text, pagesname text, pagesitem text, pagesrule text, pagesurl text,
  subpageflag integer, RLpage text, RLpageurl text, URLpage text, subpageRL2 text,
  subpageurl2 text, subpagestart text, subpageend text, subpagestep integer, subpagecode text,
  subpageendcode text, subpagepost integer, down integer, filedownsign text, filetype text,
  filedownurl text, zhengliname text, zhengliitem text, URLlogin text, lgcookies text,
  autolist integer, Urlautolist text, autoliststart integer, autolistend integer, autostep integer
);
create table rule_key (
  id integer primary key autoincrement, name text, g_id integer, key_title text, mg_title text,
  mg_content text, imgmark integer, imgmarkfilename text, imgwz integer, imgalpha integer,
  logow real, logoh real
);
create table rule_post (
  id integer primary key autoincrement, name text, g_id integer, URLchk text, URLpost text,
  isreply integer, URLreply text, Len_t_s integer, Len_t_l integer, Len_c_s integer,
  len_c_l integer, ptitle text, pcontent text, puser text, ppsw text, psurl text, pfiles text,
  paralist text, para1 text, userlist text, TransLang integer, TransParas text,
  codepage integer, isubb integer, iscrlf integer, URLfile text, ymupdir integer, FTP integer,
  FTPserver text, FTPport integer, FTPuser text, FTPpsw text, ftppasv integer, pathfile text,
  isloginpost integer, postaddurl text, postcookies text, postokcode text
);
create table list (
  id integer primary key autoincrement, planid integer, title text, link text, litpic text,
  chkflag integer, actionflag integer, posttime text, postflag integer, errflag integer
);
create unique index title on list (title);
create unique index link on list (link);
)sql";

// The columns that 2.4.12 and later added, dropped from a file of the current schema: with the
// old automatic list columns added back, what remains is a file of 2.4.7.
inline constexpr const char* kBackTo247Sql = R"sql(
alter table rule_c drop column usegetpost;
alter table plan drop column postnum;
alter table base drop column productver;
alter table base drop column lockpwd;
alter table plan drop column keepfilename;
alter table rule_c drop column testurl;
alter table list drop column paras;
alter table plan drop column delerrfile;
alter table rule_c drop column usessl;
)sql";

// The automatic list of files from before 2.4.19.
inline constexpr const char* kAutomaticListColumnsSql = R"sql(
alter table rule_c add column autolist integer;
alter table rule_c add column Urlautolist text;
alter table rule_c add column autoliststart integer;
alter table rule_c add column autolistend integer;
alter table rule_c add column autostep integer;
)sql";

}  // namespace gwtest
