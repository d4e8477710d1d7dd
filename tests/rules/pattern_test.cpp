/*
 * Pins down the text transforms that turn rule text into regular expression patterns.
 * Metacharacters are escaped, line breaks and <%var%> become lazy runs, pattern ends made of lazy
 * runs are anchored, and <%content%> becomes an unnamed group.
 */
#include "rules/pattern.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

TEST(RuleTextToPattern, EscapesMetacharactersAndLineBreaks) {
    struct Case {
        std::string rule, pattern;
    };
    // A NUL byte becomes \0, each run of CR, LF, form feed or vertical tab collapses into one lazy
    // \s+?, and tags pass through untouched.
    const Case cases[] = {
        {"", ""},
        {"$()*+.?[\\]^{|}", "\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
        {"<a href=\"/x-y#z\">@%", "<a href=\"/x-y#z\">@%"},
        {std::string("a\0b", 3), "a\\0b"},
        {"abc\r\n", "abc\\s+?"},
        {"a\r\n\r\n\f\vb\nc", "a\\s+?b\\s+?c"},
        {"中文 (1)", "中文 \\(1\\)"},
        {"<%title%>", "<%title%>"},
    };
    for (const Case& c : cases) EXPECT_EQ(RuleTextToPattern(c.rule), c.pattern) << c.rule;
    // Unlike RuleTextToPattern, EscapePatternText escapes metacharacters but leaves line breaks as
    // they are.
    EXPECT_EQ(EscapePatternText("a.b\r\n"), "a\\.b\r\n");
}

TEST(WildcardToPattern, EveryVarTagAnyCase) {
    EXPECT_EQ(WildcardToPattern("a<%var%>b<%VAR%>c"), "a[\\s\\S]*?b[\\s\\S]*?c");
    EXPECT_EQ(WildcardToPattern("<%title%>"), "<%title%>");
}

TEST(AnchorPattern, WildcardEndsRunToTheEndWildcardStartsTieToTheStart) {
    struct Case {
        std::string pattern, anchored;
    };
    // A trailing lazy run gains $ and a leading one ^; a named group opening the pattern is left
    // alone, and an escaped backslash before s or an escaped dot before * is not a run.
    const Case cases[] = {
        {"abc[\\s\\S]*?", "abc[\\s\\S]*?$"},
        {"<a href=(?<fileid>[\\s\\S]*?)", "<a href=(?<fileid>[\\s\\S]*?)$"},
        {"abc\\s+?", "abc\\s+?$"},
        {"a.*", "a.*$"},
        {"[\\s\\S]*?abc", "^[\\s\\S]*?abc"},
        {"([\\s\\S]*?)x", "^([\\s\\S]*?)x"},
        {"\\s+?x\\s+?", "^\\s+?x\\s+?$"},
        {"(?<fileid>[\\s\\S]*?)abc", "(?<fileid>[\\s\\S]*?)abc"},
        {"abc", "abc"},
        {"a\\\\s+", "a\\\\s+"},  // an escaped backslash followed by a literal s
        {"a\\.*", "a\\.*"},
        {"x(?: |\\t|　)+", "x(?: |\\t|　)+"},
        {"x[\\f\\n\\r\\v]+", "x[\\f\\n\\r\\v]+"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AnchorPattern(c.pattern), c.anchored) << c.pattern;
}

TEST(RegionRuleToPattern, ContentBecomesAnUnnamedGroup) {
    EXPECT_EQ(RegionRuleToPattern("<div class=\"a.b\"><%Content%></div><%var%>"),
              "<div class=\"a\\.b\">([\\s\\S]*?)</div>[\\s\\S]*?");
    // The content tag folds case and becomes ([\s\S]*?), the line break becomes \s+?, and no
    // anchors are added here.
    EXPECT_EQ(RegionRuleToPattern("<p>\r\n<%content%>"), "<p>\\s+?([\\s\\S]*?)");
}

}  // namespace
}  // namespace gw::rules
