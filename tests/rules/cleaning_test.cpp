/*
 * Tests for the cleaning rules: find/replace pairs whose find text may hold tags such as wildcards
 * (<%var%>), captures (<%itemdata%>), line and blank runs, random picks (<%r=...%>), random
 * positions (<%p=n%>) and not-equal checks (<%eq!=...%>). ApplyReplaceRule applies one pair, and
 * ApplyCleaningGroup runs a list of pairs in order against a CleaningContext that supplies article
 * references, the clock and the trim setting. Each call gets an explicitly seeded RandomEngine, so
 * random results repeat from run to run. The preset tests check that the last entry of
 * kCleaningPresets is built from the earlier filter entries and what those filters strip from a
 * page.
 */
#include "rules/cleaning.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "rules/cleaning_presets.h"

namespace gw::rules {
namespace {

// find is the rule's find text, replacement its replacement, subject the input, and result the
// expected output.
struct RuleCase {
    std::string find, replacement, subject, result;
};

// The rows show several rules. Wildcards consume text, so "<<%var%>>" with an empty replacement
// strips every tag. A dollar sign in the replacement is literal. A line break in the find text
// matches a run of blanks. A dot is literal. Tag names ignore case. A capture tag absent from the
// find text stays in the output for the group to remove later.
TEST(ApplyReplaceRule, Table) {
    const RuleCase cases[] = {
        {"<<%var%>>", "", "<p>a<b>b</b></p>", "ab"},
        // Groups follow the order in the find text, not the tag numbers.
        {"<%itemdata2%>-<%itemdata1%>", "<%itemdata1%>/<%itemdata2%>", "x-y", "y/x"},
        {"<%itemdata%>=<%itemdata2%>", "<%itemdata2%>:<%itemdata1%>", "k=v", "v:k"},
        // A tag written twice keeps the numbers of the tags after it.
        {"<%itemdata1%>,<%itemdata1%>,<%itemdata2%>", "<%itemdata2%>", "a,b,c", "c"},
        {"a", "$1", "cat", "c$1t"},
        {"(a)", "$&\\$", "x(a)y", "x$&\\$y"},  // $ stays literal after a backslash too
        {"a<%crlf%>b", "-", "a\r\n\nb a b", "- a b"},
        {"a<%blank%>b", "-", "a \t\xE3\x80\x80" "b ab", "- ab"},
        {"a\r\nb", "-", "a \t b", "-"},
        {"x", "1<%br%>2", "x", "1\r\n2"},
        {"<%VAR%>.", "", "a.b.", "b."},  // a leading wildcard ties the rule to the start
        {"a.c", "!", "abc a.c", "abc !"},
        {"<%Itemdata1%>@", "[<%ITEMDATA1%>]", "me@", "[me]"},
        {"中<%itemdata1%>文", "<%itemdata1%>", "中间文字", "间字"},
        {"b", "<%itemdata1%>", "abc", "a<%itemdata1%>c"},  // absent tags stay for the group to remove
        {"<%var!=x%>z", "-", "aaz xz", "- x-"},
    };
    for (const RuleCase& c : cases) {
        // A fresh engine with the same seed for every row keeps each row independent of the rows
        // before it.
        RandomEngine random(1);
        EXPECT_EQ(ApplyReplaceRule(c.subject, c.find, c.replacement, random), c.result) << c.find;
    }
}

// Per these rows, an empty subject gives the replacement only when the find text is made of
// wildcard or capture tags alone. Capture tags in that replacement become empty. Any literal text,
// or a position tag, in the find text gives an empty result.
TEST(ApplyReplaceRule, EmptySubject) {
    const RuleCase cases[] = {
        {"<%var%>", "filled", "", "filled"},
        {"<%Var%>", "a<%br%>b", "", "a\r\nb"},
        {"<%itemdata1%><%itemdata2%>", "x<%itemdata1%>y<%itemdata%>", "", "xy"},
        {"<%itemdata%>", "z", "", "z"},
        {"a<%var%>", "filled", "", ""},
        {"<%itemdata1%>a", "filled", "", ""},
        {"<%p=1%>", "filled", "", ""},
    };
    for (const RuleCase& c : cases) {
        RandomEngine random(1);
        EXPECT_EQ(ApplyReplaceRule(c.subject, c.find, c.replacement, random), c.result) << c.find;
    }
}

TEST(ApplyReplaceRule, FreshRandomPickPerReplacement) {
    RandomEngine random(7);
    // Each of the 400 single-character matches is replaced by one letter. A single pick per call
    // would give 0 or 400 a's, so the 150 to 250 window shows the pick is drawn anew for each
    // match.
    const std::string out = ApplyReplaceRule(std::string(400, 'x'), "x", "<%r=a,b%>", random);
    ASSERT_EQ(out.size(), 400u);
    const auto as = std::count(out.begin(), out.end(), 'a');
    EXPECT_EQ(as + std::count(out.begin(), out.end(), 'b'), 400);
    EXPECT_GT(as, 150);
    EXPECT_LT(as, 250);
}

// Both patterns, a bare "(" and the same after a position tag, fail to form a usable pattern.
// ReplaceWithRule then returns the input as it was and calls hooks.warn exactly once.
TEST(ReplaceWithRule, FailingPatternKeepsTheValueAndWarns) {
    for (std::string_view pattern : {"(", "<%p=1%>("}) {
        std::vector<std::string> warnings;
        MatchHooks hooks;
        hooks.warn = [&](const std::string& text) { warnings.push_back(text); };
        RandomEngine random(1);
        EXPECT_EQ(ReplaceWithRule("keep me", pattern, "x", random, hooks), "keep me") << pattern;
        EXPECT_EQ(warnings.size(), 1u) << pattern;
    }
}

// Per the rows, the subject is kept when it equals one of the comma-separated values (case counts)
// or lies in a range, and is replaced otherwise. Numeric ranges work in either order and allow
// decimals, but a sign or a leading space fails. Letter ranges take single letters of one case
// only. A value with two dashes matches nothing. An empty or blank list keeps everything, while
// "," alone replaces.
TEST(ApplyNotEqualRule, Table) {
    const RuleCase cases[] = {
        {"<%eq!=1-10,abc%>", "0", "5", "5"},
        {"<%eq!=1-10,abc%>", "0", "abc", "abc"},
        {"<%eq!=1-10,abc%>", "0", "11", "0"},
        {"<%eq!=1-10,abc%>", "0", "xyz", "0"},
        {"<%eq!=1-10,abc%>", "0", "1", "1"},
        {"<%eq!=1-10,abc%>", "0", "10", "10"},
        {"<%eq!=1-10,abc%>", "0", "ABC", "0"},  // exact values compare with case
        {"<%eq!=10-1%>", "0", "7", "7"},
        {"<%eq!=1.5 - 2.5%>", "0", "2", "2"},
        {"<%eq!=1-10%>", "0", "2.5", "2.5"},
        {"<%eq!=1-10%>", "0", "-3", "0"},
        {"<%eq!=1-10%>", "0", " 5", "0"},
        {"<%eq!=a-f%>", "0", "c", "c"},
        {"<%eq!=f-a%>", "0", "a", "a"},
        {"<%eq!=a-f%>", "0", "C", "0"},
        {"<%eq!=a-f%>", "0", "cc", "0"},
        {"<%eq!=A-F%>", "0", "D", "D"},
        {"<%eq!=a-F%>", "0", "c", "0"},
        {"<%eq!=a-9%>", "0", "5", "0"},
        {"<%eq!=a-b-c%>", "0", "a-b-c", "0"},
        {"<%eq!=中,文%>", "0", "文", "文"},
        {"<%EQ!= x %>", "0", "x", "x"},
        {"<%eq!=%>", "0", "anything", "anything"},
        {"<%eq!= %>", "0", "anything", "anything"},
        {"<%eq!=,%>", "0", "anything", "0"},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(ApplyNotEqualRule(c.subject, c.find, c.replacement), c.result) << c.find << " on " << c.subject;
}

// The fixture's Clean runs a group with a fixed seed of 3 against the fixture's context. Tests
// change that context between calls.
class CleaningGroupTest : public ::testing::Test {
protected:
    std::string Clean(std::vector<CleaningRule> group, std::string_view value) {
        RandomEngine random(3);
        return ApplyCleaningGroup(group, value, context, random);
    }
    CleaningContext context;
};

TEST_F(CleaningGroupTest, EachRuleWorksOnTheResultOfTheOneBefore) {
    // "a-b" becomes "b-b" after the first rule and "c-c" after the second, so each rule sees the
    // previous rule's output. An empty group returns the value unchanged.
    EXPECT_EQ(Clean({{"a", "b"}, {"b", "c"}}, "a-b"), "c-c");
    EXPECT_EQ(Clean({}, "unchanged"), "unchanged");
}

TEST_F(CleaningGroupTest, LeftoverTagsAndReferencesAreRemovedAfterEachRule) {
    // The capture tag and the reference left unfilled in the replacement are stripped, leaving
    // "y". The second case shows the stripping happens even when the rule matches nothing.
    EXPECT_EQ(Clean({{"x", "<%itemdata3%>y<[缩略图]>"}}, "x"), "y");
    EXPECT_EQ(Clean({{"zzz", ""}}, "a<%tag%>b<[ref]>c"), "abc");
}

TEST_F(CleaningGroupTest, TrimRulesSetting) {
    const std::vector<CleaningRule> group = {{" a ", " b "}};
    // With trim_rules off, the spaces in " a " must match, so "a a" is unchanged. With it on, the
    // find and replacement are trimmed to "a" and "b", and both a's are replaced.
    EXPECT_EQ(Clean(group, "a a"), "a a");
    context.trim_rules = true;
    EXPECT_EQ(Clean(group, "a a"), "b b");
}

TEST_F(CleaningGroupTest, LineBreakTags) {
    // Here <%br%> in the find text matches the two spaces, and in the replacement it becomes CRLF.
    EXPECT_EQ(Clean({{"a<%br%>b", "c<%br%>d"}}, "a  b"), "c\r\nd");
}

TEST_F(CleaningGroupTest, ArticleReferencesInFindAndReplacement) {
    // With an article set, the reference in the find text resolves to the title "Hello". The
    // replacement's references take the link and the content of the matching block in paras.
    ArticleRefs article;
    article.title = "Hello";
    article.link = "http://a/1.html";
    article.paras = "<@附加信息1@>extra<@/附加信息1@>";
    context.article = &article;
    EXPECT_EQ(Clean({{"<[标题]>", "<[文章网址]> <[附加信息1]>"}}, "Hello world"), "http://a/1.html extra world");
    // Without an article, the reference in the replacement resolves to nothing, leaving "Hello !".
    context.article = nullptr;
    EXPECT_EQ(Clean({{"world", "<[文章网址]>!"}}, "Hello world"), "Hello !");
}

TEST_F(CleaningGroupTest, TimeTagsTakeTheClockWithOrWithoutArticle) {
    // context.now fixes the clock, so the time reference formats to "2009-03-07" with no article
    // set, and the second check shows that setting an article does not stop the time reference in
    // the find text from resolving.
    context.now = LocalTime{2009, 3, 7, 8, 5, 9};
    EXPECT_EQ(Clean({{"d", "<[time=yyyy-mm-dd]>"}}, "d"), "2009-03-07");
    ArticleRefs article;
    context.article = &article;
    EXPECT_EQ(Clean({{"<[time=yyyy]>", "y"}}, "2009"), "y");
}

TEST_F(CleaningGroupTest, NotEqualRuleWithRandomReplacement) {
    // The range 5-5 can only pick 5, so "bad" fails the check and becomes "5", while "ok" is kept.
    EXPECT_EQ(Clean({{"<%eq!=ok%>", "<%r=5-5%>"}}, "bad"), "5");
    EXPECT_EQ(Clean({{"<%eq!=ok%>", "<%r=5-5%>"}}, "ok"), "ok");
}

TEST_F(CleaningGroupTest, RandomPicksInTheFindText) {
    // The pick q-q is always q, so the find text becomes "q" and replaces the middle character.
    EXPECT_EQ(Clean({{"<%r=q-q%>", "z"}}, "aqa"), "aza");
}

TEST(CleaningPresets, DefaultIsTheFiltersFromIframeToEventScripts) {
    std::vector<std::string_view> expected;
    // Entries 1 through 12 of the preset table, taken in order, must together equal the finds of
    // the last entry.
    for (const CleaningPreset& preset : std::span(kCleaningPresets).subspan(1, 12))
        expected.insert(expected.end(), preset.finds.begin(), preset.finds.end());
    const CleaningPreset& last = std::span(kCleaningPresets).back();
    EXPECT_EQ(last.caption, "默认整理规则");
    EXPECT_EQ(std::vector<std::string_view>(last.finds.begin(), last.finds.end()), expected);
}

TEST(CleaningPresets, DefaultRulesCleanAPage) {
    std::vector<CleaningRule> group;
    // Each find of the last preset becomes a rule with an empty replacement, so the rule simply
    // deletes what it matches.
    for (std::string_view find : std::span(kCleaningPresets).back().finds) group.push_back({std::string(find), ""});
    const std::string page =
        "<div class=x><script>var a;</script><p onclick=\"go()\">Text <a href=\"u\">link</a>"
        "<font color=red>red</font></p><table><tr><td>cell</td></tr></table>"
        "<iframe src=x></iframe><form action=y><input name=q></form></div>";
    RandomEngine random(1);
    // Per the expected text, the group strips the div, the script with its body, the event
    // attribute, the link and font tags (keeping their text), the table markup (keeping the cell
    // text), and the iframe and form with their contents. Only the p tags survive.
    EXPECT_EQ(ApplyCleaningGroup(group, page, {}, random), "<p>Text linkred</p>cell");
}

// Random positions: <%p=n%> with more in the pattern replaces n random matches.
std::vector<std::size_t> ReplacedPositions(const std::string& out) {
    // Collects the index of every 'y', the replacement used by the tests below.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == 'y') at.push_back(i);
    return at;
}

// Over 50 seeds, <%p=n%> replaces exactly n matches. The count is capped at the number of matches
// (5 on "xx" gives 2), "2-2" gives 2, a non-numeric count acts as 1, and 0 replaces none. Tag case
// and spaces around the count do not matter.
TEST(RandomPositions, PickModeReplacesExactlyTheCount) {
    const struct {
        std::string find, subject;
        std::size_t replaced;
    } cases[] = {
        {"<%p=1%>x", "xxx", 1}, {"<%p=2%>x", "xxxxx", 2}, {"<%p=5%>x", "xx", 2},
        {"<%p=2-2%>x", "xxxx", 2}, {"<%p=abc%>x", "xxxx", 1}, {"<%p=0%>x", "xxxx", 0},
        {"<%P= 3 %>x", "x.x.x.x", 3},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 0; seed < 50; ++seed) {
            RandomEngine random(seed);
            const std::string out = ApplyReplaceRule(c.subject, c.find, "y", random);
            ASSERT_EQ(ReplacedPositions(out).size(), c.replaced) << c.find << " seed " << seed << ": " << out;
        }
    }
}

// The walk skips each match with the same chance until the rest must all be replaced: one of
// three is the first with 1/4, the second with 3/16, the third with 9/16.
TEST(RandomPositions, PickModeDistribution) {
    std::map<std::size_t, int> seen;
    RandomEngine random(11);
    constexpr int kTrials = 8000;
    // Each trial records where the single replacement landed. With 8000 trials the standard error
    // of each share is about 0.005, well inside the 0.02 tolerance.
    for (int i = 0; i < kTrials; ++i) seen[ReplacedPositions(ApplyReplaceRule("xxx", "<%p=1%>x", "y", random))[0]]++;
    EXPECT_NEAR(seen[0] / double(kTrials), 4 / 16.0, 0.02);
    EXPECT_NEAR(seen[1] / double(kTrials), 3 / 16.0, 0.02);
    EXPECT_NEAR(seen[2] / double(kTrials), 9 / 16.0, 0.02);
}

TEST(RandomPositions, CountRangeIsUniform) {
    std::map<std::size_t, int> seen;
    RandomEngine random(5);
    // The bounds of "3-1" are reversed, yet the counts 1, 2 and 3 each come up about a third of
    // the time.
    for (int i = 0; i < 3000; ++i)
        seen[ReplacedPositions(ApplyReplaceRule("xxxxxx", "<%p=3-1%>x", "y", random)).size()]++;
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t n = 1; n <= 3; ++n) EXPECT_NEAR(seen[n] / 3000.0, 1 / 3.0, 0.04) << n;
}

TEST(RandomPositions, PickModeKeepsGroupsAndRandomPicks) {
    RandomEngine random(2);
    // A position tag combined with captures still swaps the two groups, and <%r=!%> appends its
    // only choice, "!".
    EXPECT_EQ(ApplyReplaceRule("k=v", "<%p=1%><%itemdata1%>=<%itemdata2%>", "<%itemdata2%>=<%itemdata1%><%r=!%>",
                               random),
              "v=k!");
}

// Where an insertion landed: the subject with the insert text taken out must be the original,
// and the offsets of the insertions are reported.
std::vector<std::size_t> InsertOffsets(std::string out, std::string_view insert, std::string_view original) {
    // Offsets are taken after earlier insertions are erased, so they are places in the original
    // text. For "|a|b" with "|", the first hit is at 0, and after erasing it the next is at 1 in
    // "a|b", giving {0, 1} in "ab".
    std::vector<std::size_t> offsets;
    for (std::size_t at = out.find(insert); at != std::string::npos; at = out.find(insert, at)) {
        offsets.push_back(at);
        out.erase(at, insert.size());
    }
    // Removing every insertion must give back the original, so the rule only added text.
    EXPECT_EQ(out, original);
    return offsets;
}

TEST(RandomPositions, InsertModeStaysOutsideTagsAndDigitRuns) {
    const std::string subject = "<p>12345</p>";
    std::set<std::size_t> places;
    RandomEngine random(9);
    for (int i = 0; i < 400; ++i) {
        // With nothing in the find text but the position tag, the replacement is inserted at
        // places rather than replacing matches.
        const auto offsets = InsertOffsets(ApplyReplaceRule(subject, "<%p=2%>", "<b>ad</b>", random), "<b>ad</b>", subject);
        ASSERT_EQ(offsets.size(), 2u);
        places.insert(offsets.begin(), offsets.end());
    }
    // The only places seen are the start, after <p>, after the digits and the end, never inside a
    // tag or between two digits.
    EXPECT_EQ(places, (std::set<std::size_t>{0, 3, 8, 12}));
}

TEST(RandomPositions, InsertModeKeepsLinksWholeAndCountsCharacters) {
    const std::string subject = "中文<a href=\"x\">链接 text</a>末";
    std::set<std::size_t> places;
    RandomEngine random(4);
    for (int i = 0; i < 400; ++i) {
        // Offsets count bytes, and each of these CJK characters takes three bytes in UTF-8. So 0,
        // 3 and 6 are character boundaries, and the link is never split.
        const auto offsets = InsertOffsets(ApplyReplaceRule(subject, "<%p=1%>", "|", random), "|", subject);
        ASSERT_EQ(offsets.size(), 1u);
        places.insert(offsets[0]);
    }
    // Before 中, before 文, before the link, before 末, at the end.
    EXPECT_EQ(places, (std::set<std::size_t>{0, 3, 6, subject.size() - 3, subject.size()}));
}

TEST(RandomPositions, InsertModePlacesAreUniform) {
    std::map<std::size_t, int> seen;
    RandomEngine random(21);
    for (int i = 0; i < 5000; ++i)
        seen[InsertOffsets(ApplyReplaceRule("abcd", "<%p=1%>", "|", random), "|", "abcd")[0]]++;
    // "abcd" has five places, before each letter and at the end, each expected about a fifth of
    // the time.
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& [place, n] : seen) EXPECT_NEAR(n / 5000.0, 0.2, 0.025) << place;
}

