// gwtool clean / synonyms / convert / ubb / autolist as a rule author calls them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/codepage.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

// A groups file can hold several <@name@> groups, and only the named group is applied. The name is
// matched without regard to case. Each "<%~%>find<%=%>replace" pair is applied in turn, so tags
// are removed and the word is replaced by nothing.
TEST(GwtoolText, CleanRunsOneGroupOfTheColumn) {
    gwtest::TempFolder dir;
    const auto groups = dir.Write(
        "groups.txt",
        "<@tags@><%~%><<%var%>><%=%><%~%>广告<%=%><%~%><@/tags@>\r\n<@other@><%~%>x<%=%>y<%~%><@/other@>");
    const auto value = dir.Write("value.html", "<p>正文广告<b>x</b></p>");
    auto r = RunProgram("gwtool", {"clean", groups.string(), "tags", value.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "正文x\n");
    r = RunProgram("gwtool", {"clean", groups.string(), "OTHER", "-"}, "xx");
    EXPECT_EQ(r.out, "yy\n");
    // A group that is not there leaves the value, and says so.
    r = RunProgram("gwtool", {"clean", groups.string(), "none", value.string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "<p>正文广告<b>x</b></p>\n");
    // When the group is missing, the value is printed unchanged and stderr names the group that
    // was asked for.
    EXPECT_NE(r.err.find("none"), std::string::npos);
}

TEST(GwtoolText, CleanTrimAndSeed) {
    gwtest::TempFolder dir;
    // The first pair replaces " a " with "b". The second pair carries a <%p=1%> prefix and
    // replaces "x" with "y", and the expected results show that it does not replace every "x".
    const auto groups = dir.Write("groups.txt", "<@g@><%~%> a <%=%>b<%~%><%p=1%>x<%=%>y<%~%><@/g@>");
    const auto value = dir.Write("value.txt", "a xxxxxxxx");
    // With --trim, the " a " find text matches the "a" at the start of the value, so the output
    // starts with "b ".
    EXPECT_EQ(RunProgram("gwtool", {"clean", groups.string(), "g", value.string(), "--trim", "--seed", "4"}).out.substr(0, 2),
              "b ");
    const auto once = RunProgram("gwtool", {"clean", groups.string(), "g", value.string(), "--seed", "4"});
    // The same seed gives the same output, and with seed 4 exactly one "x" becomes "y".
    EXPECT_EQ(once.out, RunProgram("gwtool", {"clean", groups.string(), "g", value.string(), "--seed", "4"}).out);
    EXPECT_EQ(std::count(once.out.begin(), once.out.end(), 'y'), 1);
}

TEST(GwtoolText, Synonyms) {
    gwtest::TempFolder dir;
    // A table written by the old program is GBK: 电脑=计算机.
    const auto table = dir.Write("table.txt", gw::platform::FromUtf8("电脑=计算机\r\n广告=\r\n", "GBK"));
    const auto value = dir.Write("value.txt", "<p>电脑</p><p>广告2</p><p>3</p>");
    auto r = RunProgram("gwtool", {"synonyms", table.string(), value.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // An entry with an empty right side deletes the word, so "广告2" becomes "2".
    EXPECT_EQ(r.out, "<p>计算机</p><p>2</p><p>3</p>\n");
    r = RunProgram("gwtool", {"synonyms", table.string(), value.string(), "--level", "10", "--seed", "1"});
    // At level 10 with seed 1, the output has the same byte length as the default run, and a
    // second run with the same seed gives the same output.
    EXPECT_EQ(r.out.size(), std::string("<p>计算机</p><p>2</p><p>3</p>\n").size());
    EXPECT_EQ(r.out, RunProgram("gwtool", {"synonyms", table.string(), value.string(), "--level", "10", "--seed", "1"}).out);
}

// The numeric mode chooses the conversion. Input comes from standard input, and stdout must hold
// the converted bytes exactly, whether they are GBK, Big5, Shift-JIS or UTF-8.
TEST(GwtoolText, ConvertWritesTheBytesSent) {
    const struct {
        std::vector<std::string> args;
        std::string input, output;
    } cases[] = {
        {{"convert", "0"}, "中文", gw::platform::FromUtf8("中文", "GBK")},
        {{"convert", "1"}, "中文", "中文"},
        {{"convert", "2"}, "简体", gw::platform::FromUtf8("簡體", "CP950")},
        {{"convert", "8"}, "简体", "簡體"},
        {{"convert", "8", "--translated"}, "简体", "简体"},
        // Big5 bytes come in as a page that is not UTF-8 would.
        {{"convert", "4"}, gw::platform::FromUtf8("繁體", "CP950"), "繁體"},
        {{"convert", "9"}, gw::platform::FromUtf8("繁體", "CP950"), "繁体"},
        {{"convert", "6"}, gw::platform::FromUtf8("テキスト", "CP932"), "テキスト"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram("gwtool", c.args, c.input);
        EXPECT_EQ(r.exit_code, 0) << c.args[1] << r.err;
        EXPECT_EQ(r.out, c.output) << c.args[1];
    }
}

TEST(GwtoolText, Ubb) {
    gwtest::TempFolder dir;
    const auto html = dir.Write("a.html", "<p align=center>Hi <b>there</b></p><img src=\"a.jpg\" width=\"2\" height=\"3\">");
    const auto r = RunProgram("gwtool", {"ubb", html.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Paragraph alignment becomes an [align] pair, and the image's width and height become the two
    // numbers in [img=…].
    EXPECT_EQ(r.out, "[align=center]Hi [b]there[/b][/align][img=2,3]a.jpg[/img]\n");
}

TEST(GwtoolText, AutolistRunsAndPreview) {
    // Each line shows the address for the current counter value, then a tab, then the rule with
    // its last field advanced. From 3 the counter wraps back to 1, the start of the range.
    auto r = RunProgram("gwtool", {"autolist", "list_<%s=loop,1,3,1,2%>.html", "--count", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "list_2.html\tlist_<%s=loop,1,3,1,3%>.html\n"
              "list_3.html\tlist_<%s=loop,1,3,1,1%>.html\n"
              "list_1.html\tlist_<%s=loop,1,3,1,2%>.html\n");
    // --preview prints only the addresses. The last tag counts fastest and carries into the one
    // before it, so after 1_3 comes 2_1.
    r = RunProgram("gwtool", {"autolist", "<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,1%>", "--count", "4", "--preview"});
    EXPECT_EQ(r.out, "1_1\n1_2\n1_3\n2_1\n");
    r = RunProgram("gwtool", {"autolist", "plain"});
    // A rule with no tags gives itself as both the address and the next rule.
    EXPECT_EQ(r.out, "plain\tplain\n");
}

TEST(GwtoolText, RefusesBadArguments) {
    // Every case must fail with code 1 and print only to stderr. The cases include a --level of
    // 11, a convert mode of 10 and a negative --count, all outside what is accepted.
    const std::vector<std::string> cases[] = {
        {"clean", "a", "b"},
        {"clean", "-", "g", "-"},
        {"clean", "a", "g", "b", "--seed", "x"},
        {"synonyms", "a"},
        {"synonyms", "a", "b", "--level", "11"},
        {"convert"},
        {"convert", "10"},
        {"convert", "x"},
        {"ubb"},
        {"autolist"},
        {"autolist", "a", "--count", "-1"},
        {"autolist", "a", "--bogus"},
    };
    for (const auto& args : cases) {
        const auto r = RunProgram("gwtool", args);
        EXPECT_EQ(r.exit_code, 1) << args[0] << " " << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
    const auto missing = RunProgram("gwtool", {"ubb", "/nonexistent/file.html"});
    // A file that cannot be read gives code 2, not the usage code 1.
    EXPECT_EQ(missing.exit_code, 2);
}

}  // namespace
