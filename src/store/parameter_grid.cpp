/*
 * Converts the publish rule's parameter grid between its rows and the two stored columns, and
 * checks the rows before they are written. ReadParameterRows turns the named blocks of
 * paralistvalue into rows in stored order. CheckParameterRows reports only the first faulty row.
 * WriteParameterColumns rebuilds paralist and paralistvalue from the rows, both keyed by the
 * trimmed name.
 */
#include "store/parameter_grid.h"

#include "rules/blocks.h"
#include "rules/text.h"

namespace gw::store {
namespace {

bool ContainsAnyOf(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

}  // namespace

// The two character sets differ: a name field refuses @, while a grid name refuses a backslash and
// a comma instead.
bool IsBadNameField(std::string_view text) { return ContainsAnyOf(text, "<>=/@%'"); }

bool IsBadParameterName(std::string_view text) { return ContainsAnyOf(text, "%<>=/\\',"); }

std::vector<ParameterValue> ReadParameterRows(std::string_view paralistvalue) {
    std::vector<std::string> names;
    std::vector<std::string> contents;
    // Row i pairs the i-th block name with the i-th block content.
    rules::SplitBlocks(paralistvalue, names, contents);
    std::vector<ParameterValue> rows;
    rows.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names[i], contents[i]});
    return rows;
}

ParameterRowsCheck CheckParameterRows(const std::vector<ParameterValue>& rows, const ParameterNameFields& fields) {
    const auto refuse = [](int row, std::string message, bool value_cell) {
        return ParameterRowsCheck{false, std::move(message), row, value_cell};
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        // row is 0-based for the grid and n is 1-based for the message, so the first row gives row
        // 0 and "第1项".
        const std::string n = std::to_string(i + 1);
        const std::string name = rules::TrimBlanks(rows[i].name);
        if (name.empty()) return refuse(row, "发布项参数名不能为空，请修改第" + n + "项", false);
        if (name == fields.puser) return refuse(row, "用户参数不能在此设置，请修改第" + n + "项", false);
        if (name == fields.ppsw) return refuse(row, "密码参数不能在此设置，请修改第" + n + "项", false);
        if (name == fields.pfiles) return refuse(row, "文件列表参数不能在此设置，请修改第" + n + "项", false);
        // Name faults are checked first, so a row with both faults reports the name. An empty
        // value is refused only for the title, content and source address parameters; since name
        // is not empty here, an empty name field never matches.
        if (rules::TrimBlanks(rows[i].value).empty()) {
            const char* item = name == fields.ptitle     ? "标题"
                               : name == fields.pcontent ? "正文"
                               : name == fields.psurl    ? "文章网址"
                                                         : nullptr;
            if (item) return refuse(row, std::string("参数") + item + "的取值不能为空，请修改第" + n + "项", true);
        }
    }
    return {};
}

ParameterColumns WriteParameterColumns(const std::vector<ParameterValue>& rows) {
    ParameterColumns columns;
    for (const ParameterValue& row : rows) {
        const std::string name = rules::TrimBlanks(row.name);
        columns.paralist += name + "\r\n";
        columns.paralistvalue += "<@" + name + "@>" + row.value + "<@/" + name + "@>\r\n";
    }
    return columns;
}

}  // namespace gw::store
