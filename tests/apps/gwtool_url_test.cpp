// gwtool url / decode as a rule author calls them.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_program.h"

namespace {

using gwtest::RunProgram;

TEST(GwtoolUrl, OneLinePerCommand) {
    struct Case { std::vector<std::string> args; std::string out; } cases[] = {
        {{"url", "resolve", "http://host/list/p1.html", "../t/1.html"}, "http://host/t/1.html\n"},
        {{"url", "resolve", "http://host/list/p1.html", "..\\t\\a&amp;b.html"}, "http://host/t/a&b.html\n"},
        {{"url", "resolve", "/home/u/list.txt", "a.txt"}, "/home/u/a.txt\n"},
        {{"url", "normalize", "http://host/x/y/../z/./w.html?p=../q"}, "http://host/x/z/w.html?p=../q\n"},
        {{"url", "encode", "http://h/新闻?q=中文&x=%20y"}, "http://h/%E6%96%B0%E9%97%BB?q=%D6%D0%CE%C4&x=%20y\n"},
        {{"url", "form", "a b&中"}, "a+b%26%D6%D0\n"},
        {{"url", "special", "qqdl://aHR0cDovL3guY29tL2Euemlw"}, "http://x.com/a.zip\n"},
        {{"url", "special", "thunder://aHR0cDovL3guY29tL2E="}, "\n"},
        {{"decode", "%u4E2D\\u56FD&#x4E2D;&#22269;+%D6%D0"}, "中国中国 中\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram("gwtool", c.args);
        EXPECT_EQ(r.exit_code, 0) << c.args[1] << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

TEST(GwtoolUrl, UsageErrors) {
    const std::vector<std::string> cases[] = {
        {"url"},
        {"url", "resolve", "http://h/"},
        {"url", "encode"},
        {"url", "form", "a", "b"},
        {"url", "bogus", "x"},
        {"url", "encode", "x", "--bogus"},
        {"decode"},
        {"decode", "a", "b"},
    };
    for (const auto& args : cases) {
        const auto r = RunProgram("gwtool", args);
        EXPECT_EQ(r.exit_code, 1) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
