/*
 * Converts HTML fragments to UBB codes and compares each result with an expected string after both
 * have lost their trailing line breaks. Besides the whole conversion, it checks the helpers that
 * read one attribute and build table, cell and image codes. It also checks the tag walker, which
 * converts an element only when enough closing tags follow it.
 */
#include "rules/ubb.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

// Unclosed or unknown tags vanish but keep their text, and links without a usable href leave only
// their text. Elements left empty after trimming are dropped, and script, style and comment blocks
// go along with their content. A table that has only a colour gets width 98%, a cell width of 100%
// is omitted, and rgb(255, 0, 16) becomes #FF0010, one hex pair per channel.
TEST(HtmlToUbb, Table) {
    const struct {
        std::string html, ubb;
    } cases[] = {
        {"<p align=center>Hi</p>", "\r\n[align=center]Hi[/align]"},
        {"<b>x<b>y</b></b>", "[b]x[b]y[/b][/b]"},
        {"<a href=mailto:someone>me</a>", "[email=someone]me[/email]"},
        {"<a href=javascript:void(0)>go</a>", "go"},
        {"<img src=\"a.jpg\" width=\"20\" height=\"30\">", "[img=20,30]a.jpg[/img]"},
        {"<img src=\"a.jpg\">", "[img]a.jpg[/img]"},
        {"<img src='b.png' style='width: 40px; height:50px'>", "[img=40,50]b.png[/img]"},
        {"<img alt=x>", ""},
        {"<table width=\"80%\" bgcolor=\"#fff\"><tr><td colspan=2>x</td></tr></table>",
         "[table=80%,#fff][tr][td=2,1]x[/td][/tr][/table]"},
        {"<table bgcolor=red><tr bgcolor=\"#abc\"><td width=50>x</td><td width=100%>y</td></tr></table>",
         "[table=98%,red][tr=#abc][td=1,1,50]x[/td][td]y[/td][/tr][/table]"},
        {"<table><tr><td align=center> x </td></tr></table>", "[table][tr][td][align=center]x[/align][/td][/tr][/table]"},
        {"<font color=\"red\" size=\"3\">t</font>", "[size=3][color=red]t[/color][/size]"},
        {"<font face='宋体' color=blue>字</font>", "[font=宋体][color=blue]字[/color][/font]"},
        {"no markup here", "no markup here"},
        {"<b", "<b"},
        {"a&nbsp;<b>b</b>&#160;&amp;&lt;&gt;", "a [b]b[/b] &<>"},
        {"<script>var x = '<b>';</script><!-- <b>c</b> --><style>p{}</style>text", "text"},
        {"<div>x</div>y", "x\r\ny"},
        {"<div align=right>x</div>", "[align=right]x[/align]"},
        {"<p></p>z", "\r\n\r\nz"},
        {"<blockquote>q</blockquote>", "[indent]q[/indent]"},
        {"<strike>s</strike><em>e</em><strong>b</strong><u>u</u><i>i</i>", "[s]s[/s][i]e[/i][b]b[/b][u]u[/u][i]i[/i]"},
        {"<b> </b>x", "x"},
        {"<b>unclosed", "unclosed"},
        {"<b>x<bdo>y</bdo></b>", "[b]xy[/b]"},
        {"<b title='a>b'>x</b>", "[b]x[/b]"},
        {"<a href=\"u\">a<b>b</b></a>", "[url=u]a[b]b[/b][/url]"},
        // An end tag inside a quoted value still counts as one; nested link texts are trimmed
        // one by one; a start tag without its own end tag leaves the one inside for it.
        {"<b x=\"</b>\">1<b>2</b></b>", "[b]1[b]2[/b][/b]"},
        {"<a href=u> <a href=v> t </a> </a>x", "[url=u][url=v]t[/url][/url]x"},
        {"<a href=javascript:1> <a href=javascript:2>  </a> </a>y", "y"},
        {"<b>a<b>b</b>", "a[b]b[/b]"},
        {"<a href=x.html target=_blank> t </a>", "[url=x.html]t[/url]"},
        {"<a id=top>t</a>", "t"},
        {"<a name=\"n\">anchor</a>", "anchor"},
        {"<h2>Title</h2>", "[size=2]Title[/size]"},
        {"a<hr>b<br/>c", "a[hr]b\r\nc"},
        {"<ul><li>a</li><li>b</li></ul>", "[list][*]a[*]b[/list]"},
        {"<ol type=1><li>a</li></ol>", "[list][*]a[/list]"},
        {"<span style='color: rgb(255, 0, 16); font-weight: bold'>x</span>", "[color=#FF0010][b]x[/b][/color]"},
        {"<span style='text-align:center;font-size: 12px;font-style:italic;text-decoration:underline'>x</span>",
         "[align=center][size=12px][i][u]x[/u][/i][/size][/align]"},
        {"<span style=\"color:red\" onclick=\"f()\">x</span>", "x"},  // double-quoted styles go with step one
        {"<B>中文</B>", "[b]中文[/b]"},
    };
    for (const auto& c : cases) {
        std::string out = HtmlToUbb(c.html);
        // The engine trims what it sends; the tests compare the same way.
        while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
        // The expected text is trimmed the same way, so cases may list their trailing CRLF or
        // leave it out.
        std::string expected = c.ubb;
        while (!expected.empty() && (expected.back() == '\r' || expected.back() == '\n')) expected.pop_back();
        EXPECT_EQ(out, expected) << c.html;
    }
}

// Attribute names match without case and only as whole names, so data-href is passed over for
// href. Values may be double-quoted, single-quoted or bare, with spaces allowed around "=". A
// missing attribute gives an empty string, and an unclosed quote gives the rest of the text.
TEST(OptionValue, Table) {
    const struct {
        std::string attribute, options, value;
    } cases[] = {
        {"href", " href=\"a b\" x=1", "a b"},
        {"href", " href='it\"s' x=1", "it\"s"},
        {"align", " align=center id=x", "center"},
        {"ALIGN", " Align = left", "left"},
        {"href", " data-href=x href=y", "y"},
        {"href", " title=x", ""},
        {"href", " href=\"unclosed", "unclosed"},
    };
    for (const auto& c : cases) EXPECT_EQ(OptionValue(c.attribute, c.options), c.value) << c.options;
}

TEST(UbbCodes, TablesCellsImages) {
    EXPECT_EQ(TableCode(" width=500"), "[table=500]");
    EXPECT_EQ(TableCode(" width:60%"), "[table=60%]");
    EXPECT_EQ(TableCode(" bgcolor=rgb(1,2,3)"), "[table=98%,rgb(1,2,3)]");
    EXPECT_EQ(CellCode(" rowspan='3'"), "[td=1,3]");
    // Zero width and the default colspan of 1 leave a bare [td].
    EXPECT_EQ(CellCode(" width=0 colspan=1"), "[td]");
    // The size is written only when both dimensions are nonzero, so width 0 drops height 5 as
    // well.
    EXPECT_EQ(ImageCode("<img src=a.gif width=0 height=5>"), "[img]a.gif[/img]");
}

TEST(WalkTags, NestingNeedsEnoughClosers) {
    // The outer element lacks its closer: it is skipped, the inner one converted.
    EXPECT_EQ(WalkTags("b", "<b>x<b>y</b>", UbbConverter::simple, "b"), "<b>x[b]y[/b]");
}

}  // namespace
}  // namespace gw::rules
