#pragma once
// A small source site on 127.0.0.1 and a database with one plan over it, for the engine's steps.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/step_context.h"
#include "store/connection.h"
#include "store/item_flags.h"
#include "store/schema.h"
#include "store/settings.h"
#include "support/http_server.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace gwtest {

// The text as GBK bytes.
inline std::string Gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string in = utf8;
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size();
    size_t dst_left = out.size();
    iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

inline std::string Html(const std::string& body) {
    return "<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

class SourceSiteTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gw::store::CreateDatabase(folder.path(), error)) << error;
        db.emplace(folder.path());
        settings.attempts = 1;
        settings.Trojancode = "HIJACKED-PAGE";
        server.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            ++hits[request.path];
            auto hijack = hijacks.find(request.path);
            if (hijack != hijacks.end() && hijack->second > 0) {
                --hijack->second;
                response.set_content("<html>HIJACKED-PAGE</html>", "text/html");
                return;
            }
            auto page = pages.find(request.path);
            if (page == pages.end()) {
                response.status = 404;
                return;
            }
            response.set_content(page->second.first, page->second.second);
        });
        server.Start();

        db->Execute("insert into rule_key (id, name) values (1, ?)", "中间");
        db->Execute("update rule_key set psortlevel=0");
        db->Execute("insert into rule_post (id, name, URLpost, ptitle, paralist, paralistvalue) values (1, ?, ?, ?, ?, ?)",
                    "发布", "http://127.0.0.1:1/post.php", "title", "title\r\ncontent\r\nauthor",
                    "<[标题]>\r\n<[正文]>\r\n<[作者]>");
        db->Execute(
            "insert into rule_c (id, name, Urllist, RLlist, RLlisttitle, sort, getall, getnum, charset, pagesname, "
            "pagesitem, pagesrule, userpararule) values (1, ?, ?, ?, ?, 0, 1, 0, 0, ?, ?, ?, ?)",
            "采集", Url("/list1.html") + "\r\n" + Url("/list2.html"), "<ul class=\"list\"><%content%></ul>",
            "<a href=\"<%fileid%>\"><%title%></a>", "正文页\r\n第二页",
            "<@正文页@>标题\r\n正文<@/正文页@><@第二页@>作者<@/第二页@>",
            "<@正文页@><a id=\"more\" href=\"<%fileid%>\">下一级</a><@/正文页@>",
            "<@标题@><h1><%content%></h1><@/标题@><@正文@><div id=\"body\"><%content%></div><@/正文@>"
            "<@作者@><span class=\"author\"><%content%></span><@/作者@>");
        db->Execute("insert into glist (g_id, g_name, g_type) values (1, ?, 'plan')", "方案组");
        db->Execute("insert into plan (id, name, g_id, rulecj, rulemg, rulepost) values (1, ?, 1, 1, 1, 1)", "方案");
        db->Execute("insert into plan (id, name, g_id, rulecj, rulemg, rulepost) values (2, ?, 1, 1, 1, 1)", "另一方案");

        Serve("/list1.html", Html("<ul class=\"list\"><li><a href=\"a1.html\">第一篇</a></li>"
                                  "<li><a href=\"/a2.html\">第二篇</a></li><li><a href=\"a3.html\">第三篇</a></li></ul>"
                                  "<a href=\"x.html\">列表外</a>"));
        Serve("/list2.html", Html("<ul class=\"list\"><li><a href=\"a4.html\">第四篇</a></li></ul>"));
        for (int i = 1; i <= 4; ++i) {
            const std::string n = std::to_string(i);
            Serve("/a" + n + ".html", Html("<h1> 文章" + n + " </h1><div id=\"body\">正文" + n +
                                           "</div><a id=\"more\" href=\"b" + n + ".html\">下一级</a>"));
            Serve("/b" + n + ".html", Html("<span class=\"author\">作者" + n + "</span>"));
        }
    }

    void Serve(const std::string& path, const std::string& body,
               const std::string& type = "text/html; charset=utf-8") {
        std::lock_guard lock(mutex);
        pages[path] = {body, type};
    }
    void Hijack(const std::string& path, int times) {
        std::lock_guard lock(mutex);
        hijacks[path] = times;
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex);
        return hits[path];
    }
    std::string Url(const std::string& path) const { return server.Url(path); }

    // One column of a rule or plan row; the names are this test's own constants.
    template <typename T>
    void Set(const std::string& table, const std::string& column, const T& value, int id = 1) {
        db->Execute("update " + table + " set " + column + "=? where id=?", value, id);
    }
    void SetFlags(const std::string& item, const gw::store::ItemFlags& flags) {
        std::string column;
        auto query = db->Query("select userparaflag from rule_c where id=1");
        if (query.Next()) column = query.Text(0);
        Set("rule_c", "userparaflag", gw::store::WriteItemFlags(column, item, item, flags));
    }
    std::string Value(const std::string& sql) {
        auto query = db->Query(sql);
        if (!query.Next()) return "(no row)";
        return query.IsNull(0) ? "NULL" : query.Text(0);
    }
    gw::engine::StepContext& Context() {
        context.reset();
        context.emplace(host, state, *db, settings);
        return *context;
    }
    bool HasLine(const std::string& text) const {
        for (const auto& line : host.lines)
            if (line.text == text) return true;
        return false;
    }

    TempFolder folder;
    std::optional<gw::store::Connection> db;
    gw::store::Settings settings;
    std::mutex mutex;
    std::map<std::string, std::pair<std::string, std::string>> pages;
    std::map<std::string, int> hijacks;
    std::map<std::string, int> hits;
    RecordingHost host;
    gw::engine::EngineState state;
    std::optional<gw::engine::StepContext> context;
    // Last, so it stops before anything its handler reads goes away.
    TestHttpServer server;
};

}  // namespace gwtest
