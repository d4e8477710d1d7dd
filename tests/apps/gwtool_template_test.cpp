// gwtool template: a publish parameter template as publishing expands it.
#include <gtest/gtest.h>

#include <set>

#include "support/run_program.h"

namespace {

using gwtest::RunProgram;

// --item splits at the first "=", so "a=b" is kept whole as a value. Items that were not given,
// and <%p=…%> tags, expand to nothing. A <%r=5-5%> range can only give 5. "Name" finds the item
// given as "name", and an empty value is accepted.
TEST(GwtoolTemplate, ExpandsItemsTimeAndDropsTheRest) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"template", "<[标题]> - <[作者]>", "--item", "标题=冬季旅游", "--item", "作者=a=b"}, "冬季旅游 - a=b\n"},
        {{"template", "<[time=Y年M月D日 W]> <[time=yyyy-mm-dd hh:ii:ss]>", "--time", "2009-03-07 08:05:09"},
         "二零零九年三月七日 星期六 2009-03-07 08:05:09\n"},
        {{"template", "[<[missing]>]<%p=1%><%r=5-5%>"}, "[]5\n"},
        {{"template", "<[Name]>", "--item", "name="}, "\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram("gwtool", c.args);
        EXPECT_EQ(r.exit_code, 0) << c.args[1] << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

TEST(GwtoolTemplate, RandomPickInRange) {
    const auto r = RunProgram("gwtool", {"template", "<%r=1-3%>"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The range includes both ends, so the output must be one of the three values.
    EXPECT_TRUE((std::set<std::string>{"1\n", "2\n", "3\n"}).count(r.out)) << r.out;
}

TEST(GwtoolTemplate, RefusesBadArguments) {
    // Each case is refused with code 1 and only stderr output: a missing template, an extra
    // argument, an item with no "=" or no name, a day that does not exist, a time with no clock
    // part, hour 24, and an unknown option.
    const std::vector<std::string> cases[] = {
        {"template"},
        {"template", "a", "b"},
        {"template", "a", "--item", "novalue"},
        {"template", "a", "--item", "=x"},
        {"template", "a", "--time", "2009-02-29 00:00:00"},
        {"template", "a", "--time", "2009-03-07"},
        {"template", "a", "--time", "2009-03-07 24:00:00"},
        {"template", "a", "--bogus", "x"},
    };
    for (const auto& args : cases) {
        const auto r = RunProgram("gwtool", args);
        EXPECT_EQ(r.exit_code, 1) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

}  // namespace
