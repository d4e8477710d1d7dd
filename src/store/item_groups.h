#pragma once
// Groups and items of the four editors: plans and the three kinds of rule, each kind with its
// groups in glist, its item table and its remembered item in base.
// Routines throw StoreError on database errors unless they say otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"

namespace gw::store {

enum class ItemKind { plan, cj, key, post };

struct ItemKindInfo {
    ItemKind kind;
    const char* group_kind;  // glist.g_type
    const char* table;
    const char* remembered;  // column of base
};

const ItemKindInfo& InfoOf(ItemKind kind);
std::optional<ItemKind> KindFromKey(std::string_view group_kind);

inline constexpr const char* kNewGroupName = "新建分组";
inline constexpr const char* kNewItemName = "新建项";

// The first of base, base(1) … base(999) that no item of the table (no group of the kind)
// carries; base(1000) when all are taken. Names compare without case.
std::string UniqueItemName(Connection& db, ItemKind kind, const std::string& base);
std::string UniqueGroupName(Connection& db, ItemKind kind, const std::string& base);

// Moves every item whose g_id names no group of its kind into the kind's group with the highest
// g_id; items with a NULL g_id stay. Returns how many moved.
int AdoptOrphans(Connection& db, ItemKind kind);

struct TreeItem {
    std::int64_t id = 0;
    std::string name;
};
struct TreeGroup {
    std::int64_t id = 0;
    std::string name;
    std::vector<TreeItem> items;  // by name
};
// The groups of the kind by g_id, each with its items.
std::vector<TreeGroup> ReadGroupTree(Connection& db, ItemKind kind);
// The first item by g_id and name, or 0.
std::int64_t FirstItemId(Connection& db, ItemKind kind);

// A new group named after kNewGroupName.
TreeGroup AddGroup(Connection& db, ItemKind kind);
// A new item named after kNewItemName in the group.
TreeItem AddItem(Connection& db, ItemKind kind, std::int64_t group_id);
// A copy of every column of the item (its group included) under UniqueItemName of base_name.
// Nothing when the item is missing or a statement fails; no half copy is left behind.
std::optional<TreeItem> CopyItem(Connection& db, ItemKind kind, std::int64_t item_id, const std::string& base_name);

enum class NameCheck { ok, empty, forbidden, taken };
// The name as typed is trimmed first; trimmed receives the result.
NameCheck CheckItemName(Connection& db, ItemKind kind, const std::string& typed, std::string& trimmed);
NameCheck CheckGroupName(Connection& db, ItemKind kind, const std::string& typed, std::string& trimmed);
// The refusal text of a check, empty for ok.
std::string NameCheckMessage(NameCheck check);
inline constexpr const char* kForbiddenNameCharacters = "<>=[]/@%";

// Changes of groups and moves report failure as false.
bool RenameGroup(Connection& db, std::int64_t group_id, const std::string& name);
bool MoveItem(Connection& db, ItemKind kind, std::int64_t item_id, std::int64_t group_id);
bool GroupHasItems(Connection& db, ItemKind kind, std::int64_t group_id);
enum class GroupDelete { deleted, not_empty, failed };
GroupDelete DeleteGroup(Connection& db, ItemKind kind, std::int64_t group_id);
void DeleteItem(Connection& db, ItemKind kind, std::int64_t item_id);

// base.recplan, reccj, recmg or recpost; NULL reads as 0.
std::int64_t RememberedItem(Connection& db, ItemKind kind);
bool RememberItem(Connection& db, ItemKind kind, std::int64_t item_id);

}  // namespace gw::store
