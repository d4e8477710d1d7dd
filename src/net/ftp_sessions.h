#pragma once
// FtpSessions: what FTP transfers remember of one another while their owner (the engine, a test,
// a tool) lives: the data-connection mode each server last worked with, and the partial
// downloads that may be resumed. Nothing of it is process-wide: two engines, or two tests, never
// see each other's servers.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace gw::net {

class FtpSessions {
public:
    // Passive unless a server was set or flipped to active.
    bool Passive(const std::string& server) const;
    void SetPassive(const std::string& server, bool passive);
    // The other mode for the next try on this server; returns the new mode.
    bool FlipPassive(const std::string& server);

    // The address a temporary file holds a partial download of, if it does.
    std::optional<std::string> PartialAddress(const std::string& temp) const;
    void RememberPartial(const std::string& temp, const std::string& address);
    void ForgetPartial(const std::string& temp);

    // Forgets every partial download (at shutdown, when their files go away).
    void ForgetPartials();

private:
    mutable std::mutex mutex_;
    std::map<std::string, bool> passive_;           // "host:port" -> passive
    std::map<std::string, std::string> partials_;  // temporary file -> address
};

// The key a server is remembered by.
std::string FtpServerKey(const std::string& host, const std::string& port);

}  // namespace gw::net
