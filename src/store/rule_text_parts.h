#pragma once
// The two smaller texts the rule windows exchange: one cleaning group of a collection rule, and
// the table of a publish rule's parameter values. Texts are UTF-8; a line break is CR LF (a text
// pasted with bare LF or CR line ends is read the same).
#include <string>
#include <string_view>
#include <vector>

namespace gw::store {

inline constexpr const char* kInvalidCleaningTextMessage = "无效的规则数据，请重新输入";

// The group's block of zhengliitem with every "<%~%>" on a line of its own, trimmed: each pair
// (search "<%=%>" replacement) stands between two separator lines.
std::string CleaningGroupText(std::string_view zhengliitem, std::string_view group);

struct ImportedCleaningGroup {
    bool ok = false;
    std::string message;  // when not ok
    std::string name;     // "导入整理组", or the first free of 导入整理组1, 导入整理组2, ...
    std::string zhengliname;
    std::string zhengliitem;
};

// The rule's two columns with the text added as a new group; refused without any "<%=%>".
ImportedCleaningGroup ImportCleaningGroupText(std::string_view zhengliname, std::string_view zhengliitem,
                                              std::string_view text);

struct ParameterValue {
    std::string name;
    std::string value;
    bool operator==(const ParameterValue&) const = default;
};

// name "=" value per row, rows joined by CR LF "<%~%>" CR LF, trimmed.
std::string ParameterValueText(const std::vector<ParameterValue>& rows);
// The rows of such a text, or of plain name=value lines; parts without a name before "=" are
// skipped. Values keep their line breaks.
std::vector<ParameterValue> ParseParameterValueText(std::string_view text);

}  // namespace gw::store
