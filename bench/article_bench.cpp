// The article step's own work: a 200 KB article page with ten data items, two cleaning groups
// and a two-level page collection, served from 127.0.0.1. The time is the CPU time of the
// engine's thread per article, so waiting for the network does not count.
#include <benchmark/benchmark.h>

#include "platform/allocator.h"
#include <time.h>

#include <cstdio>
#include <string>

#include "engine/article_step.h"
#include "engine/step_context.h"
#include "store/cleaning_pairs.h"
#include "store/connection.h"
#include "store/item_flags.h"
#include "store/schema.h"
#include "support/http_server.h"
#include "support/temp_folder.h"

namespace {

using namespace gw;

// Drops all output but watches for the status line written when the data items are analysed, so
// each iteration can prove it got that far.
class NullHost : public engine::EngineHost {
public:
    void WriteLog(engine::Pane, const std::string& text, engine::Colour) override {
        if (text == "状态：数据项分析完成") items_done = true;
    }
    // Cleared after each iteration, so every round must set it again.
    bool items_done = false;
    void Pump() override {}
    void ShowMessage(const std::string&) override {}
};

// Reads the CPU time used by the calling thread only, as seconds plus nanoseconds divided by 1e9.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ArticlePage() {
    std::string body;
    // Paragraphs are appended until the body reaches 200 * 1024 = 204800 bytes; every 40th
    // paragraph is followed by a script block.
    for (int n = 1; body.size() < 200 * 1024; ++n) {
        body += "<p>第" + std::to_string(n) + "段：记者从有关部门获悉，相关工作正在有序推进，预计年内完成全部任务。"
                "<img src=\"/img/" + std::to_string(n) + ".jpg\"> <a href=\"more.html\">更多</a></p>\r\n";
        if (n % 40 == 0) body += "<script>var x = " + std::to_string(n) + ";</script>\r\n";
    }
    // The page holds markup for each first-level item, and the #more link leads to b.html, which
    // holds the two second-level items.
    return "<html><head><meta charset=\"utf-8\"><meta name=\"keywords\" content=\"经济,城市\"></head><body>"
           "<h1>一篇很长的文章</h1><span class=\"src\">本报</span><span class=\"date\">2024-05-01</span>"
           "<div class=\"summary\">  摘要文字  </div><div class=\"tags\">标签一</div><div class=\"tags\">标签二</div>"
           "<div id=\"body\">" + body + "</div><a id=\"more\" href=\"b.html\">下一级</a></body></html>";
}

