#include "rules/regex.h"

#include <gtest/gtest.h>

#include "rules/match.h"

namespace gw::rules {
namespace {

std::vector<std::string> AllMatches(std::string_view pattern, std::string_view subject) {
    std::vector<std::string> found;
    RegexSearch search(pattern, subject);
    while (search.Next()) found.emplace_back(search.group(0));
    return found;
}

std::vector<std::string> AllMatches(std::string_view pattern, std::string_view subject, const RegexLimits& limits) {
    std::vector<std::string> found;
    RegexSearch search(pattern, subject, limits);
    while (search.Next()) found.emplace_back(search.group(0));
    return found;
}

// The interpreter runs the pattern with a time-budget callout hooked in behind its literal
// start; that must not change what matches.
TEST(RegexSearch, InterpreterAndJitFindTheSame) {
    using Found = std::vector<std::string>;
    struct Case {
        std::string pattern, subject;
        Found found;
    };
    const Case cases[] = {
        {"ab+c", "abbbc abc ac", {"abbbc", "abc"}},
        {"ab{2}", "ab abb", {"abb"}},
        {"a{", "a{", {"a{"}},
        {"abc|x", "x abc", {"x", "abc"}},
        {"a\\.b", "axb a.b", {"a.b"}},
        {"\\Qa.b\\E", "axb a.b", {"a.b"}},
        {"^abc", "xabc", {}},
        {"^abc", "abcabc", {"abc"}},
        {"(*LIMIT_MATCH=100000)abc", "abc", {"abc"}},
        {"<li>(?<t>[\\s\\S]*?)</li>", "<LI>1</LI><li>2</li>", {"<LI>1</LI>", "<li>2</li>"}},
        {"中文", "中文中文", {"中文", "中文"}},
        {"a?", "baa", {"a", "a"}},
    };
    RegexLimits interpreter = RegexLimits::ForSubject(100);
    interpreter.jit = false;
    for (const Case& c : cases) {
        EXPECT_EQ(AllMatches(c.pattern, c.subject), c.found) << c.pattern;
        EXPECT_EQ(AllMatches(c.pattern, c.subject, interpreter), c.found) << c.pattern;
    }
}

TEST(RegexSearch, GroupsAndStatus) {
    RegexSearch search("(?<x>a)(b)?", "a ab");
    EXPECT_EQ(search.GroupCount(), 2);
    EXPECT_EQ(search.GroupNumber("x"), 1);
    EXPECT_EQ(search.GroupNumber("y"), -1);
    ASSERT_TRUE(search.Next());
    EXPECT_EQ(search.match().highest, 1);
    EXPECT_FALSE(search.match().took_part(2));
    ASSERT_TRUE(search.Next());
    EXPECT_EQ(search.match().highest, 2);
    EXPECT_EQ(search.group(2), "b");
    EXPECT_FALSE(search.Next());
    EXPECT_EQ(search.status(), RegexStatus::NoMatch);

    RegexSearch bad("a)", "a");
    EXPECT_FALSE(bad.Next());
    EXPECT_EQ(bad.status(), RegexStatus::CompileError);
    EXPECT_FALSE(bad.error().empty());
}

TEST(RegexSearch, CachedPatternOutlivesItsEviction) {
    const std::string subject = "k1 k2 k3";
    RegexSearch search("k(\\d)", subject);
    ASSERT_TRUE(search.Next());
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(RegexTest("x" + std::to_string(i), "x" + std::to_string(i)));
    ASSERT_TRUE(search.Next());
    EXPECT_EQ(search.group(1), "2");
    EXPECT_EQ(AllMatches("k(\\d)", subject).size(), 3u);
}

TEST(RegexLimits, LargePagesStillMatch) {
    const std::string body(10 * 1024 * 1024, 'x');
    const std::string page = "<div>" + body + "</div>";
    // Beyond PCRE2's default of ten million steps.
    EXPECT_EQ(RegexFirstCapture("<div>([\\s\\S]*?)</div>", page, false).size(), body.size());
    // Beyond the JIT stack: the interpreter takes over.
    EXPECT_EQ(RegexFirstCapture("<div>((?:a|[\\s\\S])*?)</div>", page, false).size(), body.size());
    const std::string small = "<div>" + std::string(100 * 1024, 'y') + "</div>";
    EXPECT_EQ(RegexFirstCapture("<div>((?:a|[\\s\\S])*?)</div>", small, false).size(), 100u * 1024);
}

TEST(RegexLimits, RunawayPatternsEndAsNoMatchWithAWarning) {
    std::vector<std::string> warnings;
    MatchHooks hooks{{}, [&](const std::string& w) { warnings.push_back(w); }};
    struct Case {
        std::string pattern, subject;
    };
    const Case cases[] = {
        {"(a+)+b", std::string(100000, 'a') + "!b"},
        {"(a|aa)+c", std::string(5000, 'a') + "!c"},
        {"(?:a|b)*(?:a|b)*(?:a|b)*!x", std::string(20000, 'a') + "!yx"},
    };
    for (const Case& c : cases) {
        warnings.clear();
        EXPECT_TRUE(RegexAllGroups(c.pattern, c.subject, true, hooks).empty()) << c.pattern;
        EXPECT_FALSE(RegexTest(c.pattern, c.subject, hooks)) << c.pattern;
        EXPECT_EQ(warnings.size(), 2u) << c.pattern;
    }
}

// The interpreter counts steps per start position: each of these thousands of starts stays
// under the step limit, so only the time budget ends the search (it would run for minutes).
TEST(RegexLimits, TimeBudgetBoundsTheInterpreter) {
    std::string subject;
    for (int i = 0; i < 10000; ++i) subject += "<div>" + std::string(95, 'y');
    subject += "</div>x!";
    RegexLimits limits = RegexLimits::ForSubject(subject.size());
    limits.time = std::chrono::milliseconds(50);
    RegexSearch search("<div>((?:a|[\\s\\S])*?)</div>!", subject, limits);
    EXPECT_FALSE(search.Next());
    EXPECT_EQ(search.status(), RegexStatus::LimitHit);

    limits.jit = false;
    limits.match_steps = 4'000'000'000;
    std::string pairs;
    for (int i = 0; i < 1500; ++i) pairs += "ab";
    pairs += "!yx";
    RegexSearch interpreted("(?:a|b)*(?:a|b)*!x", pairs, limits);
    EXPECT_FALSE(interpreted.Next());
    EXPECT_EQ(interpreted.status(), RegexStatus::LimitHit);
}

}  // namespace
}  // namespace gw::rules

