#include "store/cleaning_pairs.h"
#include "store/item_flags.h"
#include "store/schedule.h"

#include <gtest/gtest.h>

#include <ostream>

namespace gw::store {

// Readable failure messages.
void PrintTo(const ItemFlags& f, std::ostream* os) {
    *os << '"' << FormatItemFlags(f) << '"';
}
void PrintTo(const CleaningPair& p, std::ostream* os) {
    *os << '{' << ::testing::PrintToString(p.search) << " => " << ::testing::PrintToString(p.replacement) << '}';
}
void PrintTo(const PlanSchedule& s, std::ostream* os) { *os << '"' << FormatSchedule(s) << '"'; }

namespace {

// ---- userparaflag ----

ItemFlags Flags(bool many, bool download, bool is_url, std::string group, bool rewrite, std::string extension,
                bool paged, bool trim, bool not_empty, bool decode) {
    return {many, download, is_url, std::move(group), rewrite, std::move(extension), paged, trim, not_empty, decode};
}

TEST(ItemFlags, OlderRulesWithFewerFieldsReadTheMissingOnesAsOff) {
    struct Case {
        const char* stored;
        ItemFlags expected;
    };
    const Case cases[] = {
        {"", {}},
        {"-1,-1,-1", {}},
        {"-1,0,-1,清理", Flags(true, false, true, "清理", false, "", false, false, false, false)},
        {"-1,0,0, ,-1", Flags(true, false, false, "", true, "", false, false, false, false)},
        {"0,0,-1, ,0,jpg", Flags(false, false, true, "", false, "jpg", false, false, false, false)},
        {"0,-1,0,g,0, ,-1", Flags(false, true, false, "g", false, "", true, false, false, false)},
        // Eight fields: the trim flag is read only together with the ninth.
        {"0,0,0, ,0, ,0,-1", Flags(false, false, false, "", false, "", false, false, false, false)},
        {"0,0,0, ,0, ,0,-1,-1", Flags(false, false, false, "", false, "", false, true, true, false)},
        {"-1,-1,-1,g,-1,png,-1,-1,-1,-1", Flags(true, true, true, "g", true, "png", true, true, true, true)},
        {"True,False,true,g,FALSE, ,TRUE,0,0,True", Flags(true, false, true, "g", false, "", true, false, false, true)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseItemFlags(c.stored), c.expected) << '"' << c.stored << '"';
    }
}

TEST(ItemFlags, WriteGivesTenFieldsWithBlanksForNone) {
    EXPECT_EQ(FormatItemFlags({}), "0,0,0, ,0, ,0,0,0,0");
    const ItemFlags all = Flags(true, true, true, "组", true, "rar", true, true, true, true);
    EXPECT_EQ(FormatItemFlags(all), "-1,-1,-1,组,-1,rar,-1,-1,-1,-1");
    EXPECT_EQ(ParseItemFlags(FormatItemFlags(all)), all);
}

TEST(ItemFlags, ItemsOfAColumnAreReadAndRenamedByBlock) {
    std::string column = "<@标题@>-1,0,0, ,0, ,0,0,0,0<@/标题@>\r\n<@正文@>0,0,0,g,0, ,-1<@/正文@>";
    EXPECT_TRUE(ReadItemFlags(column, "标题").many);
    EXPECT_TRUE(ReadItemFlags(column, "正文").paged);
    EXPECT_EQ(ReadItemFlags(column, "作者"), ItemFlags{});

    ItemFlags renamed = ReadItemFlags(column, "正文");
    renamed.decode = true;
    column = WriteItemFlags(column, "正文", "内容", renamed);
    EXPECT_EQ(ReadItemFlags(column, "正文"), ItemFlags{});
    EXPECT_EQ(ReadItemFlags(column, "内容"), renamed);
    EXPECT_TRUE(ReadItemFlags(column, "标题").many);
}

// ---- zhengliitem ----

TEST(CleaningPairs, PiecesWithoutAPairMarkAreIgnored) {
    EXPECT_TRUE(ParseCleaningPairs("").empty());
    EXPECT_TRUE(ParseCleaningPairs("<%~%>").empty());
    EXPECT_TRUE(ParseCleaningPairs("<%~%>abc<%~%>def<%~%>").empty());
    const std::vector<CleaningPair> one = {{"a", "b"}};
    EXPECT_EQ(ParseCleaningPairs("<%~%>junk<%~%>a<%=%>b<%~%>"), one);
}

TEST(CleaningPairs, TextAfterTheFirstMarkIsTheReplacement) {
    const std::vector<CleaningPair> pairs = {{"x", "y<%=%>z"}, {"<br>", ""}};
    EXPECT_EQ(ParseCleaningPairs("<%~%>x<%=%>y<%=%>z<%~%><br><%=%><%~%>"), pairs);
}

TEST(CleaningPairs, LineBreaksSurviveTheRoundTrip) {
    const std::vector<CleaningPair> pairs = {{"<p>\r\n", "\r\n\r\n"}, {"a\r\nb", "c"}, {"广告", ""}};
    const std::string value = FormatCleaningPairs(pairs);
    EXPECT_EQ(value, "<%~%><p>\r\n<%=%>\r\n\r\n<%~%>a\r\nb<%=%>c<%~%>广告<%=%><%~%>");
    EXPECT_EQ(ParseCleaningPairs(value), pairs);
}

TEST(CleaningPairs, DuplicatesAreWrittenOnce) {
    const std::vector<CleaningPair> pairs = {{"a", "b"}, {"c", ""}, {"A", "B"}, {"a", "b"}, {"a", "x"}, {"", "z"}};
    const std::vector<CleaningPair> stored = {{"a", "b"}, {"c", ""}, {"a", "x"}};
    EXPECT_EQ(ParseCleaningPairs(FormatCleaningPairs(pairs)), stored);
}

TEST(CleaningPairs, GroupsOfAColumnAreReadAndWrittenByBlock) {
    std::string column = WriteCleaningGroup("", "", "去广告", {{"ad", ""}});
    column = WriteCleaningGroup(column, "", "换行", {{"<br>", "\r\n"}});
    EXPECT_EQ(column, "<@去广告@><%~%>ad<%=%><%~%><@/去广告@>\r\n<@换行@><%~%><br><%=%>\r\n<%~%><@/换行@>");
    const std::vector<CleaningPair> line = {{"<br>", "\r\n"}};
    EXPECT_EQ(ReadCleaningGroup(column, "换行"), line);
    EXPECT_TRUE(ReadCleaningGroup(column, "没有").empty());
}

// ---- autotime ----

TEST(AutoTime, ValidScheduleSelectsItsWeekdays) {
    const auto schedule = ReadAutoTime("<@autotime@>08:00;18:00;,2,3,4,5,6,<@/autotime@>");
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->start, "08:00");
    EXPECT_EQ(schedule->end, "18:00");
    const std::array<bool, 7> weekdays = {false, true, true, true, true, true, false};
    EXPECT_EQ(schedule->weekdays, weekdays);
}

TEST(AutoTime, ValueThatDoesNotSplitIntoThreePartsMeansNoSchedule) {
    const char* const cases[] = {
        "",
        "<@autotime@><@/autotime@>",
        "<@autotime@>08:00;18:00<@/autotime@>",
        "<@autotime@>08:00;18:00;,1,;x<@/autotime@>",
        "<@autotime@>08:00;;,1,<@/autotime@>",
        "08:00;18:00;,1,",  // not inside its block
    };
    for (const char* stored : cases) {
        EXPECT_FALSE(ReadAutoTime(stored).has_value()) << stored;
    }
}

TEST(AutoTime, DayNumbersCountOnlyBetweenCommas) {
    const auto schedule = ParseSchedule("00:00;23:59;17,7");
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->weekdays, (std::array<bool, 7>{}));
}

TEST(AutoTime, WriteGivesTheWholeColumn) {
    PlanSchedule schedule{"08:00", "18:00", {false, true, true, true, true, true, false}};
    EXPECT_EQ(WriteAutoTime(schedule), "<@autotime@>08:00;18:00;,2,3,4,5,6,<@/autotime@>");
    EXPECT_EQ(ReadAutoTime(WriteAutoTime(schedule)), schedule);
    const PlanSchedule no_days{"09:30", "10:00", {}};
    EXPECT_EQ(FormatSchedule(no_days), "09:30;10:00;,");
    EXPECT_EQ(ReadAutoTime(WriteAutoTime(no_days)), no_days);
}

}  // namespace
}  // namespace gw::store