void ArticleStep(benchmark::State& bench) {
    gwtest::TempFolder folder;
    std::string error;
    // Each run starts from a new database in a temporary folder; if it cannot be made, the
    // benchmark is skipped with the reason.
    if (!store::CreateDatabase(folder.path(), error)) {
        bench.SkipWithError(error.c_str());
        return;
    }
    store::Connection db(folder.path());
    gwtest::TestHttpServer server;
    const std::string article = ArticlePage();
    server.server().Get("/a.html", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(article, "text/html; charset=utf-8");
    });
    server.server().Get("/b.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<html><span class=\"author\">作者甲</span><span class=\"editor\">编辑乙</span></html>",
                      "text/html; charset=utf-8");
    });
    server.Start();

    const std::vector<std::pair<std::string, std::string>> items = {
        {"标题", "<h1><%content%></h1>"},
        {"正文", "<div id=\"body\"><%content%></div>"},
        {"来源", "<span class=\"src\"><%content%></span>"},
        {"日期", "<span class=\"date\"><%content%></span>"},
        {"摘要", "<div class=\"summary\"><%content%></div>"},
        {"标签", "<div class=\"tags\"><%content%></div>"},
        {"图片", "<img src=\"<%content%>\">"},
        {"关键词", "<meta name=\"keywords\" content=\"<%content%>\">"},
        {"作者", "<span class=\"author\"><%content%></span>"},
        {"编辑", "<span class=\"editor\"><%content%></span>"},
    };
    std::string rules_column, flags_column, refs, level1, level2;
    // For each item this builds its rule block, its flags, a publish reference line and a line in
    // the level list; 作者 and 编辑 go to the second page level and all others to the first.
    for (const auto& [name, rule] : items) {
        rules_column += "<@" + name + "@>" + rule + "<@/" + name + "@>";
        store::ItemFlags flags;
        flags.trim = true;
        // Tags and images collect many values, images are also addresses, and the body and summary
        // are each tied to their cleaning group.
        if (name == "标签" || name == "图片") flags.many = true;
        if (name == "图片") flags.is_url = true;
        if (name == "正文") flags.group = "正文整理";
        if (name == "摘要") flags.group = "摘要整理";
        flags_column = store::WriteItemFlags(flags_column, name, name, flags);
        refs += "<[" + name + "]>\r\n";
        std::string& level = (name == "作者" || name == "编辑") ? level2 : level1;
        level += name + "\r\n";
    }
    // The body group removes script blocks and link tags, keeping the link text; the summary group
    // replaces one word.
    std::string groups = store::WriteCleaningGroup("", "正文整理", "正文整理",
                                                    {{"<script<%x%></script>", ""}, {"<a<%x%>>", ""}, {"</a>", ""}});
    groups = store::WriteCleaningGroup(groups, "摘要整理", "摘要整理", {{"摘要", "概要"}});
    db.Execute("insert into rule_key (id, name, psortlevel) values (1, 'k', 0)");
    db.Execute("insert into rule_post (id, name, URLpost, ptitle, paralistvalue) values (1, 'p', "
               "'http://127.0.0.1:1/post.php', 'title', ?)",
               refs);
    // The collection rule has two page levels, and only the first level's page rule follows the
    // #more link to the next level.
    db.Execute("insert into rule_c (id, name, Urllist, RLlisttitle, pagesname, pagesitem, pagesrule, userpararule, "
               "userparaflag, zhengliname, zhengliitem) values (1, 'c', ?, '<a href=\"<%fileid%>\"><%title%></a>', ?, ?, "
               "?, ?, ?, ?, ?)",
               server.Url("/list.html"), "第一页\r\n第二页",
               "<@第一页@>" + level1 + "<@/第一页@><@第二页@>" + level2 + "<@/第二页@>",
               "<@第一页@><a id=\"more\" href=\"<%fileid%>\">下一级</a><@/第一页@>", rules_column, flags_column,
               "正文整理\r\n摘要整理", groups);
    // The plan ties the three rules together, and the list row points the article step at /a.html.
    db.Execute("insert into plan (id, name, rulecj, rulemg, rulepost) values (1, 'plan', 1, 1, 1)");
    db.Execute("insert into list (id, planid, cid, listlink, title, link) values (1, 1, 1, ?, 't', ?)",
               server.Url("/list.html"), server.Url("/a.html"));

    NullHost host;
    engine::EngineState state;
    store::Settings settings;
    // Only one attempt is made for each fetch.
    settings.attempts = 1;
    engine::StepContext ctx(host, state, db, settings);
    for (auto _ : bench) {
        // The run state is reset on every iteration so that each one starts as a fresh run of plan
        // 1.
        state.StopFlag = false;
        state.BusyFlag = true;
        state.CurrentPlanId = "1";
        const double start = ThreadCpuSeconds();
        // The step ends at publishing, which leaves the row unprocessed for the next round.
        benchmark::DoNotOptimize(engine::ProcessArticle(ctx, "1"));
        // The iteration is timed by the thread's CPU seconds rather than wall time, so time spent
        // waiting on the local server is left out.
        bench.SetIterationTime(ThreadCpuSeconds() - start);
        if (!host.items_done) {
            bench.SkipWithError("the article did not reach the end of its data items");
            break;
        }
        host.items_done = false;
    }
}
// UseManualTime reports the times set through SetIterationTime, in milliseconds, over at least two
// seconds of measured time.
BENCHMARK(ArticleStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The programs tune the allocator at start; the benchmark measures them as they run.
int main(int argc, char** argv) {
    gw::platform::KeepLargeBlocksInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
