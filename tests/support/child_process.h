#pragma once
// One of our programs running beside the test, its output collected, ended by its own id.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace gwtest {

class ChildProcess {
public:
    // Starts GW_BIN_DIR/<program>; standard output and standard error are collected together.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    // Kills a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once the output holds the text; false when the child ended or the time ran out first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds at_most = std::chrono::seconds(20));
    // Waits for the end (SIGKILL after the time) and returns the exit code (128 + signal).
    int Wait(std::chrono::milliseconds at_most = std::chrono::seconds(20));
    // Sends the signal to a child that is still running.
    void Signal(int signal);
    // SIGTERM, then Wait.
    int Stop();
    const std::string& output() const { return output_; }

private:
    void Read(int timeout_ms);

    pid_t pid_ = -1;
    int out_ = -1;
    int exit_code_ = -1;
    std::string output_;
};

}  // namespace gwtest
