#include "store/article_pages.h"

#include <algorithm>
#include <variant>

#include <SQLiteCpp/Transaction.h>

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
    const auto first = filter.keyword.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        const auto last = filter.keyword.find_last_not_of(" \t\r\n");
        where.sql += " and instr(lower(title),lower(?))>0";
        where.values.emplace_back(filter.keyword.substr(first, last - first + 1));
    }
    return where;
}

void BindValues(SQLite::Statement& statement, const std::vector<Value>& values) {
    int index = 0;
    for (const Value& value : values) {
        ++index;
        if (const auto* number = std::get_if<std::int64_t>(&value)) statement.bind(index, *number);
        else statement.bind(index, std::get<std::string>(value));
    }
}

}  // namespace

ArticlePages::ArticlePages(Connection& db, ArticlePageState& state) : db_(db), state_(state) {}

std::int64_t ArticlePages::Count() {
    const Condition where = WhereOf(state_.filter);
    SQLite::Statement query(db_.Database(), "select count(*) from list" + where.sql);
    BindValues(query, where.values);
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

void ArticlePages::Run(ArticlePageState::Anchor anchor, std::int64_t anchor_id, int limit) {
    using Anchor = ArticlePageState::Anchor;
    state_.anchor = anchor;
    state_.anchor_id = anchor_id;
    state_.limit = limit;
    rows_.clear();
    Condition where = WhereOf(state_.filter);
    // Newest first; the pages before the one shown and the oldest rows are read upwards and turned.
    const bool upwards = anchor == Anchor::above || anchor == Anchor::oldest;
    if (anchor == Anchor::below) where.sql += " and id<?";
    if (anchor == Anchor::above) where.sql += " and id>?";
    if (anchor == Anchor::below || anchor == Anchor::above) where.values.emplace_back(anchor_id);
    where.values.emplace_back(static_cast<std::int64_t>(limit));
    SQLite::Statement query(db_.Database(),
                            "select id, planid, title, link, posttime, postflag, actionflag, chkflag, errflag "
                            "from list" + where.sql + (upwards ? " order by id limit ?" : " order by id desc limit ?"));
    BindValues(query, where.values);
    while (query.executeStep()) {
        ArticleListRow row;
        row.id = query.getColumn(0).getInt64();
        row.planid = query.getColumn(1).getInt64();
        row.title = query.getColumn(2).getString();
        row.link = query.getColumn(3).getString();
        row.posttime = query.getColumn(4).getString();
        row.postflag = query.getColumn(5).getInt() != 0;
        row.actionflag = query.getColumn(6).getInt() != 0;
        row.chkflag = query.getColumn(7).getInt() != 0;
        row.errflag = query.getColumn(8).getInt();
        rows_.push_back(std::move(row));
    }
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
    const std::int64_t pages = (count + kArticlePageSize - 1) / kArticlePageSize;
    if (pages == 1) return First();
    if (pages == 0 || state_.page >= pages || rows_.empty()) return Refresh();
    ++state_.page;
    Run(ArticlePageState::Anchor::below, rows_.back().id, kArticlePageSize);
}

void ArticlePages::Previous() {
    if (state_.page <= 2) return First();
    --state_.page;
    Run(ArticlePageState::Anchor::above, rows_.empty() ? 1 : rows_.front().id, kArticlePageSize);
}

void ArticlePages::Last() {
    const std::int64_t count = Count();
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
    SQLite::Transaction transaction(db.Database());
    SQLite::Statement update(db.Database(), postflag ? "update list set actionflag=?, postflag=? where id=?"
                                                     : "update list set actionflag=? where id=?");
    int changed = 0;
    for (const std::int64_t id : ids) {
        update.reset();
        int index = 0;
        update.bind(++index, actionflag ? 1 : 0);
        if (postflag) update.bind(++index, *postflag ? 1 : 0);
        update.bind(++index, id);
        changed += update.exec();
    }
    transaction.commit();
    return changed;
}

int DeleteArticles(Connection& db, const std::vector<std::int64_t>& ids) {
    SQLite::Transaction transaction(db.Database());
    SQLite::Statement remove(db.Database(), "delete from list where id=?");
    int removed = 0;
    for (const std::int64_t id : ids) {
        remove.reset();
        remove.bind(1, id);
        removed += remove.exec();
    }
    transaction.commit();
    return removed;
}

int DeleteArticleBatch(Connection& db, bool published, int batch) {
    return db.Execute(std::string("delete from list where id in (select id from list where ") +
                          (published ? "postflag<>0" : "postflag=0") + " limit ?)",
                      batch);
}

void UpdateArticleText(Connection& db, std::int64_t id, const std::string& title, const std::string& link) {
    db.Execute("update list set title=?, link=? where id=?", title, link, id);
}

void EnsureArticlePageIndex(Connection& db) {
    db.Execute("create index if not exists list_posted on list (postflag, id)");
}

}  // namespace gw::store
