/*
 * Tests the updater's command-line parsing against the list that net::UpdaterArguments builds for
 * it. The round-trip test passes awkward main-program lines through and expects every field back
 * unchanged. The other tests cover the shorter hand-started form, refused numbers, how
 * RestartArguments treats "/auto", and SplitQuotedList's quoting rules. Each test builds its input
 * directly, so no process or file is involved.
 */
#include "updater/command_line.h"

#include <gtest/gtest.h>

#include "net/update_check.h"

namespace gw::updater {
namespace {

using Strings = std::vector<std::string>;

// What the main program writes is what gwrs reads, whatever its arguments hold.
TEST(UpdaterCommandLine, ReadsWhatTheMainProgramWrites) {
    // The lines hold spaces, commas, embedded quotes, an empty argument, a pair of literal quotes
    // and a trailing "/auto", and the parse must give each of them back unchanged.
    const std::vector<Strings> lines = {
        {"/opt/gw/gleanwright"},
        {"/opt/my gw/gleanwright", "--folder", "/srv/a, b"},
        {"/opt/gw/gleanwrightd", "say \"hi\"", "", "a,b", "\"\"", "/auto"},
    };
    for (const Strings& line : lines) {
        // A leading 0 with the full argument list must parse as RestartMode, and the process id
        // 4321 and channel "gw26" must come back as given.
        const Strings written = net::UpdaterArguments(0, 4321, line, "gw26", "/auto");
        const auto command = ParseUpdaterCommand(written);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->mode, RestartMode);
        EXPECT_EQ(command->process_id, 4321);
        EXPECT_EQ(command->main_program, line.front());
        EXPECT_EQ(command->main_arguments, Strings(line.begin() + 1, line.end()));
        EXPECT_EQ(command->channel, "gw26");
        // The "/auto" passed as UpdaterArguments' last parameter arrives in next_arguments, apart
        // from the "/auto" that ends the third line's own arguments.
        EXPECT_EQ(command->next_arguments, Strings{"/auto"});
    }
}

TEST(UpdaterCommandLine, FewArgumentsMeanStartedByHandAndBadNumbersAreRefused) {
    // With only three parts the parse does not fail: it gives ByHandMode and leaves main_program
    // and channel empty.
    const auto by_hand = ParseUpdaterCommand({"0", "12", "\"/x\""});
    ASSERT_TRUE(by_hand);
    EXPECT_EQ(by_hand->mode, ByHandMode);
    EXPECT_TRUE(by_hand->main_program.empty());
    EXPECT_TRUE(by_hand->channel.empty());

    // Each list has four parts, so it is not taken for the hand-started form. A non-numeric first
    // part, trailing letters after the process id, a first number of 7 and a negative process id
    // must each be refused.
    for (const Strings& bad : std::vector<Strings>{{"x", "1", "\"/a\"", "c"},
                                                   {"0", "1x", "\"/a\"", "c"},
                                                   {"7", "1", "\"/a\"", "c"},
                                                   {"0", "-5", "\"/a\"", "c"}})
        EXPECT_FALSE(ParseUpdaterCommand(bad)) << bad[0] << ' ' << bad[1];
}

TEST(UpdaterCommandLine, RestartKeepsTheArgumentsAndAutoOnlyWhenAsked) {
    UpdaterCommand command;
    command.main_arguments = {"--folder", "/srv/gw", "/AUTO"};
    // With next_arguments empty, the trailing "/AUTO" (upper case here) is dropped. Once
    // next_arguments holds "/auto", that value is appended instead.
    EXPECT_EQ(RestartArguments(command), (Strings{"--folder", "/srv/gw"}));
    command.next_arguments = {"/auto"};
    EXPECT_EQ(RestartArguments(command), (Strings{"--folder", "/srv/gw", "/auto"}));
}

TEST(UpdaterCommandLine, SplitsQuotedAndBareElements) {
    // Quotes keep their spaces and commas together, a doubled quote inside quotes gives one quote
    // character, and "" gives an empty element. An unclosed quote still yields its text, and
    // whitespace alone yields no elements.
    EXPECT_EQ(SplitQuotedList(R"(  "a b" c "d""e" "" "f,g")"), (Strings{"a b", "c", "d\"e", "", "f,g"}));
    EXPECT_EQ(SplitQuotedList(R"("open)"), Strings{"open"});
    EXPECT_TRUE(SplitQuotedList("   ").empty());
}

}  // namespace
}  // namespace gw::updater
