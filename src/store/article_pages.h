#pragma once
// The article lists over table list: the unpublished or the published articles, filtered, newest
// first, a page at a time. Pages are found by id (keyset), never by an offset over the table, so
// the first, a middle and the last page of a million rows open alike. The flag changes and the
// deletions the lists offer are here too.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"

namespace gw::store {

inline constexpr int kArticlePageSize = 100;
inline constexpr int kArticleDeleteBatch = 2000;

struct ArticleFilter {
    bool published = false;            // postflag
    std::optional<bool> processed;     // actionflag; nothing: both
    std::optional<std::int64_t> plan;  // planid
    std::optional<int> errflag;
    bool sensitive_only = false;       // chkflag set
    // The day of posttime between the two, both included ("yyyy-mm-dd"); empty: no limit.
    std::string from_day;
    std::string to_day;
    // Titles that contain it, without regard to ASCII case; blank: no condition.
    std::string keyword;
};

struct ArticleListRow {
    std::int64_t id = 0;
    std::int64_t planid = 0;
    std::string title;
    std::string link;
    std::string posttime;
    bool postflag = false;
    bool actionflag = false;
    bool chkflag = false;
    int errflag = 0;
};

// What a list window shows: its filter, the page number and how the rows shown were found, so
// that a refresh (or a window opened again) reads the same page.
struct ArticlePageState {
    enum class Anchor { newest, below, above, oldest };
    ArticleFilter filter;
    int page = 1;
    Anchor anchor = Anchor::newest;
    std::int64_t anchor_id = 0;
    int limit = kArticlePageSize;
};

class ArticlePages {
public:
    // The state outlives the pager: the windows keep it for the rest of the process.
    ArticlePages(Connection& db, ArticlePageState& state);

    const std::vector<ArticleListRow>& Rows() const { return rows_; }
    int Page() const { return state_.page; }
    // Rows that pass the filter.
    std::int64_t Count();

    // A new filter: the first page.
    void SetFilter(ArticleFilter filter);
    void First();
    // The page after the one shown; on the last page the same page again.
    void Next();
    void Previous();
    // The oldest rows: what remains of the count after the full pages.
    void Last();
    void Refresh();
    // Empty rows until the next page action ("清空列表" leaves the grid so).
    void Clear() { rows_.clear(); }

private:
    void Run(ArticlePageState::Anchor anchor, std::int64_t anchor_id, int limit);

    Connection& db_;
    ArticlePageState& state_;
    std::vector<ArticleListRow> rows_;
};

// Sets actionflag, and postflag when given, of the articles; returns the rows changed.
int MarkArticles(Connection& db, const std::vector<std::int64_t>& ids, bool actionflag,
                 std::optional<bool> postflag = std::nullopt);
int DeleteArticles(Connection& db, const std::vector<std::int64_t>& ids);
// One slice of clearing a list: deletes up to batch of the published or unpublished articles;
// returns how many went (0: the list is empty).
int DeleteArticleBatch(Connection& db, bool published, int batch = kArticleDeleteBatch);
// Edits the title and link of one article in place.
void UpdateArticleText(Connection& db, std::int64_t id, const std::string& title, const std::string& link);
// Makes sure the index the pages are read by exists (files made before it was added).
void EnsureArticlePageIndex(Connection& db);

}  // namespace gw::store
