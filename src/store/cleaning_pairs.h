#pragma once
// The replacement pairs of a cleaning group: its block in rule_c.zhengliitem,
// "<%~%>" then search "<%=%>" replacement "<%~%>" for each pair. Both texts may hold CR LF.
#include <string>
#include <string_view>
#include <vector>

namespace gw::store {

struct CleaningPair {
    std::string search;       // never empty in a stored group
    std::string replacement;  // empty deletes the match

    bool operator==(const CleaningPair&) const = default;
};

// A block value: pieces without "<%=%>" are skipped; pairs keep their stored order.
std::vector<CleaningPair> ParseCleaningPairs(std::string_view value);
// The block value. A pair equal to one already written (case ignored) is not written again;
// a pair with an empty search text is not written (the editor refuses it before saving).
std::string FormatCleaningPairs(const std::vector<CleaningPair>& pairs);

std::vector<CleaningPair> ReadCleaningGroup(std::string_view zhengliitem, std::string_view group);
// The column with the group's block written under new_name (the blocks of old_name removed).
std::string WriteCleaningGroup(std::string_view zhengliitem, std::string_view old_name, std::string_view new_name,
                               const std::vector<CleaningPair>& pairs);

}  // namespace gw::store
