/*
 * Checks how rule text with <%name%> tags and plain regular expressions are matched against page
 * text. MatchRule gives one entry of named captures per match, RegexAllGroups, RegexFirstCapture
 * and RegexJoinCaptures return groups of a pattern, and ExtractRegion and ExtractItemValue cut
 * areas and item values out of a page. MatchHooks carry a yield callback and a warning callback,
 * which Recorder counts and keeps. A bad rule gives an empty result and, when it fails to compile,
 * exactly one warning. Matching folds ASCII case only, works on bytes and takes rule
 * metacharacters literally.
 */
#include "rules/match.h"

#include <gtest/gtest.h>

#include "rules/pattern.h"

namespace gw::rules {
namespace {

// Collects warnings and yields of one call.
struct Recorder {
    std::vector<std::string> warnings;
    int yields = 0;
    // The first lambda is the yield hook and the second the warning hook; both capture this, so
    // the Recorder must outlive any call that uses the hooks.
    MatchHooks hooks() {
        return {[this] { ++yields; }, [this](const std::string& w) { warnings.push_back(w); }};
    }
};

using Entry = std::vector<NamedCapture>;

// Two list items separated by CR LF, each with an unquoted href and a mixed Chinese and ASCII
// title, so a list rule should match exactly twice.
const std::string kList =
    "<ul>\r\n<li><a href=/a/1.html>第一篇 One</a></li>\r\n<li><a href=/a/2.html>第二篇 Two</a></li>\r\n</ul>";

TEST(MatchRule, ListRuleYieldsOneEntryPerItemInFixedNameOrder) {
    Recorder r;
    // True asks for every match; each entry is a vector of NamedCapture pairs holding a name and
    // its text.
    CaptureMatches all = MatchRule("<li><a href=<%fileid%>><%title%></a>", kList, true, r.hooks());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (Entry{{"fileid", "/a/1.html"}, {"title", "第一篇 One"}}));
    EXPECT_EQ(all[1], (Entry{{"fileid", "/a/2.html"}, {"title", "第二篇 Two"}}));
    EXPECT_EQ(r.yields, 2);
    EXPECT_TRUE(r.warnings.empty());

    // With false only the first match comes back, and the yield count stays at 2, so no yield is
    // reported in this mode.
    CaptureMatches first = MatchRule("<li><a href=<%fileid%>><%title%></a>", kList, false, r.hooks());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0][0].text, "/a/1.html");
    EXPECT_EQ(r.yields, 2);
}

TEST(MatchRule, NamesFollowTheFixedOrderNotTheRuleOrder) {
    CaptureMatches m = MatchRule("<i><%itemdata2%></i><b><%TITLE%></b><a href=\"<%FileID%>\">",
                           "<i>x</i><b>T</b><a href=\"u\">", false);
    ASSERT_EQ(m.size(), 1u);
    // Tag names fold case, and the entry lists fileid, title and itemdata2 in that order even
    // though the rule has them reversed.
    EXPECT_EQ(m[0], (Entry{{"fileid", "u"}, {"title", "T"}, {"itemdata2", "x"}}));

    CaptureMatches item = MatchRule("<em><%itemdata%></em><%var%>|", "<em>a</em>zz|", false);
    ASSERT_EQ(item.size(), 1u);
    // A bare itemdata tag comes back named itemdata1, and <%var%> is a wildcard that adds no
    // capture.
    EXPECT_EQ(item[0], (Entry{{"itemdata1", "a"}}));
}

TEST(MatchRule, TrailingTagRunsToTheEndOfTheSubject) {
    CaptureMatches m = MatchRule("<a href=<%fileid%>", "x <a href=1> <a href=2>", true);
    ASSERT_EQ(m.size(), 1u);
    // A tag at the very end of the rule is tied to the end of the subject, so its lazy capture
    // takes everything after the first href= and only one entry results.
    EXPECT_EQ(m[0][0].text, "1> <a href=2>");
}

TEST(MatchRule, LineBreakInRuleMatchesAnyWhitespaceRun) {
    CaptureMatches m = MatchRule("<td><%title%>\r\n</td>", "<td>标题 \t\n </td>", false);
    ASSERT_EQ(m.size(), 1u);
    // The rule's CR LF becomes a lazy whitespace run that must still reach </td>, so it absorbs
    // the whole space, tab and newline run and the title comes out trimmed.
    EXPECT_EQ(m[0][0].text, "标题");
}

TEST(MatchRule, MetacharactersInRuleAreLiteral) {
    const std::string rule = "a.b?(<%title%>)";
    // The dot, question mark and parentheses must appear as written: axb fails because the dot is
    // no wildcard, and a.(X) fails because ? does not make b optional.
    ASSERT_EQ(MatchRule(rule, "a.b?(X)", false).size(), 1u);
    EXPECT_TRUE(MatchRule(rule, "axb?(X)", false).empty());
    EXPECT_TRUE(MatchRule(rule, "a.(X)", false).empty());
    EXPECT_EQ(MatchRule("<p class=a-b/><%title%></p>", "<P CLASS=A-B/>t</P>", false)[0][0].text, "t");
}

