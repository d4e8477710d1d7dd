/*
 * Tests address templates whose <%s=…%> and <%l=…%> tags count through a range given as flag,
 * start, end, step and next value. NextAutoListUrl returns this run's address and writes the
 * advanced values back into the template, so the template alone carries state between runs. An l
 * tag counts inside the s tags and moves them on when it wraps. GenerateAutoList previews the same
 * sequence, and the helpers parse, pad and advance one tag.
 */
#include "rules/auto_list.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

// A fixed moment keeps time tags the same on every run.
const LocalTime kNow{2009, 3, 7, 8, 5, 9};

// The addresses of successive runs, the template carried from one run to the next.
std::vector<std::string> Runs(std::string url_template, int runs, std::string* last_template = nullptr) {
    std::vector<std::string> urls;
    urls.reserve(runs);
    // url_template is a local copy that each call rewrites, so the next call starts from the
    // advanced state.
    for (int i = 0; i < runs; ++i) urls.push_back(NextAutoListUrl(url_template, kNow));
    if (last_template) *last_template = url_template;
    return urls;
}

using Urls = std::vector<std::string>;

TEST(NextAutoListUrl, SuccessiveRuns) {
    const struct {
        std::string url_template;
        Urls urls;
    } cases[] = {
        {"list_<%s=loop,1,3,1,1%>.html", {"list_1.html", "list_2.html", "list_3.html", "list_1.html"}},
        {"<%s=noloop,01,10,1,09%>", {"09", "10", "10", "10"}},
        {"<%s=loop,10,1,3,10%>", {"10", "7", "4", "1", "10"}},
        {"<%s=loop,1,10,4,1%>", {"1", "5", "9", "10", "1"}},
        {"<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,1%>", {"1_1", "1_2", "1_3", "2_1", "2_2", "2_3", "1_1"}},
        {"<%s=loop,1,9,1,50%>", {"9", "1"}},
        {"<%s=loop,5,5,1,1%>", {"5", "5"}},
        {"p<%S=LOOP,1,2,1,1%>", {"p1", "p2", "p2"}},  // the flag is compared with case: LOOP is noloop
        {"<%s=loop,-2,1,1,-2%>", {"-2", "-1", "0", "1", "-2"}},
        {"a<%s=loop,1,2%>b", {"ab", "ab"}},                  // a step tag that does not parse is dropped
        {"a<%l=loop,x,2,1,1%>b", {"a<%l=loop,x,2,1,1%>b"}},  // a sub-loop that does not parse stays
        {"<%s=loop,1,3,0,1%>", {""}},                         // a step below 1 never reaches the end
        {"<%s=loop,1,2,1,1%>-<%s=loop,1,2,1,2%>", {"1-2", "2-1", "1-2"}},
        {"<%s=loop,1,2,1,1%><%s=loop,1,2,1,1%>", {"11", "22", "11"}},
        {"/y<[time=yyyy]>/<%s=loop,7,8,1,7%>", {"/y2009/7", "/y2009/8"}},
        {"http://plain/", {"http://plain/", "http://plain/"}},
    };
    // Descending ranges step down, and a step that would pass the end stops at it, as 9 then 10
    // for 1,10,4. A current of 50, outside 1 to 9, is pulled to 9 before it wraps. Noloop holds at
    // the end, and the start field 01 pads 9 to 09.
    for (const auto& c : cases) EXPECT_EQ(Runs(c.url_template, static_cast<int>(c.urls.size())), c.urls) << c.url_template;
}

TEST(NextAutoListUrl, TemplateCarriesTheState) {
    std::string last;
    Runs("list_<%s=loop,1,3,1,1%>.html", 3, &last);
    // Three runs of 1 to 3 leave the next value wrapped back to 1, so the template reads as it
    // began.
    EXPECT_EQ(last, "list_<%s=loop,1,3,1,1%>.html");
    Runs("<%s=noloop,01,10,1,09%>", 1, &last);
    EXPECT_EQ(last, "<%s=noloop,01,10,1,10%>");
    Runs("<%s= loop , 1 , 3 , 1 , 1 %>/<[time=yyyy]>", 1, &last);
    // Spaces inside a tag are dropped when it is written back.
    EXPECT_EQ(last, "<%s=loop,1,3,1,2%>/<[time=yyyy]>");
    Runs("<%S=loop,1,2,1,1%>_<%L=noloop,1,2,1,1%>", 2, &last);
    EXPECT_EQ(last, "<%S=loop,1,2,1,2%>_<%L=loop,1,2,1,1%>");
}

