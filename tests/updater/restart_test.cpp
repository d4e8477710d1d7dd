// gwrs in restart mode against real processes: the recorder stands in for the main program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "net/update_check.h"
#include "support/spawn.h"
#include "support/temp_folder.h"
#include "support/time_bound.h"

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The argument lists the recorder wrote, one per start.
std::vector<Strings> Records(const std::filesystem::path& file) {
    // Each record is a decimal count ended by a newline, followed by that many arguments, each
    // ended by NUL. For example, "2\n--folder\0/srv\0" gives {"--folder", "/srv"}.
    const std::string text = gwtest::ReadFile(file);
    std::vector<Strings> records;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t line_end = text.find('\n', at);
        // Text without a further newline ends the loop, so only records whose count line is
        // complete are returned.
        if (line_end == std::string::npos) break;
        const int count = std::stoi(text.substr(at, line_end - at));
        at = line_end + 1;
        Strings record;
        for (int i = 0; i < count; ++i) {
            const std::size_t end = text.find('\0', at);
            record.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        records.push_back(record);
    }
    return records;
}

// Polls done every 10 ms and returns false once the deadline has passed without done becoming
// true.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds at_most = gwtest::Generous(10s)) {
    const auto deadline = std::chrono::steady_clock::now() + at_most;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The exit code of a child, or -1 when it did not end in time (it is then killed).
int Reap(pid_t pid, std::chrono::milliseconds at_most = gwtest::Generous(10s)) {
    int status = 0;
    // With WNOHANG, waitpid returns pid only after the child has ended, so a child still running
    // keeps the loop polling.
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, at_most);
    if (ended) return gwtest::ExitCodeOf(status);
    // The blocking waitpid after the kill reaps the child, so no zombie is left behind for later
    // tests.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class RestartTest : public ::testing::Test {
protected:
    // The recorder reads both variables from its environment. They are set in the test process
    // before any child starts.
    void SetUp() override {
        setenv("GW_RECORD_FILE", record_.c_str(), 1);
        setenv("GW_HOLD_FILE", hold_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("GW_RECORD_FILE");
        unsetenv("GW_HOLD_FILE");
    }

    pid_t StartGwrs(pid_t main_pid, const Strings& main_line, const std::string& next) {
        // "--headless" comes before the list that UpdaterArguments builds. gwrs output and errors
        // both go to gwrs.log, which the first test prints on failure.
        Strings argv{gwtest::ProgramPath("gwrs"), "--headless"};
        for (const std::string& part : gw::net::UpdaterArguments(0, main_pid, main_line, "gw26", next))
            argv.push_back(part);
        gwtest::ChildStreams streams;
        streams.output.file = (folder_.path() / "gwrs.log").string();
        streams.error_to_output = true;
        return gwtest::SpawnChild(argv, streams);
    }

    gwtest::TempFolder folder_;
    // Members are initialised in declaration order, so record_ and hold_ depend on folder_ being
    // declared above them.
    std::filesystem::path record_ = folder_.path() / "record";
    std::filesystem::path hold_ = folder_.path() / "hold";
    std::string recorder_ = gwtest::ProgramPath("gw_args_recorder");
};

TEST_F(RestartTest, WaitsForTheMainProgramThenStartsItWithItsArgumentsIntact) {
    // The arguments carry a comma, quotes, an empty string and a trailing "/auto", all of which
    // must survive the restart byte for byte.
    const Strings arguments = {"--folder", (folder_.path() / "my folder, \"quoted\"").string(), "a,b",
                               "say \"hi\", then go", "", "/auto"};
    Strings line{recorder_};
    line.insert(line.end(), arguments.begin(), arguments.end());
    // While the hold file exists, the recorder keeps running after it writes its first record,
    // which gives gwrs a live process to wait for.
    folder_.Write("hold", "");
    const pid_t main_pid = gwtest::SpawnChild(line, {});
    ASSERT_GT(main_pid, 0);
    // The first record proves the recorder is running before gwrs is given its process id.
    ASSERT_TRUE(WaitUntil([&] { return Records(record_).size() == 1; }));

    // Automatic work was on at the restart request: "/auto" comes from the fifth part.
    const pid_t gwrs = StartGwrs(main_pid, line, "/auto");
    ASSERT_GT(gwrs, 0);
    // After 300 ms, gwrs must still be running and must not yet have started a second recorder.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(waitpid(gwrs, nullptr, WNOHANG), 0) << "gwrs must wait while the main program runs";
    EXPECT_EQ(Records(record_).size(), 1u);

    // Removing the hold file lets the recorder exit within one 20 ms poll, and only then may gwrs
    // start it again.
    std::filesystem::remove(hold_);
    EXPECT_EQ(Reap(main_pid), 0);
    EXPECT_EQ(Reap(gwrs), 0) << gwtest::ReadFile(folder_.path() / "gwrs.log");
    ASSERT_TRUE(WaitUntil([&] { return Records(record_).size() == 2; }));
    // The second record equals the original arguments. Its trailing "/auto" is kept because next
    // was "/auto".
    EXPECT_EQ(Records(record_)[1], arguments);
}

TEST_F(RestartTest, RestartWithoutAutoDropsIt) {
    const Strings line{recorder_, "--folder", "/srv/gw", "/auto"};
    // Process id 0 gives gwrs nothing to wait for. With an empty next, the trailing "/auto" must
    // be dropped from the restarted line.
    const pid_t gwrs = StartGwrs(0, line, "");
    ASSERT_GT(gwrs, 0);
    EXPECT_EQ(Reap(gwrs), 0);
    ASSERT_TRUE(WaitUntil([&] { return Records(record_).size() == 1; }));
    EXPECT_EQ(Records(record_)[0], (Strings{"--folder", "/srv/gw"}));
}

// A process id given to another program is never waited for (nor would it be terminated).
TEST_F(RestartTest, AnIdOfAnotherProgramIsNotWaitedFor) {
    const pid_t other = gwtest::SpawnChild({"sleep", "60"}, {}, true);
    ASSERT_GT(other, 0);
    // gwrs is given the id of a sleep process while the main program is the recorder. It must
    // start the recorder without waiting for sleep to end, and must leave sleep running.
    const pid_t gwrs = StartGwrs(other, {recorder_, "x y"}, "");
    ASSERT_GT(gwrs, 0);
    EXPECT_EQ(Reap(gwrs), 0);
    EXPECT_TRUE(WaitUntil([&] { return Records(record_).size() == 1; }));
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "the other program still runs";
    // Cleans up the sleep process, which would otherwise outlive the test by up to a minute.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

TEST_F(RestartTest, AMissingMainProgramFails) {
    const pid_t gwrs = StartGwrs(0, {(folder_.path() / "missing").string()}, "");
    ASSERT_GT(gwrs, 0);
    // A main program file that does not exist must make gwrs exit with code 2.
    EXPECT_EQ(Reap(gwrs), 2);
}

}  // namespace
