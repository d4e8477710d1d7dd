#include "rules/rule_syntax.h"

#include <string>

#include "rules/regex.h"
#include "rules/text.h"

namespace gw::rules {
namespace {

// The first match of the pattern as an error spanning it.
RuleSyntaxError FirstMatch(std::string_view pattern, std::string_view text) {
    RegexSearch search(pattern, text);
    if (!search.Next()) return {};
    return {search.match().start() + 1, search.match().end() - search.match().start(), {}};
}

RuleSyntaxError FirstText(std::string_view piece, std::string_view text) {
    const std::size_t at = FindText(piece, text, false);
    if (at == 0) return {};
    return {at, piece.size(), {}};
}

// A tag opened again before it was closed, or closed again after it was closed.
RuleSyntaxError TagBrackets(std::string_view text) {
    if (RuleSyntaxError error = FirstMatch(R"((<%[^(?:%>)]*?<%))", text)) return error;
    return FirstMatch(R"((%>[^(?:<%)]*?%>))", text);
}

// Capture tags are numbered by their place, so every <%itemdataN%> counts as the same kind of tag.
std::string WithOneCaptureTag(std::string_view text) {
    std::string same(text);
    for (char n = '2'; n <= '9'; ++n)
        same = ReplaceAllTextNoCase(same, std::string("<%itemdata") + n + "%>", "<%itemdata1%>");
    return same;
}

}  // namespace

RuleSyntaxError CheckRuleSyntax(std::string_view text, RuleTextKind kind) {
    if (kind == RuleTextKind::param_template) {
        if (RuleSyntaxError error = FirstMatch(R"((<\[[^(?:\]>)]*?<\[))", text)) return error;
        return FirstMatch(R"((\]>[^(?:<\[)]*?\]>))", text);
    }
    if (RuleSyntaxError error = TagBrackets(text)) return error;
    switch (kind) {
        case RuleTextKind::general:
            return FirstText("%><%", text);
        case RuleTextKind::cleaning_find: {
            // Two tags that both take any text side by side cannot tell where one ends.
            const std::string same = WithOneCaptureTag(text);
            for (std::string_view pair : {"<%var%><%var%>", "<%itemdata1%><%itemdata1%>", "<%var%><%itemdata1%>",
                                          "<%itemdata1%><%var%>"})
                if (RuleSyntaxError error = FirstText(pair, same)) return error;
            return {};
        }
        case RuleTextKind::list_address:
            if (CountText("<%l=", text, false) >= 2) {
                RuleSyntaxError error = FirstMatch(R"((<%l=[\s\S]*?%>))", text);
                error.suffix = "，不能重复使用子循环";
                return error;
            }
            return {};
        case RuleTextKind::param_template:
            break;
    }
    return {};
}

}  // namespace gw::rules
