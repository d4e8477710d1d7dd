#pragma once
// Other programs the tests need as peers (proxies, the openssl tool): started without a shell,
// waited for with bounds, and ended by their own process id.
#include <sys/types.h>

#include <string>
#include <vector>

namespace gwtest {

// Runs a program found on PATH to its end (at most 60 s); its output goes to log_file
// (or /dev/null). Returns its exit code, or -1 when it could not run or was cut.
int RunCommand(const std::vector<std::string>& argv, const std::string& log_file = "/dev/null");

// A free TCP port on 127.0.0.1 at the time of asking.
int FreeLoopbackPort();

// A long-running peer listening on 127.0.0.1:port.
class PeerProcess {
public:
    // Starts the program and waits (at most 10 s) until the port accepts connections.
    PeerProcess(const std::vector<std::string>& argv, int port, const std::string& log_file = "/dev/null");
    // SIGTERM, then SIGKILL after a bounded wait.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool running() const { return ready_; }
    // Why it is not running.
    const std::string& error() const { return error_; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::string error_;
};

}  // namespace gwtest
