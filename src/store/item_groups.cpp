/*
 * Manages the groups and items behind the four editors through SQL on the given Connection. InfoOf
 * maps each ItemKind through kKinds to its glist type, item table and base column, and the
 * statements are built from those constants. An item belongs to a group through its g_id, and
 * reading the tree, adopting orphans, adding, copying, moving and deleting all work through that
 * link. New names come from FirstFreeName, which probes the database one candidate at a time, and
 * typed names are judged by CheckName. Routines returning bool, optional or GroupDelete turn
 * StoreError into a failure value, and the rest let it propagate.
 */
#include "store/item_groups.h"

#include <strings.h>

#include <functional>
#include <map>

#include "rules/text.h"
#include "store/item_row.h"
#include "store/transaction.h"

namespace gw::store {
namespace {

// InfoOf indexes this array by the enum's value, so the rows must stay in ItemKind order (plan,
// cj, key, post); a new kind needs its row at the matching position.
constexpr ItemKindInfo kKinds[] = {
    {ItemKind::plan, "plan", "plan", "recplan"},
    {ItemKind::cj, "cj", "rule_c", "reccj"},
    {ItemKind::key, "key", "rule_key", "recmg"},
    {ItemKind::post, "post", "rule_post", "recpost"},
};

// This is the highest suffix FirstFreeName probes; past it, the name with suffix 1000 is returned
// unchecked.
constexpr int kLastNumberLookedUp = 999;

std::string Table(ItemKind kind) { return InfoOf(kind).table; }

// Each candidate costs one query through taken. Example: with "Plan" and "Plan(1)" in use, both
// are tested and "Plan(2)" is returned.
template <typename Taken>
std::string FirstFreeName(const std::string& base, Taken taken) {
    if (!taken(base)) return base;
    for (int n = 1; n <= kLastNumberLookedUp; ++n) {
        std::string candidate = base + "(" + std::to_string(n) + ")";
        if (!taken(candidate)) return candidate;
    }
    return base + "(" + std::to_string(kLastNumberLookedUp + 1) + ")";
}

bool ItemNameTaken(Connection& db, ItemKind kind, const std::string& name) {
    // The table name comes from kKinds and is spliced into the text; only the name is bound, and
    // limit 1 stops at the first match.
    auto query = db.Query("select 1 from " + Table(kind) + " where name=? limit 1", name);
    return query.Next();
}

bool GroupNameTaken(Connection& db, ItemKind kind, const std::string& name) {
    auto query = db.Query("select 1 from glist where g_type=? and g_name=? limit 1", InfoOf(kind).group_kind, name);
    return query.Next();
}

// The steps run in order and stop at the first failure, so the database is queried only for a
// non-empty name free of forbidden characters; trimmed is set even when the result is a refusal.
NameCheck CheckName(const std::string& typed, std::string& trimmed, const std::function<bool(const std::string&)>& taken) {
    trimmed = rules::TrimControls(typed);
    if (trimmed.empty()) return NameCheck::empty;
    if (trimmed.find_first_of(kForbiddenNameCharacters) != std::string::npos) return NameCheck::forbidden;
    return taken(trimmed) ? NameCheck::taken : NameCheck::ok;
}

}  // namespace

// There is no range check, so kind must be one of the four enumerators.
const ItemKindInfo& InfoOf(ItemKind kind) { return kKinds[static_cast<int>(kind)]; }

// This is a linear search of the four rows; a g_type that no row carries gives nullopt.
std::optional<ItemKind> KindFromKey(std::string_view group_kind) {
    for (const ItemKindInfo& info : kKinds)
        if (group_kind == info.group_kind) return info.kind;
    return std::nullopt;
}

std::string UniqueItemName(Connection& db, ItemKind kind, const std::string& base) {
    return FirstFreeName(base, [&](const std::string& name) { return ItemNameTaken(db, kind, name); });
}

std::string UniqueGroupName(Connection& db, ItemKind kind, const std::string& base) {
    return FirstFreeName(base, [&](const std::string& name) { return GroupNameTaken(db, kind, name); });
}

int AdoptOrphans(Connection& db, ItemKind kind) {
    const char* group_kind = InfoOf(kind).group_kind;
    // max(g_id) yields a single NULL row when the kind has no group, and then nothing moves and 0
    // is returned.
    auto highest = db.Query("select max(g_id) from glist where g_type=?", group_kind);
    if (!highest.Next() || highest.IsNull(0)) return 0;
    const std::int64_t gid = highest.Int64(0);
    // "not in" leaves a NULL g_id alone, as it should.
    return db.Execute("update " + Table(kind) + " set g_id=? where g_id not in (select g_id from glist where g_type=?)",
                      gid, group_kind);
}

std::vector<TreeGroup> ReadGroupTree(Connection& db, ItemKind kind) {
    const char* group_kind = InfoOf(kind).group_kind;
    std::vector<TreeGroup> groups;
    // index_of maps each group's g_id to its position in groups, so items attach in a single pass.
    std::map<std::int64_t, std::size_t> index_of;
    auto group_rows = db.Query("select g_id, g_name from glist where g_type=? order by g_id", group_kind);
    while (group_rows.Next()) {
        index_of[group_rows.Int64(0)] = groups.size();
        groups.push_back({group_rows.Int64(0), group_rows.Text(1), {}});
    }
    auto item_rows = db.Query("select g_id, id, name from " + Table(kind) + " where g_id is not null order by g_id, name");
    while (item_rows.Next()) {
        const auto found = index_of.find(item_rows.Int64(0));
        // An item whose g_id names no group of this kind is left out; groups without items still
        // appear with an empty list.
        if (found == index_of.end()) continue;
        groups[found->second].items.push_back({item_rows.Int64(1), item_rows.Text(2)});
    }
    return groups;
}

std::int64_t FirstItemId(Connection& db, ItemKind kind) {
    auto query = db.Query("select id from " + Table(kind) + " order by g_id, name limit 1");
    // 0 stands for an empty table.
    return query.Next() ? query.Int64(0) : 0;
}

TreeGroup AddGroup(Connection& db, ItemKind kind) {
    TreeGroup group;
    // The free name is chosen by a separate query before the insert.
    group.name = UniqueGroupName(db, kind, kNewGroupName);
    db.Execute("insert into glist (g_name, g_type) values (?, ?)", group.name, InfoOf(kind).group_kind);
    group.id = db.LastInsertId();
    return group;
}

TreeItem AddItem(Connection& db, ItemKind kind, std::int64_t group_id) {
    TreeItem item;
    item.name = UniqueItemName(db, kind, kNewItemName);
    db.Execute("insert into " + Table(kind) + " (name, g_id) values (?, ?)", item.name, group_id);
    item.id = db.LastInsertId();
    return item;
}

std::optional<TreeItem> CopyItem(Connection& db, ItemKind kind, std::int64_t item_id, const std::string& base_name) {
    // The insert and the rename share one transaction, and every return before Commit and every
    // StoreError leave it uncommitted.
    try {
        Transaction transaction(db);
        std::string columns;
        // Every column except id is copied, whatever the table holds, so the copy gets a new id
        // and keeps the source's g_id; the names are quoted.
        for (const std::string& name : ColumnNames(db, Table(kind))) {
            if (strcasecmp(name.c_str(), "id") == 0) continue;
            columns += (columns.empty() ? "" : ",") + QuoteIdentifier(name);
        }
        if (columns.empty()) return std::nullopt;
        const int copied = db.Execute("insert into " + Table(kind) + " (" + columns + ") select " + columns + " from " +
                                          Table(kind) + " where id=?",
                                      item_id);
        // copied is 0 when no row has item_id.
        if (copied != 1) return std::nullopt;
        TreeItem copy;
        copy.id = db.LastInsertId();
        // At this point the copy still carries the source's name, so that name counts as taken:
        // copying "Plan" with base "Plan" yields "Plan(1)".
        copy.name = UniqueItemName(db, kind, base_name.empty() ? std::string(kNewItemName) : base_name);
        db.Execute("update " + Table(kind) + " set name=? where id=?", copy.name, copy.id);
        transaction.Commit();
        return copy;
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

NameCheck CheckItemName(Connection& db, ItemKind kind, const std::string& typed, std::string& trimmed) {
    return CheckName(typed, trimmed, [&](const std::string& name) { return ItemNameTaken(db, kind, name); });
}

NameCheck CheckGroupName(Connection& db, ItemKind kind, const std::string& typed, std::string& trimmed) {
    return CheckName(typed, trimmed, [&](const std::string& name) { return GroupNameTaken(db, kind, name); });
}

// A value outside the four enumerators falls through to an empty text.
std::string NameCheckMessage(NameCheck check) {
    switch (check) {
        case NameCheck::ok:
            return {};
        case NameCheck::empty:
            return "名称不能为空";
        case NameCheck::forbidden:
            return "名称不能含有“< > [ ] = / @ %”等符号";
        case NameCheck::taken:
            return "名称不能重复";
    }
    return {};
}

bool RenameGroup(Connection& db, std::int64_t group_id, const std::string& name) {
    try {
        // There is no g_type condition, so the id alone picks the group; the result is false when
        // no row matched or the statement failed.
        return db.Execute("update glist set g_name=? where g_id=?", name, group_id) == 1;
    } catch (const StoreError&) {
        return false;
    }
}

bool MoveItem(Connection& db, ItemKind kind, std::int64_t item_id, std::int64_t group_id) {
    try {
        return db.Execute("update " + Table(kind) + " set g_id=? where id=?", group_id, item_id) == 1;
    } catch (const StoreError&) {
        return false;
    }
}

bool GroupHasItems(Connection& db, ItemKind kind, std::int64_t group_id) {
    auto query = db.Query("select 1 from " + Table(kind) + " where g_id=? limit 1", group_id);
    return query.Next();
}

GroupDelete DeleteGroup(Connection& db, ItemKind kind, std::int64_t group_id) {
    try {
        // A group that still holds items is refused before any delete. The g_type condition makes
        // an id belonging to another kind delete nothing and report failed.
        if (GroupHasItems(db, kind, group_id)) return GroupDelete::not_empty;
        const int deleted = db.Execute("delete from glist where g_id=? and g_type=?", group_id, InfoOf(kind).group_kind);
        return deleted == 1 ? GroupDelete::deleted : GroupDelete::failed;
    } catch (const StoreError&) {
        return GroupDelete::failed;
    }
}

// Unlike the other changes, a StoreError here is not caught.
void DeleteItem(Connection& db, ItemKind kind, std::int64_t item_id) {
    db.Execute("delete from " + Table(kind) + " where id=?", item_id);
}

std::int64_t RememberedItem(Connection& db, ItemKind kind) {
    // The column comes from kKinds and is read from the first row of base; a missing row or NULL
    // gives 0.
    auto query = db.Query(std::string("select ") + InfoOf(kind).remembered + " from base limit 1");
    if (!query.Next() || query.IsNull(0)) return 0;
    return query.Int64(0);
}

bool RememberItem(Connection& db, ItemKind kind, std::int64_t item_id) {
    try {
        // With no where clause, the column is set on every row of base.
        db.Execute(std::string("update base set ") + InfoOf(kind).remembered + "=?", item_id);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

}  // namespace gw::store
