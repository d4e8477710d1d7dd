#pragma once
// The options of a data item: its block in rule_c.userparaflag, ten comma-separated fields.
#include <string>
#include <string_view>

namespace gw::store {

struct ItemFlags {
    bool many = false;       // 1 capture every match, joined by "#-0-#"
    bool download = false;   // 2 the item contains files to download
    bool is_url = false;     // 3 the item's content is a file address
    std::string group;       // 4 cleaning group; empty for none (stored as one blank)
    bool rewrite = false;    // 5 synonym rewriting
    std::string extension;   // 6 extension for downloaded files without one; empty for none (one blank)
    bool paged = false;      // 7 also take the item from every further page
    bool trim = false;       // 8 trim the value
    bool not_empty = false;  // 9 an empty value fails the article
    bool decode = false;     // 10 decode character references and escapes

    bool operator==(const ItemFlags&) const = default;
};

// A block value: fields that older rules do not have yet read as off, empty or no group.
ItemFlags ParseItemFlags(std::string_view value);
// The ten fields, booleans as "-1" and "0".
std::string FormatItemFlags(const ItemFlags& flags);

// The options of one item from the whole column.
ItemFlags ReadItemFlags(std::string_view userparaflag, std::string_view item_name);
// The column with the item's block written under new_name (the blocks of old_name removed).
std::string WriteItemFlags(std::string_view userparaflag, std::string_view old_name, std::string_view new_name,
                           const ItemFlags& flags);

// A packed boolean: "-1"/"0", any other integer (non-zero is true), "True"/"False" in any case.
bool ParsePackedBool(std::string_view text);

}  // namespace gw::store
