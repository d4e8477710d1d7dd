// Table list at a million rows: the duplicate check a list step runs for every entry, and the
// opening of the work query an article step starts from. The rows are spread over 20 plans,
// one in twenty still unprocessed, as a long-running installation collects them.
#include <benchmark/benchmark.h>

#include <string>

#include "big_list.h"
#include "engine/engine_models.h"
#include "engine/list_duplicates.h"
#include "store/connection.h"
#include "store/records.h"

namespace {

using namespace gw;

constexpr int kRows = 1'000'000;
constexpr int kPlans = 20;

std::string LinkOf(int n) { return "http://news" + std::to_string(n % kPlans) + ".example/a/" + std::to_string(n) + ".html"; }
std::string TitleOf(int n) { return "本地新闻第" + std::to_string(n) + "篇：城市建设与居民生活"; }

bench::BigListFolder& List() {
    // One row in twenty of each plan is still unprocessed.
    static bench::BigListFolder list(kRows, [](int n) {
        return bench::ListRowSample{n % kPlans + 1, TitleOf(n), LinkOf(n), (n / kPlans) % 20 != 0};
    });
    return list;
}

// chkmode (0 link, 1 title, 2 both) and selfchk; every other probe is a new entry.
void BM_ListDuplicateCheck(benchmark::State& state) {
    store::PlanRecord plan;
    plan.id = 7;
    plan.chkmode = static_cast<int>(state.range(0));
    plan.selfchk = state.range(1) != 0;
    store::Connection& db = List().Db();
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
    store::Connection& db = List().Db();
    const auto limit = static_cast<std::size_t>(state.range(0));
    std::size_t rows = 0;
    for (auto _ : state) rows = engine::LoadWorkQuery(db, 7, limit).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenWorkQuery)->Arg(1)->Arg(0)->ArgName("limit")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
