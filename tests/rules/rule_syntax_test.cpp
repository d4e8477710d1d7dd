/*
 * Tests CheckRuleSyntax, which reports the first fault in rule text of a given kind as a position,
 * a length and a message suffix, with 0 and 0 for sound text.
 */
#include "rules/rule_syntax.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

TEST(CheckRuleSyntax, ReportsTheFirstFaultWithItsSpan) {
    struct Case {
        const char* text;
        RuleTextKind kind;
        std::size_t position, length;
    };
    // Positions count from 1, so the stray %> at index 1 of "a%>b%>" reports 2. The kind decides
    // the syntax: an unclosed <% is a fault in general text but not in a param_template, which
    // checks its <[ ]> brackets instead.
    const Case cases[] = {
        {"<div><%content%></div>", RuleTextKind::general, 0, 0},
        {"<%title<%content%>", RuleTextKind::general, 1, 9},
        {"a%>b%>", RuleTextKind::general, 2, 5},
        {"<a><%fileid%><%title%></a>", RuleTextKind::general, 12, 4},
        {"<%VAR%><%itemdata3%>", RuleTextKind::cleaning_find, 1, 20},
        {"x<%itemdata2%><%itemdata5%>", RuleTextKind::cleaning_find, 2, 26},
        {"<%var%>x<%var%>", RuleTextKind::cleaning_find, 0, 0},
        {"<%crlf%><%blank%>", RuleTextKind::cleaning_find, 0, 0},
        {"<[标题]><[正文]>", RuleTextKind::param_template, 0, 0},
        {"<[标题<[正文]>", RuleTextKind::param_template, 1, 10},
        {"<%title<%content%>", RuleTextKind::param_template, 0, 0},
        {"http://a/<%s=loop,1,9,1,1%>", RuleTextKind::list_address, 0, 0},
    };
    for (const Case& c : cases) {
        const RuleSyntaxError error = CheckRuleSyntax(c.text, c.kind);
        EXPECT_EQ(error.position, c.position) << c.text;
        EXPECT_EQ(error.length, c.length) << c.text;
    }
}

TEST(CheckRuleSyntax, OneSubLoopPerListAddress) {
    const RuleSyntaxError error =
        CheckRuleSyntax("http://a/<%l=loop,1,3,1,1%>/<%L=loop,1,3,1,1%>", RuleTextKind::list_address);
    // The first loop tag starts at index 9 and is 18 characters long, so the fault points at the
    // whole first tag; the second tag differs only in case and still counts as a repeat.
    EXPECT_EQ(error.position, 10u);
    EXPECT_EQ(error.length, 18u);
    EXPECT_EQ(error.suffix, "，不能重复使用子循环");
}

}  // namespace
}  // namespace gw::rules
