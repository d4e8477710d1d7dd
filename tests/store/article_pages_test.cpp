// The article lists' pages over table list: keyset paging newest first, the filters, the flag
// changes and the clearing in slices.
#include "store/article_pages.h"
#include "store/transaction.h"

#include <gtest/gtest.h>

#include "store/schema.h"
#include "support/temp_folder.h"
#include "support/test_store.h"

namespace gw::store {
namespace {

// Runs every test on each store database, skipping one that is unavailable. Each test gets a fresh
// store in a temporary folder, so inserted ids start at 1.
class ArticlePagesTest : public ::testing::TestWithParam<gwtest::StoreDatabase> {
protected:
    void SetUp() override {
        GW_SKIP_WITHOUT_STORE_DATABASE(GetParam());
        store.emplace(GetParam(), folder.path());
        ASSERT_EQ(store->error(), "");
        db.emplace(store->Connect());
    }
    // Articles with ids from..to; every one of a kind alike.
    void Insert(int count, bool published = false, int planid = 1, int errflag = 0, bool chkflag = false,
                bool actionflag = false, const std::string& posttime = "2026-12-01 08:00:00") {
        // All rows go into the table inside one transaction and are committed together by the
        // Commit below.
        gw::store::Transaction transaction(*db);
        for (int i = 0; i < count; ++i)
            db->Execute("insert into list (planid, title, link, postflag, errflag, chkflag, actionflag, posttime) "
                        "values (?, ?, ?, ?, ?, ?, ?, ?)",
                        planid, "标题" + std::to_string(i), "http://127.0.0.1/" + std::to_string(i), published,
                        errflag, chkflag, actionflag, posttime);
        transaction.Commit();
    }
    // Lists the ids of the rows currently loaded, in page order.
    static std::vector<std::int64_t> Ids(const ArticlePages& pages) {
        std::vector<std::int64_t> ids;
        for (const ArticleListRow& row : pages.Rows()) ids.push_back(row.id);
        return ids;
    }
    // Both ends are included, from high down to low, matching the newest-first order of the pages.
    static std::vector<std::int64_t> Range(std::int64_t high, std::int64_t low) {
        std::vector<std::int64_t> ids;
        for (std::int64_t id = high; id >= low; --id) ids.push_back(id);
        return ids;
    }

