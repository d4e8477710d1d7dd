#pragma once
// What the network tests share: settings, the engine's flags and a control record over them,
// an echo of the request as the server saw it, and a watchdog that ticks like the scheduler's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "net/ftp_sessions.h"
#include "net/active_requests.h"
#include "net/fetch.h"
#include "support/http_server.h"

namespace gwtest {

struct NetFlags {
    gw::store::Settings settings;
    std::atomic<bool> stop{false};
    std::atomic<bool> timed_out{false};
    std::atomic<bool> net_busy{false};
    std::atomic<int> idle{0};
    gw::net::FtpSessions ftp_sessions;
    gw::net::TransferControl control;

    NetFlags() {
        settings.readtimeout = 30;
        control.stop = &stop;
        control.timed_out = &timed_out;
        control.net_busy = &net_busy;
        control.idle_seconds = &idle;
        control.ftp_sessions = &ftp_sessions;
    }
    gw::net::NetContext net() { return {settings, control}; }
};

// The request line, the headers (names in lower case, one a line) and the body.
inline void Echo(const httplib::Request& req, httplib::Response& res) {
    std::string text = req.method + " " + req.target + "\npath: " + req.path + "\n";
    for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        text += lower + ": " + value + "\n";
    }
    text += "body: " + req.body + "\n";
    res.set_content(text, "text/plain");
}

inline bool HasLine(const std::string& echo, const std::string& line) {
    return ("\n" + echo).find("\n" + line + "\n") != std::string::npos;
}

// Counts seconds of silence as the one-second tick does, and aborts every request when they
// exceed the limit, as the stall watchdog does.
class TestWatchdog {
public:
    TestWatchdog(NetFlags& flags, int limit) : flags_(flags), limit_(limit) {}
    void Tick() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        if (++flags_.idle > limit_) {
            flags_.timed_out = true;
            fired_ = true;
            gw::net::AbortAllRequests();
            flags_.idle = 0;
        }
    }
    bool fired() const { return fired_; }

private:
    NetFlags& flags_;
    int limit_;
    bool fired_ = false;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace gwtest