TEST(GenerateAutoList, Previews) {
    const struct {
        std::string url_template;
        std::size_t count;
        std::string list;
    } cases[] = {
        {"<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,1%>", 4, "1_1\r\n1_2\r\n1_3\r\n2_1\r\n"},
        {"<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,2%>", 10, "1_2\r\n1_3\r\n2_1\r\n2_2\r\n2_3\r\n"},
        {"p<%s=loop,1,10,4,1%>", 50, "p1\r\np5\r\np9\r\np10\r\n"},
        {"<%s=noloop,3,1,1,3%>", 50, "3\r\n2\r\n1\r\n"},
        {"<%s=loop,1,3,1,1%>-<%s=loop,1,2,1,1%>", 50, "1-1\r\n2-2\r\n3-1\r\n"},
        {"<%l=loop,01,03,1,01%>", 2, "01\r\n02\r\n"},
        {"x<%s=bad%>", 50, "x\r\n"},
        {"/<[time=yyyy]>/", 50, "/2009/\r\n"},
        {"<%s=loop,1,3,1,1%>", 0, ""},
    };
    // Lines end in CRLF and start from each tag's current value, 1_2 in the second case. A preview
    // can be shorter than count: 1,10,4 gives four lines under a count of 50.
    for (const auto& c : cases) EXPECT_EQ(GenerateAutoList(c.url_template, c.count, kNow), c.list) << c.url_template;
}

// The preview shows what the runs will give.
TEST(GenerateAutoList, MatchesTheRuns) {
    for (std::string url_template : {"<%s=loop,1,3,1,1%>/<%l=loop,5,1,2,3%>", "<%s=loop,20,1,7,9%>"}) {
        const std::string preview = GenerateAutoList(url_template, 6, kNow);
        std::string runs;
        std::string state = url_template;
        for (int i = 0; i < 6; ++i) runs += NextAutoListUrl(state, kNow) + "\r\n";
        // Runs go on where the preview may stop, so only as much of them as the preview holds is
        // compared.
        EXPECT_EQ(preview, runs.substr(0, preview.size()))
            << url_template;
    }
}

TEST(ParseStepTag, Table) {
    const struct {
        std::string argument;
        bool ok;
        std::int64_t current;
        std::size_t width;
    } cases[] = {
        {"loop,1,3,1,2", true, 2, 1},     {"loop,001,1000,1,0", true, 1, 3}, {"loop,3,1,1,0", true, 1, 1},
        {"loop,3,1,1,7", true, 3, 1},     {"x,1,3,1,2", true, 2, 1},         {"loop,1,3,1", false, 0, 0},
        {"loop,1,3,1,2,9", false, 0, 0},  {"loop,,1,3,1,2", true, 2, 1},      {"loop,a,3,1,2", false, 0, 0},
        {"loop,1,3,-1,2", false, 0, 0},   {"loop,1,99999999999999999999,1,1", false, 0, 0},
    };
    // Width comes from the start field as written, 001 giving 3. A current outside the range is
    // pulled to the nearer bound, 0 to 1 and 7 to 3, and a flag of x still parses. A wrong field
    // count, a non-number, a negative step or a number past 64 bits fails.
    for (const auto& c : cases) {
        const StepTag tag = ParseStepTag(c.argument);
        EXPECT_EQ(tag.ok, c.ok) << c.argument;
        if (!c.ok) continue;
        EXPECT_EQ(tag.current, c.current) << c.argument;
        EXPECT_EQ(tag.width, c.width) << c.argument;
    }
}

TEST(ZeroPad, Table) {
    // ZeroPad(width, value) pads with zeros after the sign and never cuts a number wider than
    // width.
    EXPECT_EQ(ZeroPad(3, 7), "007");
    EXPECT_EQ(ZeroPad(1, 123), "123");
    EXPECT_EQ(ZeroPad(0, 0), "0");
    EXPECT_EQ(ZeroPad(3, -7), "-007");
}

TEST(AdvanceStepTag, NearTheLimitsOfTheNumbers) {
    std::string argument = "loop,9223372036854775800,9223372036854775807,5,9223372036854775805";
    // Stepping 5 from 9223372036854775805 would pass the 64-bit maximum, so the stored next value
    // is held at the end, 9223372036854775807.
    EXPECT_EQ(AdvanceStepTag(argument, false), "9223372036854775805");
    EXPECT_EQ(argument, "loop,9223372036854775800,9223372036854775807,5,9223372036854775807");
    std::string bad = "loop,1,2";
    // An argument that does not parse gives an empty result and is left as it was.
    EXPECT_EQ(AdvanceStepTag(bad, true), "");
    EXPECT_EQ(bad, "loop,1,2");
}

}  // namespace
}  // namespace gw::rules
