// Whole-program runs of gleanwrightd --jobs over a local site: P plans of A articles each (a list
// page per plan, small articles) and a local target that takes the posts. For each number of
// plans, one worker and then four work the same job in a fresh folder until every article is
// published; printed per run: wall time, user + system CPU of all processes, both per article,
// and the ratios of four workers to one.
// Arguments: [PLANS ...] [--articles A] [--jobs J] [--log FILE] [--database sqlite|postgres|both],
// default 50 200, A 10, J 4, sqlite; the programs' output goes to FILE (appended) or nowhere.
// With postgres, each run's folder is copied into a fresh database of a PostgreSQL server the
// benchmark starts on 127.0.0.1 (as the tests do) and the workers get --database. The loop takes
// one step a second per worker, so one worker needs about P * (A + 2) seconds.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store/connection.h"
#include "store/store_copy.h"
#include "store/upgrade.h"
#include "store/transaction.h"
#include "support/http_server.h"
#include "support/postgres_server.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

struct Result {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    int published = 0;
};

std::filesystem::path MakeFolder(const gwtest::TempFolder& dir, gwtest::TestHttpServer& site, int plans) {
    auto folder = dir.path() / ("gw" + std::to_string(plans));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gw.db", folder / "gw.db");
    gw::store::Connection db(folder);
    db.Execute("update base set delaytime=0");
    db.Execute("insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan')");
    db.Execute("insert into rule_key (id, name) values (1, 'k')");
    db.Execute("insert into rule_post (id, name, URLpost, ptitle, paralist, paralistvalue) values "
               "(1, 'p', ?, 'title', 'title\r\ncontent', "
               "'<@title@><[标题]><@/title@>\r\n<@content@><[正文]><@/content@>')",
               site.Url("/post.php"));
    gw::store::Transaction transaction(db);
    for (int plan = 1; plan <= plans; ++plan) {
        db.Execute("insert into rule_c (id, name, getnum, Urllist, RLlist, RLlisttitle, pagesname, "
                   "pagesitem, userpararule) values (?, 'c', 0, ?, '<ul><%content%></ul>', "
                   "'<a href=\"<%fileid%>\"><%title%></a>', 'p', '<@p@>标题\r\n正文<@/p@>', ?)",
                   plan, site.Url("/p" + std::to_string(plan) + "/list.html"),
                   "<@标题@><h1><%content%></h1><@/标题@><@正文@><div><%content%></div><@/正文@>");
        db.Execute("insert into plan (id, name, g_id, rulecj, rulemg, rulepost, plandelay) "
                   "values (?, 'plan', 1, ?, 1, 1, 0)",
                   plan, plan);
    }
    transaction.Commit();
    return folder;
}

// The folder's store moved into a fresh database of the server; its address, or empty on failure.
std::string MoveToPostgres(gwtest::PostgresServer& server, const std::filesystem::path& folder) {
    static int databases = 0;
    std::string url = server.NewDatabase("bench" + std::to_string(++databases));
    std::vector<gw::store::CopiedTable> copied;
    std::string error;
    // The delivered gw.db is brought to the current schema at a program's start; the copy wants
    // it there before.
    if (!gw::store::UpgradeSchema(folder, {}).ok) {
        std::fprintf(stderr, "cannot bring the benchmark's gw.db up to date\n");
        return {};
    }
    if (url.empty() || !gw::store::CopyToPostgres(folder, url, copied, error)) {
        std::fprintf(stderr, "cannot set up the PostgreSQL store: %s%s\n", server.error().c_str(), error.c_str());
        return {};
    }
    return url;
}