TEST(MatchRule, EmptyResults) {
    Recorder r;
    struct Case {
        std::string rule, subject;
        bool warns;
    };
    // An empty rule or subject, a rule with no tag and a rule that finds nothing stay silent; only
    // rules that fail to compile warn, and itemdata with itemdata1 counts as one tag used twice.
    const Case cases[] = {
        {"", kList, false},
        {"<li>", "", false},
        {"<li><a href=", kList, false},           // no tag: no groups, so no entry
        {"<b><%fileid%></b>", kList, false},      // no match
        {"<%title%>-<%title%>", "a-b", true},     // a tag used twice does not compile
        {"<%itemdata%><%itemdata1%>", "ab", true},
    };
    for (const Case& c : cases) {
        // Clearing before each call makes the count reflect that case alone.
        r.warnings.clear();
        EXPECT_TRUE(MatchRule(c.rule, c.subject, true, r.hooks()).empty()) << c.rule;
        EXPECT_EQ(r.warnings.size(), c.warns ? 1u : 0u) << c.rule;
    }
}

TEST(MatchRule, ChineseSubjectByteModeAndAsciiCaseFolding) {
    // 帅 ends in byte 0x85, which ANY newline handling would take for a line end.
    const std::string page = "<P>帅哥</p><p>Ab帅</P>";
    CaptureMatches m = MatchRule("<p><%title%></p>", page, true);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0][0].text, "帅哥");
    EXPECT_EQ(m[1][0].text, "Ab帅");
    // AB in the rule matches Ab in the page through ASCII folding; the first paragraph lacks AB,
    // so the single match leaves only the character after it.
    EXPECT_EQ(MatchRule("<p>AB<%title%></p>", page, false)[0][0].text, "帅");
}

TEST(RegexAllGroups, WholeMatchAndGroupsUpToTheHighestThatTookPart) {
    using Groups = std::vector<std::string>;
    // Each result is the whole match, then groups 1 up to the highest that took part; a group
    // before it that did not take part is an empty string and groups after it are left off, so "b"
    // gives three strings and "bc" four.
    GroupMatches m = RegexAllGroups("(a)|(b)(c)?", "a-b-bc", true);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], (Groups{"a", "a"}));
    EXPECT_EQ(m[1], (Groups{"b", "", "b"}));
    EXPECT_EQ(m[2], (Groups{"bc", "", "b", "c"}));
    EXPECT_EQ(RegexAllGroups("(a)|(b)(c)?", "a-b-bc", false).size(), 1u);
    // A pattern with no groups gives nothing even when it matches, and one that fails to compile
    // gives nothing as well.
    EXPECT_TRUE(RegexAllGroups("abc", "abc", true).empty());  // no group took part
    EXPECT_TRUE(RegexAllGroups("(", "abc", true).empty());
}

TEST(RegexFirstCapture, OnlyWhenGroupOneIsTheHighest) {
    EXPECT_EQ(RegexFirstCapture("<b>(.*?)</b>", "<b>x</b><b>y</b>", false), "x");
    // Group 1 is returned only when it is the highest group that took part; in "ab" group 2 took
    // part, so the result is empty, while in "a" it did not.
    EXPECT_EQ(RegexFirstCapture("(a)(b)?", "ab", false), "");
    EXPECT_EQ(RegexFirstCapture("(a)(b)?", "a", false), "a");
    EXPECT_EQ(RegexFirstCapture("abc", "abc", false), "");
    // With true a lazy group at the pattern's end runs on to the end of the subject; with false it
    // matches nothing, which comes back as empty.
    EXPECT_EQ(RegexFirstCapture("<b>([\\s\\S]*?)", "<b>rest of page", true), "rest of page");
    EXPECT_EQ(RegexFirstCapture("<b>([\\s\\S]*?)", "<b>rest of page", false), "");
}

TEST(RegexJoinCaptures, JoinsWithSeparator) {
    EXPECT_EQ(RegexJoinCaptures("<i>(.*?)</i>", "<i>a</i><i>b</i><i>c</i>", "#-0-#", false), "a#-0-#b#-0-#c");
    EXPECT_EQ(RegexJoinCaptures("<i>(.*?)</i>", "none", "#-0-#", false), "");
    // The match of <b>x</b> has no group 1 and is skipped entirely, giving a,c and not a,,c.
    EXPECT_EQ(RegexJoinCaptures("<i>(.*?)</i>|<b>(.*?)</b>", "<i>a</i><b>x</b><i>c</i>", ",", false), "a,c");
    Recorder r;
    // A pattern that does not compile joins to an empty string and reports one warning.
    EXPECT_EQ(RegexJoinCaptures("(x", "x", ",", false, r.hooks()), "");
    EXPECT_EQ(r.warnings.size(), 1u);
}

