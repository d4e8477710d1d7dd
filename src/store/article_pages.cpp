/*
 * Builds the SQL filter of an ArticleFilter and pages through table list by id. WhereOf always
 * opens with a postflag test, so each later fragment can start with " and", and it keeps its
 * values in the order of their placeholders. BoundValues turns them into SqlValues. Run adds the
 * anchor test, reads up to limit rows and records the anchor, id and limit in the shared
 * ArticlePageState, so Refresh repeats the last read. The page moves pick their anchor from the
 * ids of the rows shown. Flag changes and deletions run one statement per id inside a single
 * transaction.
 */
#include "store/article_pages.h"

#include <algorithm>
#include <variant>

#include "store/transaction.h"

namespace gw::store {
namespace {

using Value = std::variant<std::int64_t, std::string>;

// The WHERE text of the filter, made only of fixed fragments; the values are bound in order.
struct Condition {
    std::string sql;
    std::vector<Value> values;
};

Condition WhereOf(const ArticleFilter& filter) {
    Condition where;
    where.sql = filter.published ? " where postflag<>0" : " where postflag=0";
    if (filter.processed) where.sql += *filter.processed ? " and actionflag<>0" : " and actionflag=0";
    if (filter.plan) {
        where.sql += " and planid=?";
        where.values.emplace_back(*filter.plan);
    }
    if (filter.errflag) {
        where.sql += " and errflag=?";
        where.values.emplace_back(static_cast<std::int64_t>(*filter.errflag));
    }
    if (filter.sensitive_only) where.sql += " and chkflag<>0";
    if (!filter.from_day.empty()) {
        where.sql += " and substr(posttime,1,10)>=?";
        where.values.emplace_back(filter.from_day);
    }
    if (!filter.to_day.empty()) {
        where.sql += " and substr(posttime,1,10)<=?";
        where.values.emplace_back(filter.to_day);
    }
    // Only the trimmed keyword is bound: "  Foo " binds "Foo", and an all-blank keyword adds no
    // condition.
    const auto first = filter.keyword.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        const auto last = filter.keyword.find_last_not_of(" \t\r\n");
        where.sql += " and instr(lower(title),lower(?))>0";
        where.values.emplace_back(filter.keyword.substr(first, last - first + 1));
    }
    return where;
}

// The string views point into the strings of values, so that vector must stay alive while the
// query runs; Count and Run keep their Condition in scope for it.
std::vector<SqlValue> BoundValues(const std::vector<Value>& values) {
    std::vector<SqlValue> bound;
    bound.reserve(values.size());
    for (const Value& value : values) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) bound.emplace_back(*number);
        else bound.emplace_back(std::string_view(std::get<std::string>(value)));
    }
    return bound;
}

}  // namespace

ArticlePages::ArticlePages(Connection& db, ArticlePageState& state) : db_(db), state_(state) {}

std::int64_t ArticlePages::Count() {
    const Condition where = WhereOf(state_.filter);
    store::Rows query = db_.QueryValues("select count(*) from list" + where.sql, BoundValues(where.values));
    return query.Next() ? query.Int64(0) : 0;
}

void ArticlePages::Run(ArticlePageState::Anchor anchor, std::int64_t anchor_id, int limit) {
    using Anchor = ArticlePageState::Anchor;
    state_.anchor = anchor;
    state_.anchor_id = anchor_id;
    state_.limit = limit;
    rows_.clear();
    // The placeholders run in this order: filter values, then the anchor id (below or above only),
    // then the limit, which matches the order of the pushes that follow.
    Condition where = WhereOf(state_.filter);
    // Newest first; the pages before the one shown and the oldest rows are read upwards and turned.
    const bool upwards = anchor == Anchor::above || anchor == Anchor::oldest;
    if (anchor == Anchor::below) where.sql += " and id<?";
    if (anchor == Anchor::above) where.sql += " and id>?";
    if (anchor == Anchor::below || anchor == Anchor::above) where.values.emplace_back(anchor_id);
    where.values.emplace_back(static_cast<std::int64_t>(limit));
    store::Rows query = db_.QueryValues(
        "select id, planid, title, link, posttime, postflag, actionflag, chkflag, errflag "
                            "from list" + where.sql + (upwards ? " order by id limit ?" : " order by id desc limit ?"),
        BoundValues(where.values));
    while (query.Next()) {
        ArticleListRow row;
        row.id = query.Int64(0);
        row.planid = query.Int64(1);
        row.title = query.Text(2);
        row.link = query.Text(3);
        row.posttime = query.Text(4);
        row.postflag = query.Int(5) != 0;
        row.actionflag = query.Int(6) != 0;
        row.chkflag = query.Int(7) != 0;
        row.errflag = query.Int(8);
        rows_.push_back(std::move(row));
    }
    // Upward reads come back oldest first. For example, with ids 300 to 201 shown, Previous reads
    // id>300 as 301 to 400 and the reversal gives 400 to 301, so every page stays newest first.
    if (upwards) std::reverse(rows_.begin(), rows_.end());
}

