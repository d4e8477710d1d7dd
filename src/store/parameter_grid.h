#pragma once
// The publish rule's parameter grid: rows of a parameter name and its value template, stored as
// the names in paralist and the templates as named blocks in paralistvalue, both in grid order.
#include <string>
#include <string_view>
#include <vector>

#include "store/rule_text_parts.h"

namespace gw::store {

inline constexpr const char* kBadNameFieldMessage = "名称不能含有“< > = / @ % ' ”等符号";
inline constexpr const char* kBadParameterNameMessage = "参数名不能含有“% < > = / \\ ' ,”等符号";

// The rule's own name fields hold a parameter name each; these characters break the form or the blocks.
bool IsBadNameField(std::string_view text);
// A name typed into the grid.
bool IsBadParameterName(std::string_view text);

// The rows of paralistvalue, in stored order.
std::vector<ParameterValue> ReadParameterRows(std::string_view paralistvalue);

// The name fields of the rule the grid rows are checked against.
struct ParameterNameFields {
    std::string ptitle, pcontent, puser, ppsw, psurl, pfiles;
};

struct ParameterRowsCheck {
    bool ok = true;
    std::string message;
    int row = -1;             // 0-based row of the refused entry
    bool value_cell = false;  // the value, not the name, is at fault
};

// The first fault of the rows: an empty name, a name of the account or file list parameter, or
// the title, content or source address parameter without a value.
ParameterRowsCheck CheckParameterRows(const std::vector<ParameterValue>& rows, const ParameterNameFields& fields);

struct ParameterColumns {
    std::string paralist;
    std::string paralistvalue;
};
// Names trimmed, values as typed; every line of both lists ended by CR LF.
ParameterColumns WriteParameterColumns(const std::vector<ParameterValue>& rows);

}  // namespace gw::store