namespace gw::rules {
namespace {

// The JIT counts its step limit per start position, so a lazy scan that fails from each of
// 80,000 candidates never reaches it: only the clock, read between windows of start
// positions, ends the search.
TEST(RegexLimits, TimeBudgetBoundsTheJit) {
    std::string subject;
    for (int i = 0; i < 80000; ++i) subject += "<p>";
    RegexLimits limits = RegexLimits::ForSubject(subject.size());
    limits.time = std::chrono::milliseconds(50);
    const auto started = std::chrono::steady_clock::now();
    RegexSearch search("<p>(?:(?!x)[\\s\\S])*?<q>", subject, limits);
    EXPECT_FALSE(search.Next());
    EXPECT_EQ(search.status(), RegexStatus::LimitHit);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// Searching in windows of start positions finds exactly what one search over the whole subject
// finds: matches far behind the start, matches that run across a window's end, and \G, which
// holds only where each search starts.
TEST(RegexSearch, WindowsChangeNoMatch) {
    const std::string filler(300000, 'y');
    const std::string subject = filler + "<a>1</a>" + filler + "<a>2" + filler + "</a>zz";
    using Found = std::vector<std::string>;
    struct Case {
        std::string pattern;
        Found found;
    };
    const Case cases[] = {
        {"<a>([\\s\\S]*?)</a>", {"<a>1</a>", "<a>2" + filler + "</a>"}},
        {"z+$", {"zz"}},
        {"\\Gy", {"y"}},
        {"(?<=y)<a>\\d", {"<a>1", "<a>2"}},
    };
    for (const Case& c : cases) {
        Found found;
        RegexSearch search(c.pattern, subject);
        while (search.Next()) {
            found.emplace_back(search.group(0));
            if (c.pattern == "\\Gy") break;  // each further y also starts where the last ended
        }
        EXPECT_EQ(found, c.found) << c.pattern;
    }
    RegexSearch anchored("\\Gz", subject);
    EXPECT_FALSE(anchored.Next());
    EXPECT_EQ(anchored.status(), RegexStatus::NoMatch);
}

}  // namespace
}  // namespace gw::rules

namespace gw::rules {
namespace {

// A budget is spent over all the matches of a search, not per match: a rule whose every match
// is cheap still ends once the search as a whole has spent its time.
TEST(RegexLimits, TimeBudgetCoversAllMatchesOfASearch) {
    constexpr int kParagraphs = 4000;
    std::string subject;
    subject.reserve(kParagraphs * 2008);
    for (int i = 0; i < kParagraphs; ++i) subject.append("<p>").append(2000, 'y').append("</p>");
    for (const bool jit : {true, false}) {
        RegexLimits limits = RegexLimits::ForSubject(subject.size());
        limits.time = std::chrono::milliseconds(5);
        limits.jit = jit;
        RegexSearch search("<p>((?:a|[\\s\\S])*?)</p>", subject, limits);
        int found = 0;
        while (search.Next()) ++found;
        EXPECT_EQ(search.status(), RegexStatus::LimitHit) << "jit " << jit;
        EXPECT_GT(found, 0) << "jit " << jit;
        EXPECT_LT(found, kParagraphs) << "jit " << jit;
    }
}

}  // namespace
}  // namespace gw::rules
