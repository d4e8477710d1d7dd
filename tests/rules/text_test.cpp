/*
 * Checks the byte-level string helpers against hand-made tables: splitting, searching, counting,
 * replacing, trimming and word matching. FindText returns a 1-based byte position, with 0 meaning
 * no match. Its caseless mode is also checked against a reference search, std::string::find on
 * ASCII-folded copies. Short crafted cases and thousands of random long texts both go through that
 * comparison, so every length, start and letter case is covered.
 */
#include "rules/text.h"

#include <gtest/gtest.h>

#include <random>

namespace gw::rules {
namespace {

// Empty pieces are dropped wherever they fall. A leading, trailing or doubled separator adds
// nothing, and an empty text or an empty separator yields an empty list.
TEST(SplitByText, DropsEmptyPieces) {
    struct Case {
        std::string text, separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a<%~%><%~%>b", "<%~%>", {"a", "b"}},
        {"<%~%>a<%~%>", "<%~%>", {"a"}},
        {"a,b,,c", ",", {"a", "b", "c"}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {"abc", "", {}},
        {"中文，英文，", "，", {"中文", "英文"}},
    };
    for (const Case& c : cases) {
        // The list starts with a "stale" entry, so the check proves that SplitByText replaces the
        // list rather than appending to it.
        std::vector<std::string> list{"stale"};
        SplitByText(c.text, c.separator, list);
        EXPECT_EQ(list, c.pieces) << c.text;
    }
}

// Positions count bytes: "文" sits at 4 in "中文" because 中 takes three UTF-8 bytes. An empty sub or
// no match gives 0, and caseless mode folds only ASCII letters.
TEST(FindText, PositionsAndCase) {
    struct Case {
        std::string sub, text;
        bool case_sensitive;
        std::size_t position;
    };
    const Case cases[] = {
        {"b", "abc", true, 2},     {"B", "abc", true, 0},      {"B", "abc", false, 2},
        {"x", "abc", false, 0},    {"", "abc", false, 0},      {"文", "中文", true, 4},
        {"ABC文", "xabc文", false, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FindText(c.sub, c.text, c.case_sensitive), c.position) << c.sub;
}

// The caseless search looks for its first byte in both cases and skips folding for texts
// without letters; a plain folded comparison at every position must find the same.
TEST(FindText, CaselessAgreesWithFoldingEveryByte) {
    // The reference fold changes only A-Z. Any byte FindText would fold beyond that range makes
    // the two searches disagree.
    auto folded = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    // "@", "`" and "[" sit just outside the letter ranges. \xC4 and \xE4 differ by the same 0x20
    // bit as a letter pair, so a fold that ignored the range would wrongly match them.
    const std::pair<std::string, std::string> cases[] = {
        {"&#X", "a&#x41;&#X42;"}, {"&#x", "&#"},        {"<%", "ab<%x%>"},        {"<%P", "<%p=1%><%P=2%>"},
        {"[", "[1]"},             {"Zz", "zazZ"},       {"z", "ZZ"},              {"@", "`@["},
        {"\xC4", "\xE4"},       {"文A", "中文a"},     {"<meta ", "<META  <Meta x"}, {"charset=", "CHARSET"},
        {"ab", "AB"},             {"aB", "xxAbab"},     {"a", ""},                {"b", "ab"},
        // The search jumps between occurrences of a byte that is no letter, wherever in sub.
        {"<%r=", "<p><%x%><%R=a|b%>"}, {"x=1", "X=2 x=1"}, {"a%b", "%b a%a A%B"}, {"a\"b", "\"b a\"B"},
        {"<%r=", "%r= <%r"},         {"ab<", "<ab AB<"},  {"文a", "文b 文A"},   {"a-b", "a-a-B"},
    };
    for (const auto& [sub, text] : cases) {
        const std::size_t at = folded(text).find(folded(sub));
        // Maps npos to 0 and a 0-based index to FindText's 1-based position.
        EXPECT_EQ(FindText(sub, text, false), at == std::string::npos ? 0 : at + 1) << sub << " in " << text;
    }
}

// Long texts go through the search that looks at sixteen places at once: every length, every
// start, both cases, and subs made of markup bytes, letters and UTF-8 bytes must find what a plain
// folded search finds, at the first place and at the last.
TEST(FindText, LongTextsAgreeWithAPlainSearch) {
    auto folded = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    // Markup bytes, both cases of two letters, the bytes next to the letter ranges, a two-byte
    // CRLF and two three-byte UTF-8 characters.
    const std::string alphabet[] = {"<", "/", ">", " ", "=", "\"", "a", "A", "b", "B", "@", "`", "\r\n", "文", "中"};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Up to 79 pieces, so a text runs from empty to well past the sixteen-byte blocks.
        const int pieces = static_cast<int>(random() % 80);
        for (int i = 0; i < pieces; ++i) text += alphabet[random() % std::size(alphabet)];
        std::string sub;
        // Half the rounds cut the sub from the text, so it is always found, and half of those then
        // uppercase it. The other rounds build a random sub that may not occur at all.
        if (!text.empty() && random() % 2 == 0) {
            const std::size_t from = random() % text.size();
            // The length is between 1 and 20 bytes and stays inside the text. The cut may split a
            // UTF-8 character, which the search must still handle byte by byte.
            sub = text.substr(from, 1 + random() % std::min<std::size_t>(20, text.size() - from));
            if (random() % 2 == 0)
                for (char& c : sub) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        } else {
            // One to four pieces, so this sub is never empty and the reference count below always
            // moves forward.
            for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i)
                sub += alphabet[random() % std::size(alphabet)];
        }
        const std::size_t caseless = folded(text).find(folded(sub));
        const std::size_t exact = text.find(sub);
        EXPECT_EQ(FindText(sub, text, false), caseless == std::string::npos ? 0 : caseless + 1) << sub << " in " << text;
        EXPECT_EQ(FindText(sub, text, true), exact == std::string::npos ? 0 : exact + 1) << sub << " in " << text;
        // The reference count restarts after each whole match, giving the non-overlapping count
        // that CountText must match.
        EXPECT_EQ(CountText(sub, text, true), [&] {
            std::size_t count = 0;
            for (std::size_t p = text.find(sub); p != std::string::npos; p = text.find(sub, p + sub.size())) ++count;
            return count;
        }()) << sub << " in " << text;
    }
}

TEST(CountText, NonOverlapping) {
    // Matches do not overlap: "aa" fits twice into "aaaaa", not four times.
    EXPECT_EQ(CountText("aa", "aaaaa", true), 2u);
    EXPECT_EQ(CountText("A", "aAa", false), 3u);
    EXPECT_EQ(CountText("A", "aAa", true), 1u);
    // An empty sub counts as zero rather than once per position.
    EXPECT_EQ(CountText("", "abc", true), 0u);
    EXPECT_EQ(CountText("<%R=", "<%r=1%><%R=2%>x<%r", false), 2u);
    EXPECT_EQ(CountText("=a", "=A=a=a", false), 3u);
}

// The scan runs left to right and each match is consumed, so "aaa" with "aa"→"b" gives "ba". An
// empty old text changes nothing, and the match is case-sensitive.
TEST(ReplaceAllText, LeftToRightNonOverlapping) {
    struct Case {
        std::string source, old_text, new_text, result;
    };
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},       {"abcabc", "b", "", "acac"},    {"abc", "", "x", "abc"},
        {"abc", "x", "y", "abc"},       {"a'b", "'", "''", "a''b"},     {"中文中文", "文", "字", "中字中字"},
        {"aBc", "b", "x", "aBc"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceAllText(c.source, c.old_text, c.new_text), c.result) << c.source;
}

TEST(ReplaceAllTextNoCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(ReplaceAllTextNoCase("Hello HELLO hello", "hello", "x"), "x x x");
    EXPECT_EQ(ReplaceAllTextNoCase("<%SPACE%>", "<%space%>", " "), " ");
    // 中 is E4 B8 AD; a fold of high bytes (E4 onto C4) would take these for one another.
    EXPECT_EQ(ReplaceAllTextNoCase("中", "\xC4\xB8\xAD", "x"), "中");
}

// Control bytes (NUL included), spaces and the full-width space are stripped from both ends only.
// Blanks inside the text stay.
TEST(TrimBlanks, ControlBytesSpacesAndFullWidthSpace) {
    EXPECT_EQ(TrimBlanks("\t 　abc def　 \r\n"), "abc def");
    EXPECT_EQ(TrimBlanks(" \r\n　"), "");
    EXPECT_EQ(TrimBlanks("中文"), "中文");
    EXPECT_EQ(TrimBlanks(std::string("\0a\0", 3)), "a");
}

TEST(TextUtilities, SmallRoutines) {
    EXPECT_EQ(TrimQuestionMarks("??a?b??"), "a?b");
    EXPECT_EQ(TrimQuestionMarks("???"), "");
    EXPECT_EQ(CollapseSpaces("a \t\r\n b"), "a b");
    EXPECT_EQ(CollapseSpaces("a　b&NBSP;c&nbsp;d"), "a b c d");
    // The length 6 keeps the embedded NUL, and splitting the literal stops "c" from being read as
    // a hex digit of \xA0. NUL is dropped and the UTF-8 non-breaking space C2 A0 becomes a space.
    EXPECT_EQ(CleanFetchedText(std::string("a\0b\xC2\xA0" "c", 6)), "ab c");
    // Each single quote is doubled, as SQL string literals need.
    EXPECT_EQ(SqlQuote("it's 'x'"), "it''s ''x''");
    EXPECT_EQ(AsciiLower("ABC中文Def"), "abc中文def");
}

// The word list is split on spaces, and a word matches as a caseless substring. Inside a word,
// <%SPACE%> in either case stands for a space. An empty list matches nothing.
TEST(ContainsAnyWord, SpaceSeparatedWordsAnyCase) {
    EXPECT_TRUE(ContainsAnyWord("Hello World", "foo WORLD"));
    EXPECT_FALSE(ContainsAnyWord("Hello World", "foo bar"));
    EXPECT_TRUE(ContainsAnyWord("new york", "new<%SPACE%>york"));
    EXPECT_FALSE(ContainsAnyWord("newyork", "new<%space%>york"));
    EXPECT_FALSE(ContainsAnyWord("anything", ""));
    EXPECT_TRUE(ContainsAnyWord("这是广告内容", "促销 广告"));
}

}  // namespace
}  // namespace gw::rules
