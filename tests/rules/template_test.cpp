// Time, random and data tags as rule and publish templates use them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/template.h"

namespace {

using namespace gw::rules;

// Month, hour, minute and second are single digits, so the padded and unpadded format letters give
// different text. The date is a Saturday.
const LocalTime kSaturday{2009, 3, 7, 8, 5, 9};

// Data and time tags use <[ ]> delimiters and the other kinds use <% %>, each with its own prefix.
// The argument is trimmed, the full-width space included, and an argument that is empty after
// trimming yields no tag at all.
TEST(MakeTag, EveryKindAroundTheTrimmedArgument) {
    const struct {
        TagKind kind;
        std::string argument, tag;
    } cases[] = {
        {TagKind::data, " 作者 ", "<[作者]>"},
        {TagKind::time, "yyyy-mm-dd", "<[time=yyyy-mm-dd]>"},
        {TagKind::random, "1-99", "<%r=1-99%>"},
        {TagKind::randompos, "1,3", "<%p=1,3%>"},
        {TagKind::noeq, "a,b", "<%eq!=a,b%>"},
        {TagKind::varnoin, "</p>", "<%var!=</p>%>"},
        {TagKind::step, "noloop,1,9,1,1", "<%s=noloop,1,9,1,1%>"},
        {TagKind::steploop, "loop,1,3,1,1", "<%l=loop,1,3,1,1%>"},
        {TagKind::data, " \t\r\n　", ""},
        {TagKind::time, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeTag(c.argument, c.kind), c.tag) << c.argument;
}

// Doubled lowercase letters pad numbers with zeros, and single ones do not, except y, which gives
// the full year. Uppercase letters give Chinese numerals, w and W give the weekday, and u counts
// seconds treating the fields as UTC: 2009-03-07 00:00 is 1236384000, and adding 8:05:09 gives
// 1236413109.
TEST(ExpandTimeTags, FormatLetters) {
    const struct {
        LocalTime time;
        std::string text, expected;
    } cases[] = {
        {kSaturday, "<[time=yyyy-mm-dd hh:ii:ss]>", "2009-03-07 08:05:09"},
        {kSaturday, "<[time=y-m-d h:i:s]>", "2009-3-7 8:5:9"},
        {kSaturday, "<[time=Y年M月D日 W]>", "二零零九年三月七日 星期六"},
        {kSaturday, "<[time=YYYY|YY|yy]>", "二零零九|零九|09"},
        {kSaturday, "<[time=H时I分S秒]>", "八时五分九秒"},
        {{2024, 12, 21, 23, 59, 58}, "<[time=M月D日H时I分S秒]>", "十二月二十一日二十三时五十九分五十八秒"},
        {{2024, 10, 10, 0, 0, 0}, "<[time=M D H I S]>", "十 十 零 零 零"},
        {kSaturday, "<[time=w]>", "Saturday"},
        {{2009, 3, 8, 0, 0, 0}, "<[time=w]>", "Sunday"},
        {{2009, 3, 3, 0, 0, 0}, "<[time=w u]>", "Tuesday 1236038400"},
        {kSaturday, "<[time=u]>", "1236413109"},
        {{1969, 12, 31, 23, 59, 59}, "<[time=u]>", "-1"},
        // Letters inside words are format letters too.
        {kSaturday, "<[time=day]>", "7a2009"},
        // The tag in any case, the format trimmed, every tag and every copy of it replaced.
        {kSaturday, "a<[TIME= yyyy ]>b<[time=mm]>c<[time=mm]>", "a2009b03c03"},
        {kSaturday, "no tags", "no tags"},
        {kSaturday, "<[time=yyyy", "<[time=yyyy"},
    };
    for (const auto& c : cases) {
        // ExpandTimeTags edits its argument in place, so each case works on a copy.
        std::string text = c.text;
        ExpandTimeTags(text, c.time);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// The current time cannot be fixed in a table, so only its range is checked. The year bound
// assumes a clock set no earlier than 2024.
TEST(ExpandTimeTags, CurrentLocalTimeIsAValidDate) {
    const LocalTime now = CurrentLocalTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    std::string text = "<[time=yyyy]>";
    ExpandTimeTags(text, now);
    EXPECT_EQ(text, std::to_string(now.year));
}

// Draws of one template: how often each result came out.
std::map<std::string, int> Draws(const std::string& text, int count, unsigned seed = 7) {
    // A fixed seed makes every draw count repeatable from run to run. One engine is shared by all
    // draws, so consecutive expansions differ.
    RandomEngine random(seed);
    std::map<std::string, int> seen;
    for (int i = 0; i < count; ++i) ++seen[ExpandRandomTags(text, random)];
    return seen;
}

// Drops the counts and keeps the distinct results, for comparing a set of possible values.
std::set<std::string> Keys(const std::map<std::string, int>& seen) {
    std::set<std::string> keys;
    for (const auto& [k, n] : seen) keys.insert(k);
    return keys;
}

// Both ends are included, and numbers are written without padding.
std::set<std::string> NumberRange(int lo, int hi) {
    std::set<std::string> s;
    for (int i = lo; i <= hi; ++i) s.insert(std::to_string(i));
    return s;
}

std::set<std::string> LetterRange(char lo, char hi) {
    std::set<std::string> s;
    for (char c = lo; c <= hi; ++c) s.insert(std::string(1, c));
    return s;
}

// The sets must match exactly, so a stray value fails the case as surely as a missing one. With
// 125 values in the mixed case, 6000 draws give each about 48 chances, which makes a missed value
// unlikely. Reversed ranges are swapped, letter ranges must stay in one case, empty list entries
// are dropped, and a text that is no range stays a single value.
TEST(ExpandRandomTags, RangesAndListsCoverExactlyTheirValues) {
    std::set<std::string> mixed = NumberRange(1, 99);
    // Merge moves the letters into mixed, so mixed holds 99 numbers plus 26 letters.
    mixed.merge(LetterRange('a', 'z'));
    const struct {
        std::string text;
        std::set<std::string> values;
    } cases[] = {
        {"<%r=1-99%>", NumberRange(1, 99)},
        {"<%r=99-1%>", NumberRange(1, 99)},
        {"<%r= 10 - 12 %>", NumberRange(10, 12)},
        {"<%r=5-5%>", {"5"}},
        {"<%r=a-z%>", LetterRange('a', 'z')},
        {"<%r=Z-A%>", LetterRange('A', 'Z')},
        {"<%R=c-c%>", {"c"}},
        {"<%r=abc,9527,中国%>", {"abc", "9527", "中国"}},
        {"<%r=1-99,a-z%>", mixed},
        {"<%r=x,,y%>", {"x", "y"}},
        // Not a range: the value stays as it is.
        {"<%r=a-9%>", {"a-9"}},
        {"<%r=a-Z%>", {"a-Z"}},
        {"<%r=甲-乙%>", {"甲-乙"}},
        {"<%r=1-2-3%>", {"1-2-3"}},
        {"<%r=ab-cd%>", {"ab-cd"}},
        {"<%r= 中国 %>", {"中国"}},
        {"<%r=,,%>", {""}},
        {"<%r=99999999999-99999999999%>", {"99999999999"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Keys(Draws(c.text, 6000)), c.values) << c.text;
}

// The expected count is 2000 per value. For four values the standard deviation over 8000 draws is
// about 39, so the ±200 band allows about five deviations. For two values over 4000 draws it is
// about 32.
TEST(ExpandRandomTags, PicksAreUniform) {
    const auto seen = Draws("<%r=1-4%>", 8000);
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [value, n] : seen) {
        EXPECT_GT(n, 1800) << value;
        EXPECT_LT(n, 2200) << value;
    }
    const auto words = Draws("<%r=a,b%>", 4000);
    for (const auto& [value, n] : words) EXPECT_NEAR(n, 2000, 200) << value;
}

// Each tag is drawn on its own, even when two are identical. Of the 81 digit pairs, 72 differ, so
// about 8 in 9 of the 2000 texts should differ, roughly 1778, well above the 1500 bound.
TEST(ExpandRandomTags, EqualTagsArePickedIndependently) {
    const auto seen = Draws("x<%r=1-9%>y<%r=1-9%>z", 2000);
    std::set<std::string> firsts, seconds;
    int different = 0;
    for (const auto& [text, n] : seen) {
        // Each digit is one byte, so every result is exactly five bytes long, with the fixed
        // letters at even positions.
        ASSERT_EQ(text.size(), 5u) << text;
        ASSERT_EQ(text[0], 'x');
        ASSERT_EQ(text[2], 'y');
        ASSERT_EQ(text[4], 'z');
        firsts.insert(text.substr(1, 1));
        seconds.insert(text.substr(3, 1));
        if (text[1] != text[3]) different += n;
    }
    EXPECT_EQ(firsts, NumberRange(1, 9));
    EXPECT_EQ(seconds, NumberRange(1, 9));
    EXPECT_GT(different, 1500);  // 8 in 9 when independent
}

TEST(ExpandRandomTags, TextWithoutTagsIsUntouched) {
    RandomEngine random(1);
    // Besides text with no tags, unterminated tags and the <%p tag stay as they are;
    // ExpandRandomTags only expands <%r tags.
    for (const std::string text : {"", "plain", "<%r=", "<%p=1%>", "<%r=1-2"})
        EXPECT_EQ(ExpandRandomTags(text, random), text);
}

// The list fields, two of three extra-info sections in paras, and named data items. 标题 appears
// both as the list title and as an item, so each mode's choice shows.
ArticleRefs SampleArticle() {
    ArticleRefs a;
    a.listlink = "http://s.example/list.html";
    a.link = "http://s.example/a/1.html";
    a.title = "列表标题";
    a.litpic = "http://s.example/t.jpg";
    a.paras = "<@附加信息1@>一<@/附加信息1@>\r\n<@附加信息3@>三<@/附加信息3@>";
    a.items = {{"标题", "工作标题"}, {"正文", "<p>body</p>"}, {"Author", "张三"}};
    return a;
}

// The zl mode reads list fields and paras sections, and the missing section 2 becomes empty. Item
// names such as Author and 正文 stay untouched, while time tags are expanded along with the list
// fields.
TEST(ExpandDataRefs, ListDataInCleaningRules) {
    const ArticleRefs a = SampleArticle();
    const struct {
        std::string text, expected;
    } cases[] = {
        {"<[列表网址]>|<[文章网址]>", "http://s.example/list.html|http://s.example/a/1.html"},
        {"<[标题]><[标题]>-<[缩略图]>", "列表标题列表标题-http://s.example/t.jpg"},
        {"<[附加信息1]>,<[附加信息2]>,<[附加信息3]>", "一,,三"},
        {"<[Author]> <[正文]>", "<[Author]> <[正文]>"},
        {"<[time=yyyy]>/<[文章网址]>", "2009/http://s.example/a/1.html"},
        {"no references", "no references"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ExpandDataRefs(a, text, DataRefMode::zl, kSaturday);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// The para mode resolves data item names without case, and 标题 takes the item rather than the list
// title. List fields and unknown names stay as tags.
TEST(ExpandDataRefs, DataItemsInPublishTemplates) {
    const ArticleRefs a = SampleArticle();
    const struct {
        std::string text, expected;
    } cases[] = {
        {"<[标题]>", "工作标题"},
        {"<[author]>:<[AUTHOR]>", "张三:张三"},
        {"<[列表网址]><[missing]>", "<[列表网址]><[missing]>"},
        {"<[time=m]>月<[正文]>", "3月<p>body</p>"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ExpandDataRefs(a, text, DataRefMode::para, kSaturday);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// Data, random and time tags are expanded first, and then every tag still left is removed.
// Replacement text such as $1, "\" and $& is copied literally, not read as a pattern.
TEST(ExpandPostTemplate, ExpandsThenDropsWhatIsLeft) {
    const ArticleRefs a = SampleArticle();
    // The only random tag has the range 7-7, so the expected text holds for any seed.
    RandomEngine random(3);
    const struct {
        std::string text, expected;
    } cases[] = {
        {"<[标题]> by <[Author]>", "工作标题 by 张三"},
        {"[<[missing]>]<[列表网址]>", "[]"},
        {"a<%p=1,2%>b<%eq!=x%>c<%var%>d", "abcd"},
        {"<%r=7-7%>/<[time=yyyy-mm-dd]>", "7/2009-03-07"},
        {"", ""},
        {"$1 \\ $&", "$1 \\ $&"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPostTemplate(a, c.text, kSaturday, random), c.expected) << c.text;
}

// <%var!=text%>: a wildcard that may not run across the text.
TEST(VarNotContaining, WildcardStopsShortOfTheText) {
    // Only the first item holds <b>, which the restricted wildcard may not cover.
    const std::string page = "<li>a<b></li><li>X</li><li>c</li><li>Y</li>";
    const auto titles = [&](const std::string& rule) {
        std::string out;
        for (const auto& entry : MatchRule(rule, page, true))
            for (const auto& sub : entry) out += sub.text + "|";
        return out;
    };
    // An unrestricted wildcard takes "a<b>" and pairs the first two items, then the last two,
    // giving X and Y.
    EXPECT_EQ(titles("<li><%var%></li><li><%title%></li>"), "X|Y|");
    // The match cannot start at the first item, so it starts at X and pairs it with c. After that
    // only one item is left, too few for a second match.
    EXPECT_EQ(titles("<li><%var!=<b>%></li><li><%title%></li>"), "c|");
    // The tag name and the forbidden text both match without case.
    EXPECT_EQ(titles("<li><%VAR!=<B>%></li><li><%title%></li>"), "c|");

    const struct {
        std::string rule, page, value;
    } items[] = {
        {"<li><%var!=<b>%></li><li><%content%></li>", page, "c"},
        // Metacharacters of the text are literal.
        {"<li><%var!=.%></li><li><%content%></li>", "<li>a.b</li><li>X</li><li>c</li><li>Y</li>", "c"},
        {"<li><%var!=.%></li><li><%content%></li>", page, "X#-0-#Y"},
    };
    for (const auto& c : items) EXPECT_EQ(ExtractItemValue(c.rule, c.page, true), c.value) << c.rule;
    // An empty text forbids nothing.
    EXPECT_EQ(RegionRuleToPattern("<i><%var!=%></i>"), RegionRuleToPattern("<i><%var%></i>"));
}

}  // namespace
