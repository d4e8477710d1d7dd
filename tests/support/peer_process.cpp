/*
 * Starts external programs with their output and errors logged to a file, and stops them with
 * SIGTERM and then SIGKILL. RunCommand runs one program to its end. A PeerProcess starts a
 * long-running peer and then polls in WaitUntilListening until a TCP connection to its port
 * succeeds. The port either comes from the caller or is read from a port file, and ready_ and
 * error_ record the outcome. StartPeerOnFreePort retries on fresh ports, because a port that was
 * found free can be taken before the peer binds it.
 */
#include "support/peer_process.h"

#include "support/spawn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace gwtest {
namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv, const std::string& log_file) {
    ChildStreams streams;
    streams.output.file = log_file;
    streams.error_to_output = true;
    return SpawnChild(argv, streams, /*search_path=*/true);
}

// The exit status once the child ended within the time, or nothing.
bool WaitFor(pid_t pid, std::chrono::milliseconds at_most, int& status) {
    const auto end = Clock::now() + at_most;
    while (Clock::now() < end) {
        // WNOHANG polls without blocking. A child that has ended is reaped here, so callers must
        // not wait for it again.
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Stop(pid_t pid) {
    int status = 0;
    kill(pid, SIGTERM);
    // The peer gets three seconds to end on SIGTERM. After that comes SIGKILL, and the blocking
    // waitpid reaps it.
    if (WaitFor(pid, std::chrono::seconds(3), status)) return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// A completed connect to the loopback port counts as listening, and the socket is closed at once.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv, const std::string& log_file) {
    const pid_t pid = Spawn(argv, log_file);
    if (pid < 0) return -1;
    int status = 0;
    // A command still running after 60 seconds is stopped. That case, a failed start and an end by
    // a signal all return -1.
    if (!WaitFor(pid, std::chrono::seconds(60), status)) {
        Stop(pid);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding port 0 makes the kernel choose a free port, which getsockname reads back; 0 means none
// was found. The socket is closed, so the port is not held for the caller.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

PeerProcess::PeerProcess(const std::vector<std::string>& argv, int port, const std::string& log_file) : port_(port) {
    if (Spawned(argv, log_file)) WaitUntilListening(argv[0], log_file, nullptr);
}

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const PortFile& port_file, const std::string& log_file) {
    if (Spawned(argv, log_file)) WaitUntilListening(argv[0], log_file, &port_file);
}

bool PeerProcess::Spawned(const std::vector<std::string>& argv, const std::string& log_file) {
    pid_ = Spawn(argv, log_file);
    if (pid_ < 0) error_ = argv[0] + " cannot be started (is it installed? scripts/install-deps.sh installs it)";
    return pid_ > 0;
}

void PeerProcess::WaitUntilListening(const std::string& name, const std::string& log_file, const PortFile* port_file) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    // The ended peer is reaped here, so the destructor will not signal it.
    const auto ended = [&] {
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        error_ = name + " ended at once (see " + log_file + ")";
        return true;
    };
    while (Clock::now() < end) {
        if (ended()) return;
        // The file is read again on each turn until it yields a number; while it is missing or
        // unreadable, port_ stays 0.
        if (port_ == 0 && port_file) {
            std::ifstream in(port_file->path);
            in >> port_;
            if (!in) port_ = 0;
        }
        if (port_ > 0 && Accepts(port_)) {
            // Someone else's server on a port the peer failed to bind answers too: the peer
            // must still be alive a moment later.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (ended()) return;
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The peer is left running with ready_ false, and the destructor stops it.
    error_ = name + " did not listen on port " + std::to_string(port_) + " within 10 s";
}

std::unique_ptr<PeerProcess> StartPeerOnFreePort(const std::function<std::vector<std::string>(int port)>& argv_for,
                                                 const std::string& log_file) {
    std::unique_ptr<PeerProcess> peer;
    // The last peer is returned even when it did not start, so the caller can read its error.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        peer = std::make_unique<PeerProcess>(argv_for(port), port, log_file);
        if (peer->running()) break;
    }
    return peer;
}

PeerProcess::~PeerProcess() {
    if (pid_ > 0) Stop(pid_);
}

}  // namespace gwtest