    gwtest::TempFolder folder;
    std::optional<gwtest::TestStore> store;
    std::optional<Connection> db;
    // Shared page position, so a second ArticlePages built with it resumes on the same page.
    ArticlePageState state;
};

// On gw.db and on PostgreSQL alike.
INSTANTIATE_TEST_SUITE_P(Stores, ArticlePagesTest,
                         ::testing::Values(gwtest::StoreDatabase::sqlite, gwtest::StoreDatabase::postgres),
                         gwtest::StoreDatabaseName);

// Pages hold 100 rows, so 250 rows give pages of ids 250-151, 150-51 and 50-1, the last one short.
TEST_P(ArticlePagesTest, NextPreviousAndLastWalkNewestFirst) {
    Insert(250);
    ArticlePages pages(*db, state);
    pages.First();
    EXPECT_EQ(Ids(pages), Range(250, 151));
    pages.Next();
    EXPECT_EQ(Ids(pages), Range(150, 51));
    EXPECT_EQ(pages.Page(), 2);
    pages.Next();
    EXPECT_EQ(Ids(pages), Range(50, 1));
    EXPECT_EQ(pages.Page(), 3);
    // On the last page "下一页" reads the same page again.
    pages.Next();
    EXPECT_EQ(Ids(pages), Range(50, 1));
    EXPECT_EQ(pages.Page(), 3);
    pages.Previous();
    EXPECT_EQ(Ids(pages), Range(150, 51));
    pages.Previous();
    EXPECT_EQ(Ids(pages), Range(250, 151));
    EXPECT_EQ(pages.Page(), 1);
    pages.Last();
    EXPECT_EQ(Ids(pages), Range(50, 1));
    EXPECT_EQ(pages.Page(), 3);
    // A refresh (or a window opened again with this state) reads the same page.
    ArticlePages again(*db, state);
    again.Refresh();
    EXPECT_EQ(Ids(again), Range(50, 1));
}

// With 300 rows the last page is a full one, ids 100-1. After the direct delete leaves 40 rows,
// the list has a single page.
TEST_P(ArticlePagesTest, LastPageOfFullPagesAndOfOnePage) {
    Insert(300);
    ArticlePages pages(*db, state);
    pages.Last();
    EXPECT_EQ(Ids(pages), Range(100, 1));
    EXPECT_EQ(pages.Page(), 3);

    db->Execute("delete from list where id>40");
    // First is called again after the direct delete, so the pages are read afresh before Last.
    pages.First();
    pages.Last();
    EXPECT_EQ(Ids(pages), Range(40, 1));
    EXPECT_EQ(pages.Page(), 1);
}

// With no fields set, the filter gives every unpublished row. processed selects on actionflag,
// sensitive_only on chkflag, and errflag and plan select on their own columns. The day bounds
// include the whole of to_day. The keyword is trimmed and matched without case, and text that
// looks like SQL matches nothing.
TEST_P(ArticlePagesTest, FiltersChooseTheirRows) {
    Insert(3);                                                  // 1-3 plan 1, waiting
    Insert(2, false, 2, 9, false, true);                        // 4-5 plan 2, failed publishing
    Insert(1, false, 1, 0, true, true);                         // 6 sensitive
    Insert(2, true, 1, 0, false, true, "2026-11-30 23:59:59");  // 7-8 published
    Insert(1, true, 2, 0, false, true, "2026-12-02 00:00:01");  // 9 published later
    // The uppercase NEWS lets the caseless keyword match show.
    db->Execute("update list set title='Breaking NEWS today' where id=9");
    struct Case {
        const char* what;
        void (*set)(ArticleFilter&);
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"unpublished", [](ArticleFilter&) {}, {6, 5, 4, 3, 2, 1}},
        {"waiting", [](ArticleFilter& f) { f.processed = false; }, {3, 2, 1}},
        {"processed", [](ArticleFilter& f) { f.processed = true; }, {6, 5, 4}},
        {"plan 2", [](ArticleFilter& f) { f.plan = 2; }, {5, 4}},
        {"error 9", [](ArticleFilter& f) { f.errflag = 9; }, {5, 4}},
        {"sensitive", [](ArticleFilter& f) { f.sensitive_only = true; }, {6}},
        {"published", [](ArticleFilter& f) { f.published = true; }, {9, 8, 7}},
        {"published by day",
         [](ArticleFilter& f) {
             f.published = true;
             f.from_day = "2026-11-30";
             f.to_day = "2026-12-01";
         },
         {8, 7}},
        {"published from a day",
         [](ArticleFilter& f) {
             f.published = true;
             f.from_day = "2026-12-02";
         },
         {9}},
        {"keyword without case",
         [](ArticleFilter& f) {
             f.published = true;
             f.keyword = " news ";
         },
         {9}},
        {"keyword with SQL",
         [](ArticleFilter& f) {
             f.published = true;
             f.keyword = "') or 1=1 --";
         },
         {}},
    };
    for (const Case& c : cases) {
        ArticleFilter filter;
        c.set(filter);
        ArticlePages pages(*db, state);
        pages.SetFilter(filter);
        EXPECT_EQ(Ids(pages), c.ids) << c.what;
        // Count gives the number of matching rows, not the number on the page, though here all fit
        // on one page.
        EXPECT_EQ(pages.Count(), static_cast<std::int64_t>(c.ids.size())) << c.what;
    }
}

TEST_P(ArticlePagesTest, MarksMoveArticlesBetweenTheLists) {
    Insert(5);
    // Each mark returns how many rows it changed. Marked with both flags, 2-4 leave the
    // unpublished list.
    EXPECT_EQ(MarkArticles(*db, {2, 3, 4}, true, true), 3);
    ArticlePages pages(*db, state);
    pages.First();
    EXPECT_EQ(Ids(pages), (std::vector<std::int64_t>{5, 1}));
    // "标记重发": back to the engine's queue.
    EXPECT_EQ(MarkArticles(*db, {3}, false, false), 1);
    pages.Refresh();
    EXPECT_EQ(Ids(pages), (std::vector<std::int64_t>{5, 3, 1}));
    EXPECT_EQ(MarkArticles(*db, {5}, true), 1);
    ArticleFilter waiting;
    waiting.processed = false;
    pages.SetFilter(waiting);
    EXPECT_EQ(Ids(pages), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(DeleteArticles(*db, {1, 3}), 2);
    pages.Refresh();
    EXPECT_TRUE(pages.Rows().empty());
}

// DeleteArticleBatch removes at most 2000 published rows per call and returns how many it removed.
// 4500 rows take slices of 2000, 2000 and 500, then a 0 that ends the loop, and the 10 unpublished
// rows remain.
TEST_P(ArticlePagesTest, ClearingGoesInSlices) {
    Insert(4500, true);
    Insert(10, false);
    std::vector<int> slices;
    int removed = 0;
    do {
        removed = DeleteArticleBatch(*db, true);
        slices.push_back(removed);
    } while (removed > 0);
    EXPECT_EQ(slices, (std::vector<int>{2000, 2000, 500, 0}));
    ArticlePages pages(*db, state);
    pages.First();
    EXPECT_EQ(pages.Rows().size(), 10u);
}

}  // namespace
}  // namespace gw::store
