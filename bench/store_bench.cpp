// Table list at a million rows: the duplicate check a list step runs for every entry, and the
// opening of the work query an article step starts from. The rows are spread over 20 plans,
// one in twenty still unprocessed, as a long-running installation collects them.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/Transaction.h>

#include <memory>
#include <string>

#include "engine/engine_models.h"
#include "engine/list_duplicates.h"
#include "store/connection.h"
#include "store/records.h"
#include "store/schema.h"
#include "support/temp_folder.h"

namespace {

using namespace gw;

constexpr int kRows = 1'000'000;
constexpr int kPlans = 20;

std::string LinkOf(int n) { return "http://news" + std::to_string(n % kPlans) + ".example/a/" + std::to_string(n) + ".html"; }
std::string TitleOf(int n) { return "本地新闻第" + std::to_string(n) + "篇：城市建设与居民生活"; }

struct BigList {
    gwtest::TempFolder folder;
    std::unique_ptr<store::Connection> db;

    BigList() {
        std::string error;
        if (!store::CreateDatabase(folder.path(), error)) throw std::runtime_error(error);
        db = std::make_unique<store::Connection>(folder.path());
        SQLite::Transaction transaction(db->Database());
        SQLite::Statement insert(db->Database(),
                                 "insert into list(planid,cid,listlink,title,link,litpic,paras,chkflag,actionflag,"
                                 "posttime,postflag,errflag) values(?,1,'http://news.example/list.html',?,?,'','',0,?,"
                                 "'2026-12-01 08:00:00',?,0)");
        for (int n = 0; n < kRows; ++n) {
            const bool processed = (n / kPlans) % 20 != 0;
            insert.bind(1, n % kPlans + 1);
            insert.bind(2, TitleOf(n));
            insert.bind(3, LinkOf(n));
            insert.bind(4, processed ? 1 : 0);
            insert.bind(5, processed ? 1 : 0);
            insert.exec();
            insert.reset();
        }
        transaction.commit();
        db->Database().exec("analyze");
    }
};

BigList& List() {
    static BigList list;
    return list;
}

// chkmode (0 link, 1 title, 2 both) and selfchk; every other probe is a new entry.
void BM_ListDuplicateCheck(benchmark::State& state) {
    store::PlanRecord plan;
    plan.id = 7;
    plan.chkmode = static_cast<int>(state.range(0));
    plan.selfchk = state.range(1) != 0;
    store::Connection& db = *List().db;
    int n = 6;
    std::int64_t found = 0;
    for (auto _ : state) {
        n = (n + 7919) % kRows;
        const bool fresh = (n & 1) != 0;
        const std::string link = fresh ? LinkOf(n) + "?new" : LinkOf(n);
        found += engine::IsListedArticle(db, plan, link, TitleOf(n)) ? 1 : 0;
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListDuplicateCheck)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"chkmode", "selfchk"})
    ->Unit(benchmark::kMicrosecond);

// The first unprocessed article of a plan (what an article step takes), and the plan's whole
// work query of 2,500 rows (what the article grid shows).
void BM_OpenWorkQuery(benchmark::State& state) {
    store::Connection& db = *List().db;
    const auto limit = static_cast<std::size_t>(state.range(0));
    std::size_t rows = 0;
    for (auto _ : state) rows = engine::LoadWorkQuery(db, 7, limit).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenWorkQuery)->Arg(1)->Arg(0)->ArgName("limit")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
