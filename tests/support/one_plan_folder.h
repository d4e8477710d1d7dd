#pragma once
// A gw.db with one plan: a collection rule over the list page at `list_url` taking a title and a
// body from each article, and a publish rule aimed at a port where nothing listens, so an article
// is worked and then waits.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <string>

namespace gwtest {

inline void WriteOnePlan(const std::filesystem::path& db_file, const std::string& list_url) {
    SQLite::Database db(db_file.string(), SQLite::OPEN_READWRITE);
    SQLite::Statement rule(db,
                           "insert into rule_c (id, name, Urllist, RLlist, RLlisttitle, pagesname, pagesitem, "
                           "userpararule) values (1, 'c', ?, '<ul><%content%></ul>', '<a href=\"<%fileid%>\">"
                           "<%title%></a>', 'p', '<@p@>标题\r\n正文<@/p@>', ?)");
    rule.bind(1, list_url);
    rule.bind(2, "<@标题@><h1><%content%></h1><@/标题@><@正文@><div><%content%></div><@/正文@>");
    rule.exec();
    db.exec("insert into rule_key (id, name) values (1, 'k');"
            "insert into rule_post (id, name, URLpost, ptitle, paralistvalue) values (1, 'p', "
            "'http://127.0.0.1:1/post.php', 'title', '<[正文]>');"
            "insert into plan (id, name, rulecj, rulemg, rulepost) values (1, 'plan', 1, 1, 1);");
}

}  // namespace gwtest
