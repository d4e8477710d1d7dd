/*
 * Tests for the helpers that handle named blocks written as <@name@>content<@/name@> inside one
 * text. ExtractBlock reads one block's content and FirstBlockName reports the first opening tag.
 * SplitBlocks lists every block in order, WriteBlock and RemoveBlock rewrite the text, and
 * SeparatorsToLinesInPlace turns the separator markers into line breaks. Together the cases pin
 * down the block rules: names compare without case, names are matched literally, and blocks are
 * joined by CRLF.
 */
#include "rules/blocks.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

// Per the cases, the name "a" also matches "A", and only the first such block counts. A missing
// closing tag or an empty text gives an empty result. Content may span CRLFs, and names are
// compared as literal text, never as pattern syntax.
TEST(ExtractBlock, NameWithoutCaseFirstBlockWins) {
    struct Case {
        std::string name, text, content;
    };
    const Case cases[] = {
        {"Page 2", "<@page 2@>X<@/page 2@>", "X"},
        {"a", "<@a@>1<@/a@>\r\n<@A@>2<@/A@>", "1"},
        {"b", "<@a@>1<@/a@>\r\n<@b@>line1\r\nline2<@/b@>", "line1\r\nline2"},
        {"a", "<@a@>no end", ""},
        {"a", "", ""},
        {"正文", "<@标题@>t<@/标题@><@正文@>内容<@/正文@>", "内容"},
        // Names with pattern metacharacters are taken literally.
        {"a.b", "<@axb@>wrong<@/axb@><@a.b@>right<@/a.b@>", "right"},
        {"(x)", "<@(x)@>p<@/(x)@>", "p"},
        {"[1]+$", "<@[1]+$@>q<@/[1]+$@>", "q"},
        {"a|b", "<@a@>no<@/a@><@a|b@>yes<@/a|b@>", "yes"},
        {"x", "<@x@><@/x@>", ""},
    };
    // The streamed name and text tell which row of the table failed.
    for (const Case& c : cases) EXPECT_EQ(ExtractBlock(c.name, c.text), c.content) << c.name << " in " << c.text;
}

TEST(FirstBlockName, FirstOpeningTag) {
    EXPECT_EQ(FirstBlockName("junk <@Name 1@>x<@/Name 1@>"), "Name 1");
    EXPECT_EQ(FirstBlockName("no blocks"), "");
    // "<@>" has no name between its markers, so no name is reported.
    EXPECT_EQ(FirstBlockName("<@>"), "");
}

TEST(SplitBlocks, NamesAndContentsInOrder) {
    // Both vectors start with a stale entry, so the checks below show that SplitBlocks replaces
    // their contents instead of appending.
    std::vector<std::string> names{"stale"}, contents{"stale"};
    // Blocks split the same way whether separated by one CRLF, by two, or by nothing (C and D are
    // adjacent). The empty block C gives an empty content entry.
    SplitBlocks("<@A@>1<@/A@>\r\n<@B@>2\r\n3<@/B@>\r\n\r\n<@C@><@/C@><@D@>d<@/D@>", names, contents);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(contents, (std::vector<std::string>{"1", "2\r\n3", "", "d"}));

    // Text without blocks leaves both outputs empty, clearing the earlier results.
    SplitBlocks("plain text", names, contents);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(contents.empty());
}

TEST(WriteBlock, ReplacesExactlyTheBlocksOfTheKey) {
    const std::string text = "<@a@>1<@/a@>\r\n<@a.b@>2<@/a.b@>\r\n<@ab@>3<@/ab@>\r\n<@A@>4<@/A@>";
    // Key "a" removes both "a" and "A" but keeps "a.b" and "ab". The new block is then appended
    // after a CRLF, and the break left at the front by the removed first block is trimmed.
    EXPECT_EQ(WriteBlock(text, "a", "a", "9"), "<@a.b@>2<@/a.b@>\r\n<@ab@>3<@/ab@>\r\n<@a@>9<@/a@>");
    // Renaming removes the old key and any block already under the new one.
    // Only the ends are trimmed: the line breaks around a removed middle block stay.
    EXPECT_EQ(WriteBlock(text, "a.b", "AB", "x\r\ny"),
              "<@a@>1<@/a@>\r\n\r\n\r\n<@A@>4<@/A@>\r\n<@AB@>x\r\ny<@/AB@>");
    // On an empty text the result is just the new block, with no leading line break.
    EXPECT_EQ(WriteBlock("", "old", "new", "v"), "<@new@>v<@/new@>");
    EXPECT_EQ(WriteBlock("<@(1)+@>p<@/(1)+@>", "(1)+", "(1)+", "q"), "<@(1)+@>q<@/(1)+@>");
    // A non-ASCII key absent from the text is appended, and the existing blocks stay readable
    // afterwards.
    const std::string round = WriteBlock(text, "正文", "正文", "内容");
    EXPECT_EQ(ExtractBlock("正文", round), "内容");
    EXPECT_EQ(ExtractBlock("a", round), "1");
}

TEST(RemoveBlock, EveryBlockOfTheNameAndNothingElse) {
    const std::string text = "<@a@>1<@/a@>\r\n<@a.b@>2<@/a.b@>\r\n<@A@>4<@/A@>";
    EXPECT_EQ(RemoveBlock(text, "a"), "<@a.b@>2<@/a.b@>");
    // Removing the middle block leaves the CRLFs on both sides of it.
    EXPECT_EQ(RemoveBlock(text, "a.b"), "<@a@>1<@/a@>\r\n\r\n<@A@>4<@/A@>");
    EXPECT_EQ(RemoveBlock(text, "x"), text);
}

TEST(SeparatorsToLines, SeparatorsAndMarker) {
    // Per these cases, #-0-# becomes CRLF and #-^-# is dropped, so "#-^-##-0-##-^-#" reduces to a
    // single CRLF.
    for (const auto& [text, lines] : {std::pair<std::string, std::string>{"a#-0-#b#-^-#c", "a\r\nbc"},
                                      {"#-^-##-0-##-^-#", "\r\n"}, {"plain", "plain"}, {"", ""}}) {
        std::string value = text;
        SeparatorsToLinesInPlace(value);
        EXPECT_EQ(value, lines) << text;
    }
}

}  // namespace
}  // namespace gw::rules