TEST(RegexTest, MatchesAnywhereWithTheRuleOptions) {
    struct Case {
        std::string pattern, subject;
        bool matches;
    };
    const Case cases[] = {
        {"ABC", "xabcx", true},
        {"a*", "bbb", false},           // an empty match never counts
        {"abc$", "abc\r\n", true},      // CR LF is a newline
        {"^abc$", "x\nabc", false},     // not multiline
        {"\xE5\xB8$", "帅", false},     // byte 0x85 is no newline
        {"^...$", "帅", true},          // dot matches each byte of a Chinese character
        {"\\R", "帅", false},
        {"\\R", "a\r\nb", true},
        {"\xC4\xB8\xAD", "中", false},  // no folding of high bytes
        {"", "abc", false},
        {"[", "abc", false},
    };
    // An empty pattern and one that fails to compile both report no match.
    for (const Case& c : cases) EXPECT_EQ(RegexTest(c.pattern, c.subject), c.matches) << c.pattern;
}

TEST(ExtractRegion, AreaRules) {
    const std::string page = "<head>h</head><ul>1</ul>mid<ul>2</ul>";
    // An empty area rule returns the whole page; areas between two texts are joined with no
    // separator, so "1" and "2" give "12"; an open end runs to the end of the page; no match gives
    // an empty string.
    EXPECT_EQ(ExtractRegion("", page), page);
    EXPECT_EQ(ExtractRegion("<ul><%content%></ul>", page), "12");
    EXPECT_EQ(ExtractRegion("</head><%content%>", page), "<ul>1</ul>mid<ul>2</ul>");
    EXPECT_EQ(ExtractRegion("<ol><%content%></ol>", page), "");
}

TEST(ExtractItemValue, ContentFirstManyOrFixedValue) {
    const std::string page = "<p>一</p><P>二</P>";
    // False takes the first content and true joins every content with "#-0-#"; the second
    // paragraph matches only through case folding.
    EXPECT_EQ(ExtractItemValue("<p><%content%></p>", page, false), "一");
    EXPECT_EQ(ExtractItemValue("<p><%content%></p>", page, true), "一#-0-#二");
    EXPECT_EQ(ExtractItemValue("<p><%var%><%content%></p>", page, false), "一");
    // A rule without <%content%> is a fixed value with its tags dropped, while an unclosed tag
    // stays exactly as written.
    EXPECT_EQ(ExtractItemValue("来源：<%var%>本站<%title%>", page, false), "来源：本站");
    EXPECT_EQ(ExtractItemValue("fixed <%open", page, false), "fixed <%open");
    EXPECT_EQ(ExtractItemValue("<div><%content%></div>", page, false), "");
}

// Rules of plain text around <%content%> are found by a text search; whatever the rule, the value
// is the one its pattern gives, first or all.
TEST(ExtractItemValue, TheSameAsTheRulesPattern) {
    struct Case {
        std::string rule, page;
    };
    const Case cases[] = {
        {"<div id=\"body\"><%content%></div></body>", "<div id=\"body\"><p>一</p></div></body>"},
        {"<DIV id=\"Body\"><%CONTENT%></Div>", "x<div id=\"body\">甲</div><div id=\"BODY\">乙</DIV>"},
        {"<h1><%content%></h1>", "<h1>no end"},
        {"<h1><%content%></h1>", "</h1>no start"},
        {"<b><%content%></b>", "</b><b>x</b></b><b></b><b>y"},
        {"|<%content%>|", "a|b|c|d|e"},
        {"[<%content%>]", "[][x][][y]"},
        {"标题：<%content%>。", "标题：第一。标题：第二。"},
        {"(a.b)<%content%>[end]", "(aXb)1[end](a.b)2[END]"},
        {"a\\s)<%content%>.*", "a\\s)v.* a\\S)w.*"},
        // Not plain: a line break, a wildcard, an open side.
        {"<p>\r\n<%content%></p>", "<p> \t\n1</p><p>\r\n2</p>"},
        {"<p><%var%>:<%content%></p>", "<p>a:1</p><p>b:2</p>"},
        {"<%content%></p>", "1</p>2</p>"},
        {"<p><%content%>", "<p>1<p>2"},
    };
    for (const Case& c : cases) {
        const std::string pattern = RegionRuleToPattern(c.rule);
        // Each rule's own pattern from RegionRuleToPattern is the reference, so first and all mode
        // must equal RegexFirstCapture and RegexJoinCaptures with the end-anchoring flag on.
        EXPECT_EQ(ExtractItemValue(c.rule, c.page, false), RegexFirstCapture(pattern, c.page, true)) << c.rule;
        EXPECT_EQ(ExtractItemValue(c.rule, c.page, true), RegexJoinCaptures(pattern, c.page, "#-0-#", true))
            << c.rule;
    }
    // The empty <b></b> adds an empty piece, so the joined value ends with the separator, and the
    // unclosed last <b> adds nothing.
    EXPECT_EQ(ExtractItemValue("<b><%content%></b>", "</b><b>x</b></b><b></b><b>y", true), "x#-0-#");
    // The dot in the rule is literal, so (aXb) is passed over, while [END] still matches [end]
    // through ASCII folding, giving 2.
    EXPECT_EQ(ExtractItemValue("(a.b)<%content%>[end]", "(aXb)1[end](a.b)2[END]", false), "2");
}

}  // namespace
}  // namespace gw::rules
