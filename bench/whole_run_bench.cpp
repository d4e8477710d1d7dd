// CPU and peak memory per article of a whole gleanwrightd --once run: a local source site of N
// articles of about 200 KB (list page, title and body items) and a local target that accepts the
// form posts. Prints user + system CPU in all and per published article, the peak resident
// memory and the wall time.
// With --scrapy SPIDER, the same job is then done by that Scrapy spider (bench/scrapy_spider.py,
// Debian's python3-scrapy) against the same site, and both are printed with their ratio.
// Arguments: [N] [--scrapy SPIDER] [wrapper ...], e.g. `whole_run_bench 30 perf record -o f --`.
#include <SQLiteCpp/Database.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

// About 200 KB of article body: paragraphs with relative links and a little markup to clean.
std::string ArticleBody(int n) {
    std::string body;
    body.reserve(210'000);
    for (int i = 0; body.size() < 200'000; ++i) {
        body += "<p class=\"para\">第" + std::to_string(n) + "篇第" + std::to_string(i) +
                "段：清河镇举办首届冬季农产品展销会，<a href=\"/tag/" + std::to_string(i) +
                ".html\">标签</a><script>track()</script><span style=\"color:red\">注</span>"
                " The market opened at nine and the stalls stayed open until dusk.</p>\r\n";
    }
    return body;
}

struct Usage {
    int exit_code = -1;
    double cpu_seconds = 0;
    long peak_kib = 0;
    double wall_seconds = 0;
};

Usage Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return usage;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage resources {};
    if (::wait4(pid, &status, 0, &resources) != pid) return usage;
    usage.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usage.cpu_seconds = resources.ru_utime.tv_sec + resources.ru_utime.tv_usec / 1e6 + resources.ru_stime.tv_sec +
                        resources.ru_stime.tv_usec / 1e6;
    usage.peak_kib = resources.ru_maxrss;
    return usage;
}

}  // namespace

int main(int argc, char** argv) {
    const int articles = argc > 1 ? std::atoi(argv[1]) : 100;
    gwtest::TestHttpServer site;
    site.server().Get(R"(/.*)", [articles](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/list.html") {
            std::string list = "<ul>";
            for (int n = 0; n < articles; ++n)
                list += "<a href=\"a" + std::to_string(n) + ".html\">第" + std::to_string(n) + "篇</a>";
            response.set_content(list + "</ul>", "text/html; charset=utf-8");
            return;
        }
        const int n = std::atoi(request.path.c_str() + 2);
        response.set_content("<html><body><h1>第" + std::to_string(n) + "篇文章</h1><div id=\"body\">" +
                                 ArticleBody(n) + "</div></body></html>",
                             "text/html; charset=utf-8");
    });
    std::atomic<int> posts{0};
    // The body is read as it comes, not parsed as a form: the parser's size limit would refuse a
    // 200 KB article, and the bytes received show both posts carry the whole article.
    std::atomic<long long> posted_bytes{0};
    site.server().Post("/post.php", [&posts, &posted_bytes](const httplib::Request&, httplib::Response& response,
                                                           const httplib::ContentReader& reader) {
        reader([&posted_bytes](const char*, std::size_t length) {
            posted_bytes += static_cast<long long>(length);
            return true;
        });
        ++posts;
        response.set_content("1", "text/html");
    });
    site.Start();

    gwtest::TempFolder dir;
    const auto folder = dir.path() / "gw";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gw.db", folder / "gw.db");
    {
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement rule(db,
                               "insert into rule_c (id, name, Urllist, RLlist, RLlisttitle, pagesname, pagesitem, "
                               "userpararule) values (1, 'c', ?, '<ul><%content%></ul>', '<a href=\"<%fileid%>\">"
                               "<%title%></a>', 'p', '<@p@>标题\r\n正文<@/p@>', ?)");
        rule.bind(1, site.Url("/list.html"));
        rule.bind(2, "<@标题@><h1><%content%></h1><@/标题@><@正文@><div id=\"body\"><%content%></div></body>"
                     "<@/正文@>");
        rule.exec();
        SQLite::Statement post(db,
                               "insert into rule_post (id, name, URLpost, ptitle, pcontent, paralist, paralistvalue, "
                               "len_c_s, len_c_l) values (1, 'p', ?, 'title', 'content', 'title\r\ncontent', "
                               "'<@title@><[标题]><@/title@>\r\n<@content@><[正文]><@/content@>', 0, 1000000)");
        post.bind(1, site.Url("/post.php"));
        post.exec();
        db.exec("insert into rule_key (id, name) values (1, 'k');"
                "insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan');"
                "insert into plan (id, name, g_id, rulecj, rulemg, rulepost, plandelay) values (1, 'plan', 1, 1, 1, "
                "1, 0); update base set delaytime=0");
        db.exec("update plan set postnum=" + std::to_string(articles) + "; update rule_c set getnum=0");
    }

    std::vector<std::string> command;
    std::string spider;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--scrapy" && i + 1 < argc) {
            spider = argv[++i];
        } else {
            command.emplace_back(argv[i]);
        }
    }
    for (const std::string& arg : {std::string(GW_BIN_DIR) + "/gleanwrightd", std::string("--folder"), folder.string(),
                                  std::string("--plans"), std::string("1"), std::string("--once")})
        command.push_back(arg);
    const Usage usage = Run(command);
    SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READONLY);
    const int published = db.execAndGet("select count(*) from list where postflag=1 and errflag=0").getInt();
    std::printf("gleanwrightd --once: exit %d, %d articles, %d published, %d posts received (%lld bytes)\n",
                usage.exit_code, articles, published, posts.load(), posted_bytes.load());
    // Per published article, start-up included: run with 1 to see the start-up alone.
    std::printf("CPU %.1f ms in all, %.2f ms per published article; peak memory %.1f MiB; wall %.1f s\n",
                usage.cpu_seconds * 1000, usage.cpu_seconds * 1000 / std::max(1, published), usage.peak_kib / 1024.0,
                usage.wall_seconds);
    if (spider.empty()) return usage.exit_code == 0 ? 0 : 1;

    const int before = posts.load();
    const long long bytes_before = posted_bytes.load();
    const std::string base = site.Url("");
    const Usage scrapy = Run({"/usr/bin/python3", "-m", "scrapy", "runspider", spider, "-a", "base=" + base});
    const int scrapy_posts = posts.load() - before;
    std::printf("scrapy: exit %d, %d posts received (%lld bytes)\n", scrapy.exit_code, scrapy_posts,
                posted_bytes.load() - bytes_before);
    std::printf("CPU %.1f ms in all, %.2f ms per posted article; peak memory %.1f MiB; wall %.1f s\n",
                scrapy.cpu_seconds * 1000, scrapy.cpu_seconds * 1000 / std::max(1, scrapy_posts),
                scrapy.peak_kib / 1024.0, scrapy.wall_seconds);
    std::printf("CPU ratio scrapy / gleanwrightd: %.2f; peak memory ratio: %.2f\n",
                (scrapy.cpu_seconds / std::max(1, scrapy_posts)) / (usage.cpu_seconds / std::max(1, published)),
                static_cast<double>(scrapy.peak_kib) / std::max(1L, usage.peak_kib));
    return usage.exit_code == 0 && scrapy.exit_code == 0 ? 0 : 1;
}
