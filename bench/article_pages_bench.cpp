// The unpublished article list over a table list of a million rows: opening its first page, a
// page in the middle (the keyset step "下一页" takes from there) and its last page ("最后一页",
// which counts the list first). One row in five is still unpublished, spread over the table as a
// long-running installation leaves them. Each should take well under 20 ms.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/Transaction.h>

#include <memory>
#include <string>

#include "store/article_pages.h"
#include "store/connection.h"
#include "store/schema.h"
#include "support/temp_folder.h"

namespace {

using namespace gw;

constexpr int kRows = 1'000'000;

struct BigList {
    gwtest::TempFolder folder;
    std::unique_ptr<store::Connection> db;

    BigList() {
        std::string error;
        if (!store::CreateDatabase(folder.path(), error)) throw std::runtime_error(error);
        db = std::make_unique<store::Connection>(folder.path());
        SQLite::Transaction transaction(db->Database());
        SQLite::Statement insert(db->Database(),
                                 "insert into list(planid,title,link,chkflag,actionflag,posttime,postflag,errflag) "
                                 "values(?,?,?,0,?,'2026-12-01 08:00:00',?,0)");
        for (int n = 0; n < kRows; ++n) {
            const bool published = n % 5 != 0;
            insert.bind(1, n % 20 + 1);
            insert.bind(2, "本地新闻第" + std::to_string(n) + "篇：城市建设与居民生活");
            insert.bind(3, "http://news.example/a/" + std::to_string(n) + ".html");
            insert.bind(4, published ? 1 : 0);
            insert.bind(5, published ? 1 : 0);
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

void BM_UnpublishedFirstPage(benchmark::State& state) {
    store::ArticlePageState page;
    store::ArticlePages pages(*List().db, page);
    for (auto _ : state) pages.First();
    state.counters["rows"] = static_cast<double>(pages.Rows().size());
}
BENCHMARK(BM_UnpublishedFirstPage)->Unit(benchmark::kMillisecond);

void BM_UnpublishedMiddlePage(benchmark::State& state) {
    store::ArticlePageState page;
    page.anchor = store::ArticlePageState::Anchor::below;
    page.anchor_id = kRows / 2;
    store::ArticlePages pages(*List().db, page);
    for (auto _ : state) pages.Refresh();
    state.counters["rows"] = static_cast<double>(pages.Rows().size());
}
BENCHMARK(BM_UnpublishedMiddlePage)->Unit(benchmark::kMillisecond);

void BM_UnpublishedLastPage(benchmark::State& state) {
    store::ArticlePageState page;
    store::ArticlePages pages(*List().db, page);
    for (auto _ : state) pages.Last();
    state.counters["rows"] = static_cast<double>(pages.Rows().size());
    state.counters["page"] = static_cast<double>(pages.Page());
}
BENCHMARK(BM_UnpublishedLastPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
