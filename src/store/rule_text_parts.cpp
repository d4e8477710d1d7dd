/*
 * Converts between the stored form of a collection rule's cleaning groups or a publish rule's
 * parameter values and the texts the rule windows show and accept. Line breaks are made CR LF
 * before any parsing. Pairs are joined by "<%~%>": inline in the stored zhengliitem block, on a
 * line of its own in the shown text. An import picks a group name not yet listed in zhengliname
 * and appends the group's block to zhengliitem.
 */
#include "store/rule_text_parts.h"

#include "rules/blocks.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::store {
namespace {

using rules::ReplaceAllText;
using rules::TrimBlanks;

constexpr std::string_view kPairSeparator = "<%~%>";
constexpr std::string_view kLineMark = "<%br%>";
constexpr const char* kImportedGroupName = "导入整理组";

// Every line break as CR LF, whatever the text was pasted with.
std::string CrLf(std::string_view text) {
    // Every CR LF and bare CR first becomes LF, so an existing CR LF is not doubled into CR CR LF.
    const std::string lf = ReplaceAllText(ReplaceAllText(text, "\r\n", "\n"), "\r", "\n");
    return ReplaceAllText(lf, "\n", "\r\n");
}

bool HasGroup(const std::vector<std::string>& names, std::string_view name) {
    // Names are compared trimmed and case by case, so a listed name with stray blanks still counts
    // as taken.
    for (const std::string& line : names)
        if (TrimBlanks(line) == name) return true;
    return false;
}

// A part "name=value" whose name, once marks are taken out, is not blank.
bool SplitParameter(std::string_view part, std::string_view mark, ParameterValue& row) {
    // Only the first "=" splits: "a=b=c" gives name "a" and value "b=c".
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) return false;
    row.name = mark.empty() ? std::string(part.substr(0, eq)) : ReplaceAllText(part.substr(0, eq), mark, "");
    row.value = std::string(part.substr(eq + 1));
    return !TrimBlanks(row.name).empty();
}

}  // namespace

std::string CleaningGroupText(std::string_view zhengliitem, std::string_view group) {
    const std::string value = rules::ExtractBlock(group, zhengliitem);
    return TrimBlanks(ReplaceAllText(value, kPairSeparator, "\r\n<%~%>\r\n"));
}

ImportedCleaningGroup ImportCleaningGroupText(std::string_view zhengliname, std::string_view zhengliitem,
                                              std::string_view text) {
    ImportedCleaningGroup group;
    // Only the presence of "<%=%>" anywhere is checked; the pairs themselves are not validated.
    if (text.find("<%=%>") == std::string_view::npos) {
        group.message = kInvalidCleaningTextMessage;
        return group;
    }
    const std::vector<std::string> names = ColumnLines(zhengliname);
    group.name = kImportedGroupName;
    // Tries 导入整理组, then 导入整理组1, 导入整理组2 and so on, keeping the first name not yet listed.
    for (int i = 1; HasGroup(names, group.name); ++i) group.name = kImportedGroupName + std::to_string(i);

    // The added CR LF on both sides lets a separator on the first or last line match too; other
    // line breaks stay in the value.
    const std::string value = ReplaceAllText("\r\n" + CrLf(text) + "\r\n", "\r\n<%~%>\r\n", kPairSeparator);
    const std::string list = TrimBlanks(zhengliname);
    // An empty name list gets the group name alone, with no leading CR LF.
    group.zhengliname = list.empty() ? group.name : list + "\r\n" + group.name;
    group.zhengliitem = TrimBlanks(zhengliitem) + "\r\n<@" + group.name + "@>" + value + "<@/" + group.name + "@>";
    group.ok = true;
    return group;
}

std::string ParameterValueText(const std::vector<ParameterValue>& rows) {
    std::string text;
    for (const ParameterValue& row : rows) {
        // The separator goes only between rows, so one row has none and no rows give an empty
        // text.
        if (!text.empty()) text += "\r\n<%~%>\r\n";
        text += row.name + "=" + row.value;
    }
    return TrimBlanks(text);
}

std::vector<ParameterValue> ParseParameterValueText(std::string_view text) {
    const std::string crlf = CrLf(text);
    std::vector<ParameterValue> rows;
    ParameterValue row;
    // Without any separator each line is one row; lines without "=" or with a blank name are
    // dropped.
    if (crlf.find(kPairSeparator) == std::string::npos) {
        for (const std::string& line : ColumnLines(crlf))
            if (SplitParameter(line, {}, row)) rows.push_back(row);
        return rows;
    }
    // "a=1\r\n<%~%>\r\nb=2" becomes "a=1<%~%><%br%>b=2", which splits into "a=1" and "<%br%>b=2";
    // removing the mark gives the name "b".
    const std::string marked = ReplaceAllText(ReplaceAllText(crlf, "\r\n<%~%>", kPairSeparator), "\r\n", kLineMark);
    std::vector<std::string> parts;
    rules::SplitByText(marked, kPairSeparator, parts);
    for (const std::string& part : parts) {
        if (!SplitParameter(part, kLineMark, row)) continue;
        // The line marks left in a value turn back into CR LF, so multi-line values survive.
        row.value = ReplaceAllText(row.value, kLineMark, "\r\n");
        rows.push_back(row);
    }
    return rows;
}

}  // namespace gw::store
