/*
 * Tests RegexReplaceEach, which asks a callback for each match's template and expands group
 * references and case changes, and RegexReplace, which takes one fixed replacement with flags for
 * dollar references and for replacing every match. Failures return the subject unchanged and
 * report one warning through MatchHooks.
 */
#include "rules/replace.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

// The replacement syntax, each template applied to the one match of
// "(hello) (?<second>world)" in "say hello world now".
TEST(ExpandReplacement, SyntaxTable) {
    struct Case {
        std::string replacement, expansion;
    };
    const Case cases[] = {
        {"$1", "hello"},           {"\\1", "hello"},        {"$2", "world"},
        {"$0", "hello world"},     {"$3", ""},              {"$12", "hello2"},  // 12 is above the groups
        {"${2}", "world"},         {"${second}", "world"},  {"\\g<second>", "world"},
        {"\\g<1>", "hello"},       {"${nope}", ""},         {"$&", "hello world"},
        {"\\&", "hello world"},    {"$`", "say "},          {"\\`", "say "},
        {"$'", " now"},            {"\\'", " now"},         {"$+", "world"},
        {"\\+", "world"},          {"$_", "say hello world now"},
        {"$$", "$"},               {"\\\\", "\\"},          {"\\$", "$"},
        {"\\U1", "HELLO"},         {"\\u2", "WORLD"},       {"\\L0", "hello world"},
        {"\\F1", "Hello"},         {"\\f0", "Hello world"}, {"\\I0", "Hello World"},
        {"\\i2!", "World!"},       {"\\U", "\\U"},          {"$x", "$x"},
        {"\\q", "\\q"},            {"a$", "a$"},            {"a\\", "a\\"},
        {"${2", "${2"},            {"\\g<2", "\\g<2"},      {"中$1文", "中hello文"},
        {"$1$2", "helloworld"},    {"", ""},
    };
    for (const Case& c : cases) {
        std::string out = RegexReplaceEach("say hello world now", "(hello) (?<second>world)",
                                           [&] { return c.replacement; }, true);
        // Only the matched span is replaced, so every expansion sits between the untouched "say "
        // and " now".
        EXPECT_EQ(out, "say " + c.expansion + " now") << c.replacement;
    }
}

TEST(ExpandReplacement, TwoDigitGroupOnlyWhenItTookPart) {
    const std::string pattern = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)";
    auto expand = [&](std::string r) { return RegexReplaceEach("abcdefghij", pattern, [&] { return r; }, false); };
    EXPECT_EQ(expand("$10"), "j");
    EXPECT_EQ(expand("\\10"), "j");
    // $10 is group 10 because that group took part, while $11 falls back to group 1 followed by a
    // literal 1.
    EXPECT_EQ(expand("$11"), "a1");
    // A case token takes the two-digit group as well, uppercasing group 10.
    EXPECT_EQ(expand("\\U10"), "J");
}

TEST(RegexReplace, BackreferencesFlagAndAllFlag) {
    struct Case {
        std::string subject, pattern, replacement;
        bool backreferences, all;
        std::string result;
    };
    const Case cases[] = {
        {"a1 b2", "([a-z])(\\d)", "$2$1", true, true, "1a 2b"},
        {"a1 b2", "([a-z])(\\d)", "$2$1", true, false, "1a b2"},
        {"a1 b2", "([a-z])(\\d)", "$2$1", false, true, "$2$1 $2$1"},
        {"a1", "([a-z])(\\d)", "\\1", true, true, "\\1"},     // backslashes are always literal here
        {"a1", "([a-z])(\\d)", "\\1", false, true, "\\1"},
        {"a1", "([a-z])(\\d)", "$$", true, true, "$"},
        {"中文ABC中文abc", "abc", "，", false, true, "中文，中文，"},
        {"aaa", "a", "bb", false, true, "bbbbbb"},           // inserted text is not matched again
        {"abc", "", "x", false, true, "abc"},
        {"abc", "x", "y", false, true, "abc"},
        {"", "a", "y", false, true, ""},
    };
    // With backreferences off $2$1 stays literal, with all off only the first match changes,
    // backslashes are never references, an empty pattern changes nothing, and inserted text is not
    // searched again.
    for (const Case& c : cases)
        EXPECT_EQ(RegexReplace(c.subject, c.pattern, c.replacement, c.backreferences, c.all), c.result)
            << c.subject << " / " << c.pattern << " / " << c.replacement;
}

TEST(RegexReplace, FailureLeavesTheSubjectAndWarns) {
    std::vector<std::string> warnings;
    MatchHooks hooks{{}, [&](const std::string& w) { warnings.push_back(w); }};
    // A pattern that does not compile returns the subject as given and warns once, with the
    // pattern text inside the warning.
    EXPECT_EQ(RegexReplace("keep me", "(unclosed", "x", false, true, hooks), "keep me");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("(unclosed"), std::string::npos);

    const std::string long_run = std::string(30000, 'a') + "!b";
    // Runaway backtracking over the long run of a's hits a limit, so the subject comes back whole
    // and a second warning is added.
    EXPECT_EQ(RegexReplace(long_run, "(a+)+b", "x", false, true, hooks), long_run);
    EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
}  // namespace gw::rules
