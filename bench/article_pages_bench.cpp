// The unpublished article list over a table list of a million rows: opening its first page, a
// page in the middle (the keyset step "下一页" takes from there) and its last page ("最后一页",
// which counts the list first). One row in five is still unpublished, spread over the table as a
// long-running installation leaves them. Each should take well under 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "big_list.h"
#include "store/article_pages.h"
#include "store/connection.h"

namespace {

using namespace gw;

constexpr int kRows = 1'000'000;

bench::BigListFolder& List() {
    static bench::BigListFolder list(kRows, [](int n) {
        return bench::ListRowSample{n % 20 + 1, "本地新闻第" + std::to_string(n) + "篇：城市建设与居民生活",
                                    "http://news.example/a/" + std::to_string(n) + ".html", n % 5 != 0};
    });
    return list;
}

void BM_UnpublishedFirstPage(benchmark::State& state) {
    store::ArticlePageState page;
    store::ArticlePages pages(List().Db(), page);
    for (auto _ : state) pages.First();
    state.counters["rows"] = static_cast<double>(pages.Rows().size());
}
BENCHMARK(BM_UnpublishedFirstPage)->Unit(benchmark::kMillisecond);

void BM_UnpublishedMiddlePage(benchmark::State& state) {
    store::ArticlePageState page;
    page.anchor = store::ArticlePageState::Anchor::below;
    page.anchor_id = kRows / 2;
    store::ArticlePages pages(List().Db(), page);
    for (auto _ : state) pages.Refresh();
    state.counters["rows"] = static_cast<double>(pages.Rows().size());
}
BENCHMARK(BM_UnpublishedMiddlePage)->Unit(benchmark::kMillisecond);

void BM_UnpublishedLastPage(benchmark::State& state) {
    store::ArticlePageState page;
    store::ArticlePages pages(List().Db(), page);
    for (auto _ : state) pages.Last();
    state.counters["rows"] = static_cast<double>(pages.Rows().size());
    state.counters["page"] = static_cast<double>(pages.Page());
}
BENCHMARK(BM_UnpublishedLastPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
