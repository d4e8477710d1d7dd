// CPU and peak memory per article of a whole gleanwrightd --once run: a local source site of N
// articles of about 200 KB (list page; title and body items; five cleaning rules and link
// completion on the body) and a local target that accepts the form posts. Runs gleanwrightd one
// article per tick (the default) and back to back ([engine] back_to_back=1), and prints for each
// the user and system CPU in all and per published article, the peak resident memory and the
// wall time. A run over a list of one article shows the start-up, and what each further article
// of the back-to-back run costs.
// With --scrapy SPIDER, the same job is also done by that Scrapy spider (bench/scrapy_spider.py,
// Debian's python3-scrapy) against the same site, and both are printed with their ratios.
// --repeat K runs the back-to-back run (and the spider, taking turns with it) K times and prints
// the least and the median figures: on a shared machine the noise only ever adds CPU time.
// Arguments: [N] [--scrapy SPIDER] [--back-to-back-only] [--repeat K] [wrapper ...],
// e.g. `whole_run_bench 30 --back-to-back-only perf record -o f --`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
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
    double user_seconds = 0;
    double system_seconds = 0;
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
    usage.user_seconds = resources.ru_utime.tv_sec + resources.ru_utime.tv_usec / 1e6;
    usage.system_seconds = resources.ru_stime.tv_sec + resources.ru_stime.tv_usec / 1e6;
    usage.cpu_seconds = usage.user_seconds + usage.system_seconds;
    usage.peak_kib = resources.ru_maxrss;
    return usage;
}

double PerArticle(const Usage& usage) { return usage.cpu_seconds * 1000 / std::max(1, usage.articles); }

// The least and the median of the figures.
std::pair<double, double> LeastAndMedian(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    const std::size_t n = figures.size();
    return {figures.front(), n % 2 == 1 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2};
}

}  // namespace