// Runs gleanwrightd until the target has every article, then stops it; CPU counts the workers,
// which the parent waits for. With a server, the store is on PostgreSQL.
Result RunJob(gwtest::TestHttpServer& site, std::atomic<int>& posts, int plans, int articles, int jobs,
             const std::string& log, gwtest::PostgresServer* postgres) {
    gwtest::TempFolder dir;
    const auto folder = MakeFolder(dir, site, plans);
    std::string ids;
    for (int plan = 1; plan <= plans; ++plan) ids += (plan > 1 ? "," : "") + std::to_string(plan);
    const std::string program = std::string(GW_BIN_DIR) + "/gleanwrightd";
    std::vector<std::string> command{program, "--folder", folder.string(), "--plans", ids};
    if (postgres) {
        const std::string url = MoveToPostgres(*postgres, folder);
        if (url.empty()) return {};
        command.emplace_back("--database");
        command.push_back(url);
    }
    if (jobs > 1) {
        command.emplace_back("--jobs");
        command.push_back(std::to_string(jobs));
    }
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posts = 0;
    Result result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    const int total = plans * articles;
    while (posts < total) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return result;  // ended early: no result
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(pid, SIGTERM);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.published = posts;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int articles = 10;
    int jobs = 4;
    std::string log = "/dev/null";
    std::string database = "sqlite";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--articles" && i + 1 < argc) {
            articles = std::atoi(argv[++i]);
        } else if (word == "--log" && i + 1 < argc) {
            log = argv[++i];
        } else if (word == "--jobs" && i + 1 < argc) {
            jobs = std::atoi(argv[++i]);
        } else if (word == "--database" && i + 1 < argc) {
            database = argv[++i];
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (sizes.empty()) sizes = {50, 200};

    gwtest::TestHttpServer site;
    site.server().Get(R"(/p(\d+)/list.html)", [articles](const httplib::Request& request, httplib::Response& response) {
        std::string html = "<ul>";
        for (int i = 1; i <= articles; ++i)
            html += "<a href=\"a" + std::to_string(i) + ".html\">p" + std::string(request.matches[1]) + "-" +
                    std::to_string(i) + "</a>";
        response.set_content(html + "</ul>", "text/html");
    });
    site.server().Get(R"(/p(\d+)/a(\d+).html)", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("<h1>p" + std::string(request.matches[1]) + "-" + std::string(request.matches[2]) +
                                 "</h1><div>正文，本地测试文章。</div>",
                             "text/html");
    });
    std::atomic<int> posts{0};
    site.server().Post("/post.php", [&posts](const httplib::Request&, httplib::Response& response) {
        ++posts;
        response.set_content("1", "text/plain");
    });
    site.Start();

    std::vector<bool> on_postgres;
    if (database == "sqlite" || database == "both") on_postgres.push_back(false);
    if (database == "postgres" || database == "both") on_postgres.push_back(true);
    if (on_postgres.empty()) {
        std::fprintf(stderr, "--database takes sqlite, postgres or both\n");
        return 1;
    }
    std::optional<gwtest::PostgresServer> server;
    if (on_postgres.back()) {
        if (gwtest::PostgresServer::BinFolder().empty()) {
            std::fprintf(stderr, "PostgreSQL server binaries (initdb, pg_ctl) are not installed\n");
            return 1;
        }
        server.emplace();
        if (!server->ok()) {
            std::fprintf(stderr, "%s\n", server->error().c_str());
            return 1;
        }
    }

    std::printf("%-8s %6s %5s %9s %9s %10s %14s %14s\n", "store", "plans", "jobs", "articles", "wall s", "CPU s",
                "wall ms/art", "CPU ms/art");
    for (const bool postgres : on_postgres) {
        const char* store = postgres ? "postgres" : "sqlite";
        for (const int plans : sizes) {
            Result one, many;
            for (const int j : {1, jobs}) {
                const Result r = RunJob(site, posts, plans, articles, j, log, postgres ? &*server : nullptr);
                (j == 1 ? one : many) = r;
                if (r.published == 0) {
                    std::printf("%-8s %6d %5d  the run ended before every article was published\n", store, plans, j);
                    continue;
                }
                std::printf("%-8s %6d %5d %9d %9.1f %10.2f %14.1f %14.2f\n", store, plans, j, r.published,
                            r.wall_seconds, r.cpu_seconds, 1000 * r.wall_seconds / r.published,
                            1000 * r.cpu_seconds / r.published);
                std::fflush(stdout);
            }
            if (one.published > 0 && many.published > 0) {
                std::printf("%-8s %6d  %d workers / 1: wall %.2f, CPU %.2f\n", store, plans, jobs,
                            many.wall_seconds / one.wall_seconds, many.cpu_seconds / one.cpu_seconds);
            }
        }
    }
    return 0;
}
