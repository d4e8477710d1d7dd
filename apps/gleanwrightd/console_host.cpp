#include "console_host.h"

#include <iostream>
#include <string_view>

#include "engine/work_log.h"

namespace gleanwrightd {
namespace {

using gw::engine::Colour;
using gw::engine::Pane;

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

// Every line of the text (CR LF, LF or CR end one) on its own line, behind the tag.
void PrintLines(std::ostream& out, std::string_view tag, std::string_view text, const char* colour) {
    const bool coloured = *colour != '\0';
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", from);
        const std::string_view line = text.substr(from, end == std::string_view::npos ? end : end - from);
        out << '[' << tag << "] ";
        if (coloured) out << colour;
        out << line;
        if (coloured) out << "\033[0m";
        out << '\n';
        if (end == std::string_view::npos) break;
        from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (from >= text.size()) break;
    }
    out.flush();
}

}  // namespace

ConsoleHost::ConsoleHost(gw::engine::EngineState& state, const volatile std::sig_atomic_t& stop_signal, bool colour)
    : state_(state), stop_signal_(stop_signal), colour_(colour) {}

void ConsoleHost::WriteLog(Pane pane, const std::string& text, Colour colour) {
    PrintLines(std::cout, Tag(pane), gw::engine::HideAddressPasswords(text), colour_ ? Ansi(colour) : "");
}

void ConsoleHost::Pump() {
    if (stop_signal_ && !stop_seen_) {
        stop_seen_ = true;
        if (on_stop) on_stop();
        state_.StopFlag = true;
    }
    if (second_depth_ >= 2 || !on_second) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_tick_ < std::chrono::seconds(1)) return;
    last_tick_ = now;
    ++second_depth_;
    on_second();
    --second_depth_;
}

void ConsoleHost::ShowMessage(const std::string& text) {
    PrintLines(std::cerr, "message", gw::engine::HideAddressPasswords(text), "");
}

void ConsoleHost::SetStatusText(const std::string& text) { PrintLines(std::cout, "status", text, ""); }

}  // namespace gleanwrightd
