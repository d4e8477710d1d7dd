// The synonym worker and the engine's wait for it: the same results as the rewriting routines
// run in place, and a request cut short by the time-out or a stop keeps what was done.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/synonym_request.h"
#include "engine/synonym_worker.h"
#include "rules/synonyms.h"
#include "support/recording_host.h"
#include "support/time_bound.h"

namespace {

using gw::engine::Colour;
using gw::engine::EngineState;
using gw::engine::Pane;
using gw::engine::RunSynonymRequest;
using gw::engine::SynonymWorker;

// A host whose pump plays the part of the one-second tick or of the stop button.
class TickingHost : public gwtest::RecordingHost {
public:
    std::function<void()> on_pump;
    void Pump() override {
        RecordingHost::Pump();
        if (on_pump) on_pump();
    }
};

struct RewriteCase {
    const char* text;
    const char* synlist;
    int level;
};

std::string Paragraphs(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "<p>段落" + std::to_string(i) + "</p>";
    return text;
}

TEST(SynonymWorker, GivesWhatTheRoutinesGiveInPlace) {
    const std::string many = Paragraphs(25);
    const std::string two_values = many + "#-0-##-0-#" + many;
    const RewriteCase cases[] = {
        {"我的电脑坏了，电脑", "电脑=计算机", 0},
        {"电脑电脑电脑", "电脑=计算机=微机", 0},
        {"去掉广告吧", "广告=\r\n=abc\r\nnoequals", 0},
        {"Apple apple APPLE", "apple=pear", 0},
        {many.c_str(), "段落=节", 1},
        {many.c_str(), "无此词=x", 3},  // shuffling, with a table that matches nothing
        {"short<p>x", "无此词=x", 5},
        {two_values.c_str(), "\t段落\v=\f段", 2},
    };
    constexpr std::uint32_t kSeed = 4242;
    SynonymWorker worker(kSeed);
    gw::rules::RandomEngine mirror(kSeed);
    gwtest::RecordingHost host;
    EngineState state;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string expected = gw::rules::RewriteText(c.text, c.synlist, c.level, mirror);
        EXPECT_EQ(RunSynonymRequest(host, state, 120, worker, c.text, c.synlist, c.level), expected);
        EXPECT_FALSE(state.NetBusy);
        EXPECT_EQ(state.IdleSeconds, 0);
    }
    EXPECT_TRUE(host.lines.empty());
}

TEST(SynonymWorker, SkipsBlankTextsAndEmptyWork) {
    const RewriteCase cases[] = {
        {"", "a=b", 3},
        {" \r\n\xE3\x80\x80", "a=b", 3},
        {"aaa", "", 0},
        // No table, no request: the paragraphs keep their order whatever the shuffle strength.
        {"<p>一</p><p>二</p><p>三</p><p>四</p><p>五</p><p>六</p>", "", 10},
        {"<p>一</p><p>二</p><p>三</p><p>四</p><p>五</p><p>六</p>", " \r\n", 10},
    };
    SynonymWorker worker(1);
    TickingHost host;
    EngineState state;
    state.IdleSeconds = 7;
    for (const RewriteCase& c : cases) {
        EXPECT_EQ(RunSynonymRequest(host, state, 120, worker, c.text, c.synlist, c.level), c.text);
    }
    EXPECT_EQ(host.pumps, 0);
    EXPECT_EQ(state.IdleSeconds, 7);
}

// A request that takes far longer than the wait allows: every entry flips the whole piece, so
// an aborted request leaves a piece of one letter only.
struct SlowRequest {
    std::string text = std::string(5000, 'a');
    std::string synlist;
    SlowRequest() {
        synlist.reserve(8 * 500000);
        for (int i = 0; i < 500000; ++i) synlist += "a=b\r\nb=a\r\n";
    }
    static bool KeptWholePieces(const std::string& result) {
        return result.size() == 5000 &&
               (result == std::string(5000, 'a') || result == std::string(5000, 'b'));
    }
};

struct CutCase {
    const char* name;
    bool by_stop;
    const char* line;
    Colour colour;
};

class SynonymRequestCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(SynonymRequestCut, AbortsAndKeepsTheWorkDone) {
    const CutCase& c = GetParam();
    const SlowRequest slow;
    SynonymWorker worker(7);
    TickingHost host;
    EngineState state;
    bool busy_while_waiting = false;
    host.on_pump = [&] {
        busy_while_waiting = busy_while_waiting || state.NetBusy;
        if (c.by_stop) {
            state.StopFlag = true;
        } else {
            ++state.IdleSeconds;
        }
    };
    const std::string result = RunSynonymRequest(host, state, 5, worker, slow.text, slow.synlist, 0);
    EXPECT_TRUE(SlowRequest::KeptWholePieces(result));
    EXPECT_TRUE(busy_while_waiting);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], (gwtest::RecordingHost::Line{Pane::Info, c.line, c.colour}));
    EXPECT_FALSE(state.NetBusy);
    EXPECT_FALSE(state.NetTimedOut);
    EXPECT_EQ(state.IdleSeconds, 0);

    // The worker serves the next request as usual, the record emptied in between.
    state.StopFlag = false;
    host.on_pump = nullptr;
    EXPECT_EQ(RunSynonymRequest(host, state, 5, worker, "电脑", "电脑=计算机", 0), "计算机");
}

INSTANTIATE_TEST_SUITE_P(, SynonymRequestCut,
                         ::testing::Values(CutCase{"timeout", false, "状态：伪原创超时", Colour::blue},
                                           CutCase{"stop", true, "状态：运行中止", Colour::red}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(SynonymWorker, EndsPromptlyWhileARequestRuns) {
    const SlowRequest slow;
    auto worker = std::make_unique<SynonymWorker>(3);
    worker->Start({slow.text, slow.synlist, 0});
    ASSERT_FALSE(worker->done());  // the request is running, not yet taken or already over
    // The whole request takes many seconds; a cut one ends within the next entry or two. The
    // bound is generous for a loaded machine and still far below the whole request.
    const auto before = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, gwtest::Generous(std::chrono::seconds(5)));
}

}  // namespace