void ArticlePages::SetFilter(ArticleFilter filter) {
    state_.filter = std::move(filter);
    First();
}

void ArticlePages::First() {
    state_.page = 1;
    Run(ArticlePageState::Anchor::newest, 0, kArticlePageSize);
}

void ArticlePages::Next() {
    const std::int64_t count = Count();
    // Rounded-up page count: 250 rows give 3 pages.
    const std::int64_t pages = (count + kArticlePageSize - 1) / kArticlePageSize;
    // With one page or fewer, or with no rows to anchor on, Next reads no further page and rereads
    // what the recorded anchor gives.
    if (pages == 1) return First();
    if (pages == 0 || state_.page >= pages || rows_.empty()) return Refresh();
    ++state_.page;
    // The last row shown is the oldest, so the next page starts below its id.
    Run(ArticlePageState::Anchor::below, rows_.back().id, kArticlePageSize);
}

void ArticlePages::Previous() {
    // Page 1 is read from the newest row and not by anchor, so stepping back from page 2 goes
    // there.
    if (state_.page <= 2) return First();
    --state_.page;
    // With no rows shown the anchor is 1, which reads upwards from id 2.
    Run(ArticlePageState::Anchor::above, rows_.empty() ? 1 : rows_.front().id, kArticlePageSize);
}

void ArticlePages::Last() {
    const std::int64_t count = Count();
    // The last page holds what remains after the full pages. A count of 250 gives page 3 and its
    // 50 oldest rows, while 300 gives rest 0 and so a full 100.
    if (count > kArticlePageSize) {
        state_.page = static_cast<int>((count + kArticlePageSize - 1) / kArticlePageSize);
        const int rest = static_cast<int>(count % kArticlePageSize);
        Run(ArticlePageState::Anchor::oldest, 0, rest == 0 ? kArticlePageSize : rest);
    } else if (state_.page == 1) {
        First();
    } else {
        Run(ArticlePageState::Anchor::oldest, 0, static_cast<int>(count));
    }
}

void ArticlePages::Refresh() { Run(state_.anchor, state_.anchor_id, state_.limit); }

int MarkArticles(Connection& db, const std::vector<std::int64_t>& ids, bool actionflag,
                 std::optional<bool> postflag) {
    Transaction transaction(db);
    int changed = 0;
    for (const std::int64_t id : ids) {
        // Each id is counted by the rows its own update changed, so a repeated id counts twice. If
        // a statement throws, Commit is not reached.
        changed += postflag ? db.Execute("update list set actionflag=?, postflag=? where id=?", actionflag, *postflag, id)
                            : db.Execute("update list set actionflag=? where id=?", actionflag, id);
    }
    transaction.Commit();
    return changed;
}

int DeleteArticles(Connection& db, const std::vector<std::int64_t>& ids) {
    Transaction transaction(db);
    int removed = 0;
    for (const std::int64_t id : ids) removed += db.Execute("delete from list where id=?", id);
    transaction.Commit();
    return removed;
}

int DeleteArticleBatch(Connection& db, bool published, int batch) {
    // The subquery has no order, so which rows of the list go in a batch is up to the database.
    return db.Execute(std::string("delete from list where id in (select id from list where ") +
                          (published ? "postflag<>0" : "postflag=0") + " limit ?)",
                      batch);
}

void UpdateArticleText(Connection& db, std::int64_t id, const std::string& title, const std::string& link) {
    db.Execute("update list set title=?, link=? where id=?", title, link, id);
}

void EnsureArticlePageIndex(Connection& db) {
    // The index leads with postflag and then id, the column the anchors compare and sort by.
    db.Execute("create index if not exists list_posted on list (postflag, id)");
}

}  // namespace gw::store
