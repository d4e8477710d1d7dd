/*
 * Tests the rewriting functions of rules/synonyms. ReplaceSynonyms applies a table of
 * word=replacement lines to text cut into 5000-character pieces, picking one replacement per line
 * and piece when there are several. ShuffleParagraphs moves paragraphs and breaks within each
 * "#-0-#" value, ParagraphMoves gives the number of moves, and RewriteText runs synonyms and then
 * the shuffle. A seeded RandomEngine makes every pick repeatable, and PlainSynonyms restates the
 * table rules simply to compare against on random input.
 */
#include "rules/synonyms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rules/text.h"

namespace gw::rules {
namespace {

TEST(ReplaceSynonyms, Table) {
    const struct {
        std::string table, text, result;
    } cases[] = {
        {"电脑=计算机", "电脑和电脑", "计算机和计算机"},
        {"=abc\r\nabc\r\n广告=", "abc广告x", "abcx"},
        {"a=b\nb=c", "a", "c"},  // each entry works on the result of the ones before
        {"Apple=橙", "apple APPLE aPpLe", "橙 橙 橙"},
        {"\xC3\x89t\xC3\xA9=x", "\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\xA9", "\xC3\xA9t\xC3\xA9 x"},  // only ASCII letters fold
        {"电\t脑=计\v算\f机", "电脑", "计算机"},
        {"a==b", "a", "b"},
        {"ab=x   \r\n", "ab ab", "x x"},
        {" a=b", "a a", "ab"},
        {"aa=b", "aaa", "ba"},
        {"", "text", "text"},
        {"a=b", "", ""},
    };
    // A line starting with = or without = is skipped, only ASCII letters fold, tab, vertical tab
    // and form feed drop out of a line, trailing spaces are trimmed but a leading space stays in
    // the word, and matches go left to right without overlap, so "aa" in "aaa" gives "ba".
    for (const auto& c : cases) {
        // A fresh engine with the same seed per case makes each case independent of the others'
        // draws.
        RandomEngine random(1);
        EXPECT_EQ(ReplaceSynonyms(c.text, c.table, random), c.result) << c.table;
    }
}

TEST(ReplaceSynonyms, OnePickPerPieceForEveryOccurrence) {
    std::set<std::string> seen;
    for (unsigned seed = 0; seed < 40; ++seed) {
        RandomEngine random(seed);
        const std::string out = ReplaceSynonyms("电脑,电脑,电脑", "电脑=计算机=微机", random);
        // One pick is made for the piece and used for every occurrence, so the three words never
        // mix; over 40 seeds both picks show up.
        ASSERT_TRUE(out == "计算机,计算机,计算机" || out == "微机,微机,微机") << out;
        seen.insert(out);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ReplaceSynonyms, PiecesOfFiveThousandCharacters) {
    RandomEngine random(1);
    // 电脑 across the boundary of the first piece stays; inside a piece it is replaced.
    const std::string across = std::string(4999, 'x') + "电脑";
    // The first piece ends at character 5000, so with 4999 x's the word straddles the cut and
    // stays, while with 4998 it fits inside and is replaced.
    EXPECT_EQ(ReplaceSynonyms(across, "电脑=PC", random), across);
    EXPECT_EQ(ReplaceSynonyms(std::string(4998, 'x') + "电脑", "电脑=PC", random), std::string(4998, 'x') + "PC");
    // Characters, not bytes: 3000 Chinese characters are one piece.
    std::string chinese;
    for (int i = 0; i < 1500; ++i) chinese += "电脑";
    EXPECT_EQ(SplitIntoChunks(chinese, 5000).size(), 1u);
    EXPECT_EQ(SplitIntoChunks(chinese, 1000).size(), 3u);
    // The size is 3000 bytes for 1000 three-byte characters, showing pieces are counted in
    // characters.
    EXPECT_EQ(SplitIntoChunks(chinese, 1000)[0].size(), 3000u);
}

// The table lines read plainly, each a case-blind replace-all over each piece, with the random
// picks drawn in the same order.
std::string PlainSynonyms(const std::string& text, const std::vector<std::string>& lines, RandomEngine& random) {
    std::string out;
    for (std::string piece : SplitIntoChunks(text, 5000)) {
        for (const std::string& line : lines) {
            // Same skip rule as the real table: no =, or = at the start.
            if (line.find('=') == std::string::npos || line.find('=') == 0) continue;
            std::vector<std::string> parts;
            SplitByText(line, "=", parts);
            std::string with;
            if (parts.size() == 2) with = parts[1];
            // A draw is made only when a line has two or more replacements, so the random sequence
            // stays in step with ReplaceSynonyms only if it draws in exactly these cases.
            if (parts.size() > 2) with = parts[1 + std::uniform_int_distribution<std::size_t>(0, parts.size() - 2)(random)];
            // Lines run in table order, each on the result of the ones before.
            piece = ReplaceAllTextNoCase(piece, parts[0], with);
        }
        out += piece;
    }
    return out;
}

TEST(ReplaceSynonyms, SameAsThePlainReading) {
    const std::vector<std::string> words = {"电脑", "计算机", "Ab", "aB", "abc", "中文", "文字", "x", "广告", "Word", "wORD1"};
    RandomEngine make(99);
    auto pick = [&] { return words[make() % words.size()]; };
    for (int round = 0; round < 20; ++round) {
        std::string text;
        while (text.size() < 30000) text += pick() + (make() % 3 ? "" : " ");
        std::vector<std::string> lines;
        std::string table;
        for (int i = 0; i < 30; ++i) {
            std::string line = pick() + "=";
            // Adds zero to two more replacement words, each followed by =.
            for (unsigned n = make() % 3; n > 0; --n) line += pick() + "=";
            line.pop_back();
            // One line in five gains a trailing =.
            if (make() % 5 == 0) line += "=";
            lines.push_back(line);
            table += line + "\r\n";
        }
        RandomEngine ours(round);
        RandomEngine plain(round);
        // Both engines share the seed, so any difference in when draws are made shows up as
        // different text.
        ASSERT_EQ(ReplaceSynonyms(text, table, ours), PlainSynonyms(text, lines, plain)) << table;
    }
}

TEST(ReplaceSynonyms, AbortKeepsTheText) {
    std::atomic<bool> abort{true};
    RandomEngine random(1);
    // With the abort flag already set, the text comes back unchanged.
    EXPECT_EQ(ReplaceSynonyms("电脑", "电脑=计算机", random, &abort), "电脑");
}

TEST(ParagraphMoves, Table) {
    EXPECT_EQ(ParagraphMoves(25, 1), 3u);
    EXPECT_EQ(ParagraphMoves(25, 0), 0u);
    // Small first arguments keep the count below them: 5 gives 4 and 1 gives 0.
    EXPECT_EQ(ParagraphMoves(5, 10), 4u);
    EXPECT_EQ(ParagraphMoves(1, 5), 0u);
    EXPECT_EQ(ParagraphMoves(100, 2), 22u);
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> Paragraphs(const std::string& value) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < value.size();) {
        // Searching from at + 1 skips the <p> that starts the current piece, so each piece runs up
        // to the next <p> and text before the first <p> stays with the first piece.
        std::size_t next = value.find("<p>", at + 1);
        if (next == std::string::npos) next = value.size();
        out.push_back(value.substr(at, next - at));
        at = next;
    }
    return out;
}

TEST(ShuffleParagraphs, MovesParagraphsWithinEachValue) {
    const std::string first = "<p>1</p><p>2</p><p>3</p><p>4</p>";
    const std::string second = "<p>a</p><p>b</p><p>c</p>";
    std::set<std::string> orders;
    for (unsigned seed = 0; seed < 200; ++seed) {
        RandomEngine random(seed);
        // The doubled separator leaves an empty value between the two.
        const std::string out = ShuffleParagraphs(first + "#-0-##-0-#" + second, 10, random);
        const std::size_t separator = out.find("#-0-#");
        ASSERT_NE(separator, std::string::npos) << out;
        EXPECT_EQ(out.find("#-0-#", separator + 1), std::string::npos) << "empty values are dropped: " << out;
        // Sorting compares the paragraph sets, so any order is accepted as long as no paragraph
        // moves into the other value.
        EXPECT_EQ(Sorted(Paragraphs(out.substr(0, separator))), Paragraphs(first));
        EXPECT_EQ(Sorted(Paragraphs(out.substr(separator + 5))), Paragraphs(second));
        orders.insert(out.substr(0, separator));
    }
    // More than 10 distinct orders over 200 seeds shows the paragraphs really do move.
    EXPECT_GT(orders.size(), 10u);
}

TEST(ShuffleParagraphs, LeavesAlone) {
    RandomEngine random(1);
    EXPECT_EQ(ShuffleParagraphs("<p>1</p><p>2</p>", 0, random), "<p>1</p><p>2</p>");
    EXPECT_EQ(ShuffleParagraphs("<p>a<p>b", 5, random), "<p>a<p>b");  // 8 characters
    // Text with no paragraph or break markers has nothing to cut, so it stays as it is.
    EXPECT_EQ(ShuffleParagraphs("一二三四五六七八九", 5, random), "一二三四五六七八九");
}

TEST(ShuffleParagraphs, CutsBeforeBreaksToo) {
    std::set<std::string> seen;
    for (unsigned seed = 0; seed < 100; ++seed) {
        RandomEngine random(seed);
        // <BR> and <Br/> are cut points whatever their case, giving three pieces.
        seen.insert(ShuffleParagraphs("head<BR>one<Br/>two", 1, random));
    }
    // One move among three pieces.
    EXPECT_TRUE(seen.count("head<BR>one<Br/>two")) << *seen.begin();
    EXPECT_TRUE(seen.count("<BR>onehead<Br/>two"));
    // A move only reorders pieces, so every result keeps the original length.
    for (const std::string& s : seen) EXPECT_EQ(s.size(), std::string("head<BR>one<Br/>two").size());
}

TEST(RewriteText, SynonymsThenShuffle) {
    RandomEngine random(1);
    // The synonym replaced the word, and the single paragraph left nothing for the shuffle to
    // move.
    EXPECT_EQ(RewriteText("<p>电脑</p>", "电脑=计算机", 3, random), "<p>计算机</p>");
}

}  // namespace
}  // namespace gw::rules
