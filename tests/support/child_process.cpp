/*
 * Runs one of our programs as a child whose standard output and error share one pipe, and gathers
 * that output into output_. Read is the only method that grows output_ or closes the pipe, and
 * both WaitForOutput and Wait loop over it. Wait reaps the child and sets pid_ to -1, after which
 * Signal, Stop and the destructor leave the process alone.
 */
#include "support/child_process.h"

#include "support/spawn.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace gwtest {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    ChildStreams streams;
    streams.output.fd = pipe_fds[1];
    streams.error_to_output = true;
    streams.close_in_child = {pipe_fds[0], pipe_fds[1]};
    std::vector<std::string> argv{ProgramPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = SpawnChild(argv, streams);
    // The parent drops its write end at once, so the read end reaches end of file once the child
    // no longer holds it.
    close(pipe_fds[1]);
    out_ = pipe_fds[0];
    // A constructor that throws runs no destructor, so the read end is closed here.
    if (pid_ < 0) {
        close(out_);
        out_ = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
}

void ChildProcess::Read(int timeout_ms) {
    if (out_ < 0) return;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        // End of file, or any read error other than an interrupted call, closes the pipe; out_ < 0
        // then tells the waiting loops that no more output will come.
        close(out_);
        out_ = -1;
    }
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds at_most) {
    const auto end = Clock::now() + at_most;
    while (output_.find(text) == std::string::npos) {
        if (out_ < 0 || Clock::now() >= end) return false;
        Read(50);
    }
    return true;
}

int ChildProcess::Wait(std::chrono::milliseconds at_most) {
    if (pid_ < 0) return exit_code_;
    const auto end = Clock::now() + at_most;
    int status = 0;
    for (;;) {
        Read(20);
        // Reading on every turn keeps the pipe drained, so a child that writes more than the pipe
        // holds can still finish.
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;
        if (Clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
    }
    pid_ = -1;
    // Output can still sit in the pipe after the child has ended, so reading goes on for up to two
    // seconds until end of file.
    const auto drained = Clock::now() + std::chrono::seconds(2);
    while (out_ >= 0 && Clock::now() < drained) Read(100);
    exit_code_ = ExitCodeOf(status);
    return exit_code_;
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::Stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return Wait();
}

}  // namespace gwtest
