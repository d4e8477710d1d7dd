#pragma once
// Other programs the tests need as peers (proxies, the openssl tool): started without a shell,
// waited for with bounds, and ended by their own process id.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gwtest {

// Runs a program found on PATH to its end (at most 60 s); its output goes to log_file
// (or /dev/null). Returns its exit code, or -1 when it could not run or was cut.
int RunCommand(const std::vector<std::string>& argv, const std::string& log_file = "/dev/null");

// A free TCP port on 127.0.0.1 at the time of asking. Only for an address nobody listens on: a
// peer started on it may lose it to another test first (see StartPeerOnFreePort).
int FreeLoopbackPort();

// Where a peer started on port 0 writes the port it bound.
struct PortFile {
    std::string path;
};

// A long-running peer listening on 127.0.0.1:port.
class PeerProcess {
public:
    // Starts the program and waits (at most 10 s) until the port accepts connections.
    PeerProcess(const std::vector<std::string>& argv, int port, const std::string& log_file = "/dev/null");
    // Starts a peer that binds a port of its own choice and writes it to the port file.
    PeerProcess(const std::vector<std::string>& argv, const PortFile& port_file, const std::string& log_file = "/dev/null");
    // SIGTERM, then SIGKILL after a bounded wait.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool running() const { return ready_; }
    // Why it is not running.
    const std::string& error() const { return error_; }
    int port() const { return port_; }

private:
    bool Spawned(const std::vector<std::string>& argv, const std::string& log_file);
    void WaitUntilListening(const std::string& name, const std::string& log_file, const PortFile* port_file);

    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::string error_;
};

// A peer that takes its port on the command line (microsocks, tinyproxy): started on a free port,
// and on a fresh one when another test took that port first. argv_for gives the arguments for a
// port; the peer's files (a configuration naming the port) are written there too.
std::unique_ptr<PeerProcess> StartPeerOnFreePort(const std::function<std::vector<std::string>(int port)>& argv_for,
                                                 const std::string& log_file = "/dev/null");

}  // namespace gwtest
