#pragma once
// The tag check the rule windows run before they accept a rule text: brackets of tags that
// are opened twice or closed twice, and tags written where they cannot work.
#include <cstddef>
#include <string>
#include <string_view>

namespace gw::rules {

enum class RuleTextKind {
    general = 0,         // a rule that cuts text out of a page
    cleaning_find = 1,   // the search text of a cleaning rule
    param_template = 2,  // a publish parameter's value template
    list_address = 3,    // a list address with counter tags
};

// position: 1-based byte offset of the faulty text, 0 when the text passes; length in bytes.
struct RuleSyntaxError {
    std::size_t position = 0;
    std::size_t length = 0;
    std::string suffix;  // added to the window's message (list addresses only)
    explicit operator bool() const { return position != 0; }
};

RuleSyntaxError CheckRuleSyntax(std::string_view text, RuleTextKind kind);

}  // namespace gw::rules
