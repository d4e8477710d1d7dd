/*
 * Records each call from the engine in public members so that tests can compare them: log lines
 * with their pane and colour, messages, and a count of pump calls.
 */
#pragma once
// An EngineHost that keeps what the engine showed, for tests to read.
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_host.h"

namespace gwtest {

class RecordingHost : public gw::engine::EngineHost {
public:
    struct Line {
        gw::engine::Pane pane;
        std::string text;
        gw::engine::Colour colour;
        bool operator==(const Line&) const = default;
        // Lets gtest print a Line readably when an equality check on lines fails; the enums are
        // shown as their numbers.
        friend std::ostream& operator<<(std::ostream& out, const Line& line) {
            return out << "{pane " << static_cast<int>(line.pane) << ", colour " << static_cast<int>(line.colour)
                       << ", \"" << line.text << "\"}";
        }
    };

    void WriteLog(gw::engine::Pane pane, const std::string& text, gw::engine::Colour colour) override {
        lines.push_back({pane, text, colour});
    }
    // Only counts the calls, so that a test can check the engine yielded while it worked.
    void Pump() override { ++pumps; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::vector<Line> lines;
    std::vector<std::string> messages;
    int pumps = 0;
};

}  // namespace gwtest
