/*
 * Keeps, for one owner, two maps behind a single mutex: the passive or active data-connection mode
 * per "host:port" key, and the address each temporary file holds a partial download of. Every
 * method locks mutex_ for its whole body, so the engine thread and worker threads can call them
 * concurrently.
 */
#include "net/ftp_sessions.h"

#include "rules/text.h"

namespace gw::net {

bool FtpSessions::Passive(const std::string& server) const {
    const std::lock_guard lock(mutex_);
    const auto it = passive_.find(server);
    // A server with no entry counts as passive.
    return it == passive_.end() || it->second;
}

void FtpSessions::SetPassive(const std::string& server, bool passive) {
    const std::lock_guard lock(mutex_);
    passive_[server] = passive;
}

bool FtpSessions::FlipPassive(const std::string& server) {
    const std::lock_guard lock(mutex_);
    const auto it = passive_.find(server);
    // An unknown server counts as passive, so its first flip gives active (false); a server that
    // is active flips to passive.
    const bool next = it != passive_.end() && !it->second;
    passive_[server] = next;
    return next;
}

std::optional<std::string> FtpSessions::PartialAddress(const std::string& temp) const {
    const std::lock_guard lock(mutex_);
    const auto it = partials_.find(temp);
    if (it == partials_.end()) return std::nullopt;
    return it->second;
}

void FtpSessions::RememberPartial(const std::string& temp, const std::string& address) {
    const std::lock_guard lock(mutex_);
    partials_[temp] = address;
}

void FtpSessions::ForgetPartial(const std::string& temp) {
    const std::lock_guard lock(mutex_);
    partials_.erase(temp);
}

void FtpSessions::ForgetPartials() {
    const std::lock_guard lock(mutex_);
    partials_.clear();
}

std::string FtpServerKey(const std::string& host, const std::string& port) {
    // Only the host is lower-cased, so "Srv" and "srv" share one entry; the port is kept as the
    // given text.
    return rules::AsciiLower(host) + ":" + port;
}

}  // namespace gw::net
