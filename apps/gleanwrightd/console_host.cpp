#include "console_host.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string_view>
#include <utility>

#include "engine/work_log.h"

namespace gleanwrightd {
namespace {

using gw::engine::Colour;
using gw::engine::Pane;

// Pump runs at every match of a cleaning rule, thousands of times a page: the coarse clock costs a
// few nanoseconds where the precise one costs tens, and its resolution of a few milliseconds is
// nothing to a one-second tick. It counts from the same start as steady_clock.
std::chrono::steady_clock::time_point CoarseNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

const char* Tag(Pane pane) {
    switch (pane) {
        case Pane::Info: return "info";
        case Pane::codeview: return "codeview";
        case Pane::codeview_fx: return "codeview_fx";
        case Pane::codeview_post: return "codeview_post";
        case Pane::codeview_result: return "codeview_result";
    }
    return "info";
}

const char* Ansi(Colour colour) {
    switch (colour) {
        case Colour::black: return "";
        case Colour::red: return "\033[31m";
        case Colour::blue: return "\033[34m";
        case Colour::green: return "\033[32m";
        case Colour::grey: return "\033[90m";
        case Colour::purple: return "\033[35m";
        case Colour::teal: return "\033[36m";
    }
    return "";
}

// Every line of the text (CR LF, LF or CR end one) on its own line: the time (or, for the
// journal, the level), the tag, the line. Blank lines and lines that hold only a log time are
// left out, since every line carries its time.
void PrintLines(std::ostream& out, std::string_view tag, std::string_view text, const char* colour, int level,
                bool journal) {
    const bool coloured = *colour != '\0';
    const std::string prefix =
        journal ? "<" + std::to_string(level) + ">[" + std::string(tag) + "] "
                : gw::engine::LogTime() + " [" + std::string(tag) + "] ";
    std::string lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        if (!line.empty() && !gleanwrightd::IsTimeLine(line)) {
            lines += prefix;
            if (coloured) lines += colour;
            lines += line;
            if (coloured) lines += "\033[0m";
            lines += '\n';
        }
        if (end == text.size()) break;
        from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    out << lines;
    out.flush();
}

}  // namespace

void ConsoleHost::RememberError(std::string_view text) {
    // The last line that says something: the time lines in front of a message say nothing.
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = text.find_last_of("\r\n", end - 1);
        const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
        const std::string_view line = text.substr(from, end - from);
        if (!line.empty() && !IsTimeLine(line)) {
            last_error_ = gw::engine::HideAddressPasswords(line);
            return;
        }
        if (start == std::string_view::npos) return;
        end = start;
    }
}

ConsoleHost::ConsoleHost(gw::engine::EngineState& state, const volatile std::sig_atomic_t& stop_signal,
                         ConsoleLogOptions options)
    : state_(state), stop_signal_(stop_signal), options_(std::move(options)) {}

bool ConsoleHost::ShowsPane(Pane pane) const { return pane == Pane::Info || options_.panes.count(pane) > 0; }

void ConsoleHost::WriteLog(Pane pane, const std::string& text, Colour colour) {
    if (!ShowsPane(pane)) return;
    const char* ansi = options_.colour ? Ansi(colour) : "";
    const std::string tag = options_.worker.empty() ? std::string(Tag(pane)) : options_.worker + " " + Tag(pane);
    const int level = JournalLevel(pane, colour);
    if (pane == Pane::Info) {
        if (colour == Colour::red) RememberError(text);
        PrintLines(std::cout, tag, gw::engine::HideAddressPasswords(text), ansi, level, options_.journal);
    } else {
        PrintLines(std::cout, tag, gw::engine::HideAddressPasswords(CutPaneText(text, options_.pane_text_max)),
                   ansi, level, options_.journal);
    }
}

void ConsoleHost::Pump() {
    if (stop_signal_ && !stop_seen_) {
        stop_seen_ = true;
        if (on_stop) on_stop();
        state_.StopFlag = true;
    }
    if (second_depth_ >= 2 || !on_second) return;
    const auto now = CoarseNow();
    if (now - last_tick_ < std::chrono::seconds(1)) return;
    last_tick_ = now;
    ++second_depth_;
    on_second();
    --second_depth_;
}

long ConsoleHost::MillisecondsToNextTick() const {
    const auto left = last_tick_ + std::chrono::seconds(1) - CoarseNow();
    return std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
}

void ConsoleHost::ShowMessage(const std::string& text) {
    PrintLines(std::cerr, "message", gw::engine::HideAddressPasswords(text), "", 3, options_.journal);
}

void ConsoleHost::SetStatusText(const std::string& text) {
    if (!show_status_) return;
    PrintLines(std::cout, "status", text, "", 6, options_.journal);
}

}  // namespace gleanwrightd
