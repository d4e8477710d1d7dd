// Peak memory of gleanwrightd --once against a slow target, with 100 and with 10,000 queued
// articles. The run publishes the same five articles either way (the plan's per-run limit), so
// any difference in the peak is what the queue itself costs: it must stay flat, since an
// article step reads one row of the queue, never the queue.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "store/connection.h"
#include "store/transaction.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

constexpr int kPublishedPerRun = 5;
constexpr auto kTargetDelay = std::chrono::milliseconds(300);

// Runs gleanwrightd to its end; the child's peak resident memory in KiB, or -1.
long RunAndMeasure(const std::vector<std::string>& args, int& exit_code) {
    const std::string path = std::string(GW_BIN_DIR) + "/gleanwrightd";
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return usage.ru_maxrss;
}

// One demo folder with `queued` unprocessed articles over the demo's real article pages, a
// target that answers after a pause, and a per-run limit of five publications.
long PeakWithQueue(const std::string& base, const std::string& target, int queued) {
    gwtest::TempFolder folder;
    const std::filesystem::path demo = folder.path() / "demo";
    if (gwtest::RunProgram("demo-site", {"prepare", "--folder", demo.string(), "--base", base}).exit_code != 0) return -1;
    // One list step by hand gives the rows with the article addresses the site really serves.
    if (gwtest::RunProgram("gleanwrightd", {"--folder", demo.string(), "--collect-list", "1"}).exit_code != 0) return -1;
    {
        gw::store::Connection db(demo);
        gw::store::Transaction transaction(db);
        auto count = db.Query("select count(*) from list");
        const int have = count.Next() ? count.Int(0) : 0;
        for (int n = have; n < queued; ++n) {
            db.Execute("insert into list (planid, cid, listlink, title, link, litpic, paras) select planid, cid, "
                       "listlink, title || ' #' || ?, link, litpic, paras from list where id = 1 + (? % 4)",
                       n, n);
        }
        db.Execute("update rule_post set URLpost=?, URLchk=''", target);
        db.Execute("update plan set postnum=?, plandelay=0", kPublishedPerRun);
        transaction.Commit();
    }
    int exit_code = -1;
    const long peak = RunAndMeasure({"--folder", demo.string(), "--once"}, exit_code);
    gw::store::Connection db(demo);
    auto counts = db.Query("select (select count(*) from list where postflag=1), "
                           "(select count(*) from list where actionflag=0)");
    const bool counted = counts.Next();
    const int published = counted ? counts.Int(0) : -1;
    const int left = counted ? counts.Int(1) : -1;
    std::printf("queued %6d: exit %d, published %d, left %d, peak RSS %ld KiB\n", queued, exit_code, published, left,
                peak);
    return peak;
}

}  // namespace

// Arguments: the two queue lengths to compare (default 100 and 10000).
int main(int argc, char** argv) {
    const int first = argc > 1 ? std::atoi(argv[1]) : 100;
    const int second = argc > 2 ? std::atoi(argv[2]) : 10'000;
    gwtest::ChildProcess site("demo-site", {"--port", "0"});
    if (!site.WaitForOutput("/\n")) {
        std::fprintf(stderr, "demo-site did not start: %s\n", site.output().c_str());
        return 1;
    }
    const std::size_t start = site.output().find("http://127.0.0.1:");
    const std::string base = site.output().substr(start, site.output().find('\n', start) - start);

    gwtest::TestHttpServer target;
    target.server().Post("/post.php", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(kTargetDelay);
        response.set_content("1", "text/html");
    });
    target.Start();

    const long small = PeakWithQueue(base, target.Url("/post.php"), first);
    const long large = PeakWithQueue(base, target.Url("/post.php"), second);
    if (small <= 0 || large <= 0) return 1;
    std::printf("peak RSS ratio %d : %d queued = %.3f (%+ld KiB)\n", second, first,
                static_cast<double>(large) / small, large - small);
    return 0;
}
