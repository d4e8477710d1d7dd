// CPU and peak memory per article of a whole gleanwrightd --once run: a local source site of N
// articles of about 200 KB (list page; title and body items; five cleaning rules and link
// completion on the body) and a local target that accepts the form posts. Runs gleanwrightd
// twice, one article per tick (the default) and back to back ([engine] back_to_back=1), and
// prints for each the user + system CPU in all and per published article, the peak resident
// memory and the wall time.
// With --scrapy SPIDER, the same job is then done by that Scrapy spider (bench/scrapy_spider.py,
// Debian's python3-scrapy) against the same site, and both are printed with their ratios.
// Arguments: [N] [--scrapy SPIDER] [--back-to-back-only] [wrapper ...],
// e.g. `whole_run_bench 30 --back-to-back-only perf record -o f --`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "store/cleaning_pairs.h"
#include "store/item_flags.h"
#include "store/connection.h"
#include "support/http_server.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

// The body's cleaning group: scripts out, spans out (their text kept), the paragraphs' class
// attribute out, one word replaced. The spider applies the same five rules.
constexpr const char* kCleaningGroup = "正文整理";
const std::pair<const char*, const char*> kCleaningRules[] = {
    {"<script<%var%></script>", ""},
    {"<span<%var%>>", ""},
    {"</span>", ""},
    {"class=\"<%var%>\"", ""},
    {"清河镇", "青河镇"},
};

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
    int articles = 0;
};

Usage Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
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
    site.KeepConnections();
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
    // One program folder per gleanwrightd run, each with the same rules and an empty queue.
    const auto make_folder = [&dir, &site, articles](const std::string& name, bool back_to_back) {
        auto folder = dir.path() / name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gw.db", folder / "gw.db");
        std::ofstream(folder / "Gleanwright.ini") << "[engine]\nback_to_back=" << (back_to_back ? 1 : 0) << "\n";
        gw::store::ItemFlags body_flags;
        body_flags.group = kCleaningGroup;
        std::vector<gw::store::CleaningPair> pairs;
        for (const auto& [find, replacement] : kCleaningRules) pairs.push_back({find, replacement});
        gw::store::Connection db(folder);
        db.Execute("insert into rule_c (id, name, Urllist, RLlist, RLlisttitle, pagesname, pagesitem, "
                   "userpararule, userparaflag, zhengliname, zhengliitem, urlattr, ljxzlw) values (1, 'c', "
                   "?, '<ul><%content%></ul>', '<a href=\"<%fileid%>\"><%title%></a>', 'p', "
                   "'<@p@>标题\r\n正文<@/p@>', ?, ?, ?, ?, 'href\r\nsrc', 'mailto:\r\njavascript:')",
                   site.Url("/list.html"),
                   "<@标题@><h1><%content%></h1><@/标题@><@正文@><div id=\"body\"><%content%></div></body>"
                   "<@/正文@>",
                   gw::store::WriteItemFlags("", "正文", "正文", body_flags), kCleaningGroup,
                   gw::store::WriteCleaningGroup("", kCleaningGroup, kCleaningGroup, pairs));
        db.Execute("insert into rule_post (id, name, URLpost, ptitle, pcontent, paralist, paralistvalue, "
                   "len_c_s, len_c_l) values (1, 'p', ?, 'title', 'content', 'title\r\ncontent', "
                   "'<@title@><[标题]><@/title@>\r\n<@content@><[正文]><@/content@>', 0, 1000000)",
                   site.Url("/post.php"));
        db.Execute("insert into rule_key (id, name) values (1, 'k')");
        db.Execute("insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan')");
        db.Execute("insert into plan (id, name, g_id, rulecj, rulemg, rulepost, plandelay, postnum) values (1, "
                   "'plan', 1, 1, 1, 1, 0, ?)",
                   articles);
        db.Execute("update base set delaytime=0");
        db.Execute("update rule_c set getnum=0");
        return folder;
    };

    std::vector<std::string> command;
    std::string spider;
    bool back_to_back_only = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--scrapy" && i + 1 < argc) {
            spider = argv[++i];
        } else if (std::string(argv[i]) == "--back-to-back-only") {
            back_to_back_only = true;
        } else {
            command.emplace_back(argv[i]);
        }
    }
    // One article per one-second tick (the default), then back to back.
    Usage usage;
    for (const bool back_to_back : {false, true}) {
        if (back_to_back_only && !back_to_back) continue;
        const auto folder = make_folder(back_to_back ? "back_to_back" : "ticks", back_to_back);
        std::vector<std::string> run = command;
        for (const std::string& arg : {std::string(GW_BIN_DIR) + "/gleanwrightd", std::string("--folder"),
                                      folder.string(), std::string("--plans"), std::string("1"), std::string("--once")})
            run.push_back(arg);
        const int posts_before = posts.load();
        const long long bytes_before = posted_bytes.load();
        usage = Run(run);
        gw::store::Connection db(folder);
        auto count = db.Query("select count(*) from list where postflag=1 and errflag=0");
        const int published = count.Next() ? count.Int(0) : 0;
        usage.articles = published;
        std::printf("gleanwrightd --once (%s): exit %d, %d articles, %d published, %d posts received (%lld bytes)\n",
                    back_to_back ? "back_to_back=1" : "one article per tick", usage.exit_code, articles, published,
                    posts.load() - posts_before, posted_bytes.load() - bytes_before);
        // Per published article, start-up included: run with 1 to see the start-up alone.
        std::printf("CPU %.1f ms in all, %.2f ms per published article; peak memory %.1f MiB; wall %.1f s\n",
                    usage.cpu_seconds * 1000, usage.cpu_seconds * 1000 / std::max(1, published),
                    usage.peak_kib / 1024.0, usage.wall_seconds);
        if (usage.exit_code != 0) return 1;
    }
    if (spider.empty()) return 0;

    const int before = posts.load();
    const long long bytes_before = posted_bytes.load();
    const std::string base = site.Url("");
    const Usage scrapy =
        Run({"/usr/bin/python3", "-m", "scrapy", "runspider", "-L", "WARNING", spider, "-a", "base=" + base});
    const int scrapy_posts = posts.load() - before;
    std::printf("scrapy: exit %d, %d posts received (%lld bytes)\n", scrapy.exit_code, scrapy_posts,
                posted_bytes.load() - bytes_before);
    std::printf("CPU %.1f ms in all, %.2f ms per posted article; peak memory %.1f MiB; wall %.1f s\n",
                scrapy.cpu_seconds * 1000, scrapy.cpu_seconds * 1000 / std::max(1, scrapy_posts),
                scrapy.peak_kib / 1024.0, scrapy.wall_seconds);
    // Against the back-to-back run, which does the same work as the run by ticks in less time.
    std::printf("scrapy / gleanwrightd: CPU per article %.2f, peak memory %.2f, wall %.2f\n",
                (scrapy.cpu_seconds / std::max(1, scrapy_posts)) / (usage.cpu_seconds / std::max(1, usage.articles)),
                static_cast<double>(scrapy.peak_kib) / std::max(1L, usage.peak_kib),
                scrapy.wall_seconds / std::max(1e-9, usage.wall_seconds));
    return scrapy.exit_code == 0 ? 0 : 1;
}