TEST(RandomPositions, InsertModeCapsTheCountAtThePlainText) {
    RandomEngine random(1);
    // Only two insertions happen in "<i>ab</i>", the number of plain-text characters, and text
    // made only of markup gets none.
    const std::string out = ApplyReplaceRule("<i>ab</i>", "<%p=100%>", "*", random);
    EXPECT_EQ(std::count(out.begin(), out.end(), '*'), 2);
    EXPECT_EQ(ApplyReplaceRule("<br><hr>", "<%p=3%>", "*", random), "<br><hr>");
}

TEST(RandomPositions, InsertTextIsLiteral) {
    RandomEngine random(1);
    // Group references are dropped, escaped dollars kept, the random pick made afresh.
    for (int i = 0; i < 20; ++i) {
        // Through ReplaceWithRule, the group references $1 and ${2} vanish, the escaped dollar
        // stays as "$", and <%r=z-z%> gives z.
        const std::string out = ReplaceWithRule("a", "<%p=1%>", "$1[\\$]${2}<%r=z-z%>", random);
        EXPECT_TRUE(out == "[$]za" || out == "a[$]z") << out;
    }
    // Through ApplyReplaceRule, "[$1]" is inserted exactly as written.
    const std::string out = ApplyReplaceRule("a", "<%p=1%>", "[$1]", random);
    EXPECT_TRUE(out == "[$1]a" || out == "a[$1]") << out;
}

// Markup is set aside as <1>, <2>, ...; an insert text that looks like a placeholder must not
// be mistaken for one when the markup is put back.
TEST(RandomPositions, InsertTextLookingLikeAPlaceholder) {
    const std::string subject = "x<b>y</b>z";
    RandomEngine random(6);
    for (int i = 0; i < 100; ++i)
        InsertOffsets(ApplyReplaceRule(subject, "<%p=2%>", "<1>", random), "<1>", subject);
}

}  // namespace
}  // namespace gw::rules
