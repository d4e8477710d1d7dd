#pragma once
// What a network exchange shares with whoever runs it: the engine fills this from its state,
// tests fill it directly. Every member may be left empty; an empty flag reads as off.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace gw::net {

class FtpSessions;

struct TransferControl {
    std::atomic<bool>* stop = nullptr;         // StopFlag: a stop was requested
    std::atomic<bool>* timed_out = nullptr;    // NetTimedOut: the watchdog fired
    std::atomic<bool>* net_busy = nullptr;     // NetBusy: an exchange is running
    std::atomic<int>* idle_seconds = nullptr;  // IdleSeconds: reset by every network event

    // Keeps the front end alive while an exchange waits (stop button, watchdog, timers).
    std::function<void()> pump;
    // A stop was already set when an exchange was about to start: the step is over.
    std::function<void()> refused_by_stop;
    // The progress bar, 0-100.
    std::function<void(int)> progress;
    // The status bar text; empty clears it.
    std::function<void(const std::string&)> status;
    // A warning for the work log (certificate checks switched off for a host).
    std::function<void(const std::string&)> warn;

    // Trust anchors to use instead of the system store (a private CA); empty: the system store.
    std::string ca_file;
    // "host:port:address" entries answered without name resolution (curl's resolve list).
    std::vector<std::string> pinned_hosts;
    // When set, a redirection is followed only to an address it accepts (the update check keeps
    // to its trusted addresses this way); empty: every address the client follows anyway.
    std::function<bool(const std::string& address)> redirect_allowed;
    // What FTP transfers remember between one another (each server's data-connection mode, the
    // partial downloads), owned by whoever owns the transfers; null: nothing is remembered.
    FtpSessions* ftp_sessions = nullptr;
};

inline bool IsSet(const std::atomic<bool>* flag) { return flag && flag->load(); }
inline void Store(std::atomic<bool>* flag, bool value) {
    if (flag) flag->store(value);
}
inline void ResetIdle(const TransferControl& control) {
    if (control.idle_seconds) control.idle_seconds->store(0);
}
// A stop or the watchdog asks every running exchange to end.
inline bool AbortRequested(const TransferControl& control) {
    return IsSet(control.stop) || IsSet(control.timed_out);
}

}  // namespace gw::net
