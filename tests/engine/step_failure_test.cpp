// A step's catch-all: out of memory fails the step and the run, anything else is a warning.
#include "engine/step_failure.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "support/recording_host.h"

namespace gw::engine {
namespace {

TEST(ReportStepException, OutOfMemoryIsAFailureOfTheRun) {
    struct Case {
        std::exception_ptr error;
        std::string line;
        bool out_of_memory;
    };
    const Case cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), "错误：内存不足（std::bad_alloc），本步骤失败", true},
        {std::make_exception_ptr(std::runtime_error("disk I/O error")), "警告：disk I/O error", false},
    };
    for (const Case& c : cases) {
        gwtest::RecordingHost host;
        EngineState state;
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            ReportStepException(host, state, error);
        }
        ASSERT_EQ(host.lines.size(), 1u);
        EXPECT_EQ(host.lines[0].text, c.line);
        EXPECT_EQ(host.lines[0].colour, Colour::red);
        EXPECT_EQ(state.OutOfMemory, c.out_of_memory);
        EXPECT_EQ(state.StopFlag.load(), c.out_of_memory);
    }
}

}  // namespace
}  // namespace gw::engine
