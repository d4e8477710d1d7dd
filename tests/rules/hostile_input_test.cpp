// Text a source site controls, shaped to make a routine quadratic, exponential or recurse per
// character. Each case must finish well inside a generous bound (the routines take a fraction
// of a second on these inputs; the bounds only catch a blow-up) and still give the right text.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rules/address.h"
#include "rules/blocks.h"
#include "rules/cleaning.h"
#include "rules/entities.h"
#include "rules/synonyms.h"
#include "rules/match.h"
#include "rules/template.h"
#include "rules/ubb.h"
#include "support/time_bound.h"

namespace gw::rules {
namespace {

// Reserving first avoids repeated reallocation while building the multi-megabyte inputs.
std::string Repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

std::size_t Count(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    // The count does not overlap: each search resumes after the previous hit, so "aaaa" holds "aa"
    // twice, not three times.
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

struct Case {
    std::string name;
    // Each lambda captures the inputs by reference, so the strings built below must outlive the
    // loop that runs the cases.
    std::function<void()> run;  // runs the routine and checks its result
    // Checked only after run returns, so a slow case still completes and is reported rather than
    // stopped.
    std::chrono::seconds bound;
};

TEST(HostileInput, EveryRoutineStaysNearLinear) {
    const std::string nested_b = Repeat("<b>", 10000) + "x" + Repeat("</b>", 10000);
    const std::string nested_div = Repeat("<div>", 200000) + "x" + Repeat("</div>", 200000);
    const std::string nested_links = Repeat("<a href=u> ", 100000) + "t" + Repeat(" </a>", 100000);
    const std::string flat_block =
        "<p>Some text with <b>bold</b> and <a href=\"/x/y.html\">a link</a> and <font color=\"red\">red</font> "
        "<span style=\"color: rgb(1,2,3)\">s</span></p>\n<div align=center><i>it</i> <strong>st</strong></div><br>"
        "<img src=\"a.jpg\" width=10 height=20>\n";
    // The number of whole blocks that fit in 10 MiB. It is also the expected count of each
    // converted fragment.
    const std::size_t flat_blocks = 10 * 1024 * 1024 / flat_block.size();
    const std::string flat_page = Repeat(flat_block, flat_blocks);
    const std::string paragraphs = Repeat("<p>", 80000);
    // A single "<" followed by 1 MiB of letters with no closing ">".
    const std::string unclosed_tag = "<" + std::string(1024 * 1024, 'a');
    // Far more "../" steps than the path has levels, so normalizing must stop at the site root.
    const std::string up_steps = "http://site.invalid/a/b/" + Repeat("../", 40000) + "x.html";
    const std::string random_tags = Repeat("<%r=1-9%>", 100000);
    const std::string time_tags = Repeat("<[time=yyyy]>", 100000);
    const std::string open_closers = Repeat("<@/", 100000) + "@>";
    const std::string short_paragraphs = Repeat("<p>x", 300000);
    // Openers without closers for the pattern steps of the UBB conversion: each step scans
    // from every opener to the end of the page until its time budget runs out.
    std::string unclosed_markup;
    for (std::string_view opener : {"<!--x", "<style>x", "<td align=center>x", "<h1>x", "<table x", "<ol>x", "<li>x",
                                    "<div class=quote><blockquote>x", "<a name=x>y"})
        unclosed_markup += Repeat(opener, 200000 / opener.size());
    // A million "&" characters with no closing ";", then one entity that takes two decoding
    // passes.
    const std::string ampersands = Repeat("&", 1024 * 1024) + ";&amp;lt;";

    std::vector<std::string> warnings;
    // The second member receives a callback that collects warnings, so a case can check whether a
    // time budget was reported.
    MatchHooks hooks{{}, [&](const std::string& w) { warnings.push_back(w); }};
    // One engine is shared by every case, so its draws depend on the order the cases run.
    RandomEngine random(7);

    const Case cases[] = {
        {"10,000 nested <b>", [&] {
             EXPECT_EQ(WalkTags("b", nested_b, UbbConverter::simple, "b"),
                       Repeat("[b]", 10000) + "x" + Repeat("[/b]", 10000));
             EXPECT_EQ(HtmlToUbb(nested_b), Repeat("[b]", 10000) + "x" + Repeat("[/b]", 10000));
         }, std::chrono::seconds(5)},
        {"200,000 nested <div>", [&] {
             // Every div vanishes, and each closing one leaves a CRLF after the text.
             EXPECT_EQ(WalkTags("div", nested_div, UbbConverter::block), "x" + Repeat("\r\n", 200000));
             EXPECT_EQ(HtmlToUbb(nested_div), "x" + Repeat("\r\n", 200000));
         }, std::chrono::seconds(10)},
        {"UBB patterns that never close", [&] {
             warnings.clear();
             EXPECT_FALSE(HtmlToUbb(unclosed_markup, hooks).empty());
             // At least one warning shows a step ran out of its time budget, yet conversion still
             // returned text.
             EXPECT_FALSE(warnings.empty());
         }, std::chrono::seconds(30)},
        {"100,000 nested links, each text trimmed", [&] {
             EXPECT_EQ(WalkTags("a", nested_links, UbbConverter::link),
                       Repeat("[url=u]", 100000) + "t" + Repeat("[/url]", 100000));
         }, std::chrono::seconds(10)},
        {"flat 10 MB page to UBB", [&] {
             const std::string ubb = HtmlToUbb(flat_page, hooks);
             // Each fragment appears once per block, so every count equals flat_blocks.
             EXPECT_EQ(Count(ubb, "[b]bold[/b]"), flat_blocks);
             EXPECT_EQ(Count(ubb, "[url=/x/y.html]a link[/url]"), flat_blocks);
             EXPECT_EQ(Count(ubb, "[align=center][i]it[/i] [b]st[/b][/align]"), flat_blocks);
             EXPECT_EQ(Count(ubb, "[img=10,20]a.jpg[/img]"), flat_blocks);
         }, std::chrono::seconds(30)},
        {"<p><%var!=x%><q> over 80,000 <p>", [&] {
             warnings.clear();
             EXPECT_TRUE(MatchRule("<p><%var!=x%><q>", paragraphs, true, hooks).empty());
             // Either the search is quick or it stops at the time budget and says so.
             EXPECT_LE(warnings.size(), 1u);
         }, std::chrono::seconds(10)},
        {"<%p=100000%> on 1 MB after an unclosed <", [&] {
             // Every place after the "<" is inside markup, so each insert lands at one end.
             const std::string out = ApplyReplaceRule(unclosed_tag, "<%p=100000%>", "X", random, hooks);
             // The output grows by exactly one byte per inserted X.
             ASSERT_EQ(out.size(), unclosed_tag.size() + 100000);
             const std::size_t front = out.find('<');
             // The original tag survives in one piece after the first "<", so no X landed inside
             // it.
             EXPECT_EQ(out.substr(front, unclosed_tag.size()), unclosed_tag);
             EXPECT_EQ(Count(out, "X"), 100000u);
         }, std::chrono::seconds(5)},
        {"40,000 ../ steps", [&] {
             EXPECT_EQ(NormalizeUrlPath(up_steps), "http://site.invalid/x.html");
             // The excess steps stop at the root, and "." segments are dropped after ResolveLink
             // joins the paths.
             EXPECT_EQ(NormalizeUrlPath(ResolveLink("http://site.invalid/a/", Repeat("../", 40000) + "b/./c")),
                       "http://site.invalid/b/c");
         }, std::chrono::seconds(5)},
        {"100,000 random picks", [&] {
             const std::string out = ExpandRandomTags(random_tags, random, hooks);
             ASSERT_EQ(out.size(), 100000u);
             // Each tag becomes one digit from 1 to 9.
             EXPECT_EQ(out.find_first_not_of("123456789"), std::string::npos);
         }, std::chrono::seconds(5)},
        {"100,000 time tags", [&] {
             std::string text = time_tags;
             ExpandTimeTags(text, LocalTime{2009, 3, 7, 8, 5, 9}, hooks);
             EXPECT_EQ(text, Repeat("2009", 100000));
         }, std::chrono::seconds(5)},
        {"300,000 paragraphs shuffled", [&] {
             const std::string out = ShuffleParagraphs(short_paragraphs, 10, random);
             // All paragraphs are identical, so any order reproduces the input.
             EXPECT_EQ(out, short_paragraphs);  // every paragraph is the same
         }, std::chrono::seconds(10)},
        {"1 MB of & without ;", [&] {
             // Only the trailing "&amp;lt;" decodes, to "<", while the bare ampersands are kept as
             // they are.
             EXPECT_EQ(DecodeNumericEntities(ampersands), Repeat("&", 1024 * 1024) + ";<");
         }, std::chrono::seconds(5)},
        {"100,000 block closers without a block after them", [&] {
             std::vector<std::string> names, contents;
             SplitBlocks(open_closers, names, contents);
             // The whole text reads as one opening tag of a block that never closes.
             EXPECT_LE(names.size(), 1u);
             // Whatever name is found has empty content.
             EXPECT_EQ(contents, std::vector<std::string>(names.size()));
         }, std::chrono::seconds(5)},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        c.run();
        const auto took = std::chrono::steady_clock::now() - started;
        // The elapsed time is printed in milliseconds with the case name, so a blow-up shows which
        // routine caused it.
        EXPECT_LT(took, gwtest::Generous(c.bound)) << c.name << " took "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
}

}  // namespace
}  // namespace gw::rules