int main(int argc, char** argv) {
    const int articles = argc > 1 ? std::atoi(argv[1]) : 100;
    gwtest::TestHttpServer site;
    site.KeepConnections();
    site.server().Get(R"(/.*)", [articles](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/one.html") {
            response.set_content("<ul><a href=\"a0.html\">第0篇</a></ul>", "text/html; charset=utf-8");
            return;
        }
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
    const auto make_folder = [&dir, &site, articles](const std::string& name, bool back_to_back,
                                                     const std::string& list_page = "/list.html") {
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
                   site.Url(list_page),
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
    int repeat = 1;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--scrapy" && i + 1 < argc) {
            spider = argv[++i];
        } else if (std::string(argv[i]) == "--back-to-back-only") {
            back_to_back_only = true;
        } else if (std::string(argv[i]) == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            command.emplace_back(argv[i]);
        }
    }

    int run_number = 0;
    const auto run_gleanwrightd = [&](bool back_to_back, const std::string& list_page) {
        const auto folder = make_folder("run" + std::to_string(++run_number), back_to_back, list_page);
        std::vector<std::string> run = command;
        for (const std::string& arg : {std::string(GW_BIN_DIR) + "/gleanwrightd", std::string("--folder"),
                                      folder.string(), std::string("--plans"), std::string("1"), std::string("--once")})
            run.push_back(arg);
        const int posts_before = posts.load();
        const long long bytes_before = posted_bytes.load();
        Usage usage = Run(run);
        gw::store::Connection db(folder);
        auto count = db.Query("select count(*) from list where postflag=1 and errflag=0");
        usage.articles = count.Next() ? count.Int(0) : 0;
        std::filesystem::remove_all(folder);
        if (list_page == "/one.html") {
            std::printf("gleanwrightd --once over a list of one article: exit %d, %d published, CPU %.1f ms (user "
                        "%.1f, system %.1f); peak memory %.1f MiB\n",
                        usage.exit_code, usage.articles, usage.cpu_seconds * 1000, usage.user_seconds * 1000,
                        usage.system_seconds * 1000, usage.peak_kib / 1024.0);
            return usage;
        }
        std::printf("gleanwrightd --once (%s): exit %d, %d articles, %d published, %d posts received (%lld bytes)\n",
                    back_to_back ? "back_to_back=1" : "one article per tick", usage.exit_code, articles,
                    usage.articles, posts.load() - posts_before, posted_bytes.load() - bytes_before);
        // Per published article, start-up included.
        std::printf("CPU %.1f ms in all (user %.1f, system %.1f), %.2f ms per published article; peak memory %.1f MiB; "
                    "wall %.1f s\n",
                    usage.cpu_seconds * 1000, usage.user_seconds * 1000, usage.system_seconds * 1000,
                    PerArticle(usage), usage.peak_kib / 1024.0, usage.wall_seconds);
        return usage;
    };
    const auto run_spider = [&]() {
        const int before = posts.load();
        const long long bytes_before = posted_bytes.load();
        Usage usage =
            Run({"/usr/bin/python3", "-m", "scrapy", "runspider", "-L", "WARNING", spider, "-a", "base=" + site.Url("")});
        usage.articles = posts.load() - before;
        std::printf("scrapy: exit %d, %d posts received (%lld bytes)\n", usage.exit_code, usage.articles,
                    posted_bytes.load() - bytes_before);
        std::printf("CPU %.1f ms in all (user %.1f, system %.1f), %.2f ms per posted article; peak memory %.1f MiB; "
                    "wall %.1f s\n",
                    usage.cpu_seconds * 1000, usage.user_seconds * 1000, usage.system_seconds * 1000,
                    PerArticle(usage), usage.peak_kib / 1024.0, usage.wall_seconds);
        return usage;
    };

    bool failed = false;
    if (!back_to_back_only) failed |= run_gleanwrightd(false, "/list.html").exit_code != 0;
    // Back to back, each time after a run over a list of one article and before the spider, so
    // the three meet the same noise. The start-up and the list visit are paid once a run: the
    // long run less the short one, over the further articles, is what each article costs a
    // daemon that keeps running.
    std::vector<Usage> ones;
    std::vector<Usage> ours;
    std::vector<Usage> theirs;
    for (int i = 0; i < repeat && !failed; ++i) {
        ones.push_back(run_gleanwrightd(true, "/one.html"));
        ours.push_back(run_gleanwrightd(true, "/list.html"));
        failed |= ones.back().exit_code != 0 || ours.back().exit_code != 0;
        if (!spider.empty() && !failed) {
            theirs.push_back(run_spider());
            failed |= theirs.back().exit_code != 0;
        }
    }
    if (failed || ours.empty()) return 1;

    std::vector<double> per_article;
    std::vector<double> without_start_up;
    std::vector<double> peaks;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const Usage& usage = ours[i];
        per_article.push_back(PerArticle(usage));
        without_start_up.push_back((usage.cpu_seconds - ones[i].cpu_seconds) * 1000 /
                                   std::max(1, usage.articles - ones[i].articles));
        peaks.push_back(usage.peak_kib / 1024.0);
    }
    const auto [least, median] = LeastAndMedian(per_article);
    const auto [least_alone, median_alone] = LeastAndMedian(without_start_up);
    std::printf("back to back, %zu run(s): CPU per published article least %.2f ms, median %.2f ms; each article "
                "beyond the first least %.2f ms, median %.2f ms; peak memory at most %.1f MiB\n",
                ours.size(), least, median, least_alone, median_alone, *std::max_element(peaks.begin(), peaks.end()));
    if (theirs.empty()) return 0;

    // Each spider run against the gleanwrightd run just before it.
    std::vector<double> cpu_ratios;
    std::vector<double> memory_ratios;
    std::vector<double> wall_ratios;
    std::vector<double> spider_per_article;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        spider_per_article.push_back(PerArticle(theirs[i]));
        cpu_ratios.push_back(PerArticle(theirs[i]) / std::max(1e-9, PerArticle(ours[i])));
        memory_ratios.push_back(static_cast<double>(theirs[i].peak_kib) / std::max(1L, ours[i].peak_kib));
        wall_ratios.push_back(theirs[i].wall_seconds / std::max(1e-9, ours[i].wall_seconds));
    }
    const auto [spider_least, spider_median] = LeastAndMedian(spider_per_article);
    std::printf("scrapy, %zu run(s): CPU per posted article least %.2f ms, median %.2f ms\n", theirs.size(),
                spider_least, spider_median);
    std::printf("scrapy / gleanwrightd (median of the pairs): CPU per article %.2f, peak memory %.2f, wall %.2f\n",
                LeastAndMedian(cpu_ratios).second, LeastAndMedian(memory_ratios).second,
                LeastAndMedian(wall_ratios).second);
    return 0;
}
