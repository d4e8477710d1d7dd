// gwtool match / item / region as a rule author calls them.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

// GW_EXAMPLES is a path string supplied by the build, and the example rules and pages are read
// from there.
const std::string kExamples = GW_EXAMPLES;

TEST(GwtoolRules, MatchListsEntriesAsJson) {
    const auto r = RunProgram("gwtool", {"match", kExamples + "/list-rule.txt", kExamples + "/list-page.html", "--all"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Entries are printed as a JSON array with one object per line. Each line after the first
    // starts with a space, and the last line closes the array.
    EXPECT_EQ(r.out,
              "[{\"fileid\":\"/news/2026/1201.html\",\"title\":\"冬季旅游线路推荐\"},\n"
              " {\"fileid\":\"/news/2026/1202.html\",\"title\":\"城市图书馆延长开放时间\"},\n"
              " {\"fileid\":\"/news/2026/1203.html\",\"title\":\"本周天气：降温与小雪\"}]\n");
    // Without --all only the first match is printed, still wrapped in an array.
    const auto first = RunProgram("gwtool", {"match", kExamples + "/list-rule.txt", kExamples + "/list-page.html"});
    EXPECT_EQ(first.out, "[{\"fileid\":\"/news/2026/1201.html\",\"title\":\"冬季旅游线路推荐\"}]\n");
}

TEST(GwtoolRules, OutputAndInputForms) {
    gwtest::TempFolder dir;
    // Fields come in the fixed name order, whatever the order in the rule; quotes are escaped.
    const auto rule = dir.Write("rule.txt", "<i><%title%>|<%fileid%></i>");
    const auto page = dir.Write("page.html", "<i>say \"hi\"|a.html</i>");
    auto r = RunProgram("gwtool", {"match", rule.string(), page.string()});
    // Escaping covers the title's double quotes, each written as backslash-quote in the JSON
    // string.
    EXPECT_EQ(r.out, "[{\"fileid\":\"a.html\",\"title\":\"say \\\"hi\\\"\"}]\n");

    // Nothing matched.
    r = RunProgram("gwtool", {"match", rule.string(), "-"}, "<p>nothing here</p>");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "[]\n");

    // A GBK page is recognised and read as such.
    const auto gbk = dir.Write("gbk.html", "<i>\xD6\xD0\xCE\xC4|b.html</i>");
    r = RunProgram("gwtool", {"match", rule.string(), gbk.string()});
    EXPECT_EQ(r.out, "[{\"fileid\":\"b.html\",\"title\":\"中文\"}]\n");
}

// Item returns the first match, or with --many every match joined by "#-0-#". Fixed text around
// <%var%> is kept and the tag itself is dropped. Region joins the contents of every match, and an
// empty region rule returns the whole page.
TEST(GwtoolRules, ItemAndRegion) {
    gwtest::TempFolder dir;
    const auto page = dir.Write("p.html", "<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>");
    struct Case { std::vector<std::string> args; std::string out; } cases[] = {
        {{"item", dir.Write("r1", "<li><%content%></li>").string(), page.string()}, "a\n"},
        {{"item", dir.Write("r2", "<li><%content%></li>").string(), page.string(), "--many"}, "a#-0-#b#-0-#c\n"},
        {{"item", dir.Write("r3", "fixed <%var%>value").string(), page.string()}, "fixed value\n"},
        {{"region", dir.Write("r4", "<ul><%content%></ul>").string(), page.string()}, "<li>a</li><li>b</li><li>c</li>\n"},
        {{"region", dir.Write("r5", "").string(), page.string()}, "<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram("gwtool", c.args);
        EXPECT_EQ(r.exit_code, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
    EXPECT_EQ(RunProgram("gwtool", {"item", kExamples + "/title-rule.txt", kExamples + "/article-page.html"}).out,
              "冬季旅游线路推荐\n");
}

// A usage error exits with 1 and an unreadable file with 2. The case "match - -" is refused
// because the rule and the page cannot both come from standard input.
TEST(GwtoolRules, ExitCodes) {
    gwtest::TempFolder dir;
    const auto file = dir.Write("f", "x");
    struct Case { std::vector<std::string> args; int code; } cases[] = {
        {{}, 1},
        {{"nonsense"}, 1},
        {{"match", file.string()}, 1},
        {{"match", file.string(), file.string(), "--bogus"}, 1},
        {{"match", "-", "-"}, 1},
        {{"match", file.string(), (dir.path() / "missing").string()}, 2},
        {{"region", (dir.path() / "missing").string(), file.string()}, 2},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram("gwtool", c.args);
        EXPECT_EQ(r.exit_code, c.code) << (c.args.empty() ? "" : c.args[0]);
        // Each usage error must be reported in exactly one line on stderr. The empty-argument case
        // is not checked here.
        if (c.code == 1 && !c.args.empty()) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // one-line message
        }
    }
}

}  // namespace
