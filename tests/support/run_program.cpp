/*
 * Runs a program with pipes on all three standard streams and collects its stdout and stderr. The
 * input is fed in through a single poll loop, so a child that fills one pipe while the test writes
 * another cannot deadlock. The loop ends when both output pipes reach end of file. The child is
 * then reaped and its wait status is turned into an exit code.
 */
#include "support/run_program.h"

#include "support/spawn.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <stdexcept>

namespace gwtest {
namespace {

// Reads at most one chunk per call. End of file, or any read error other than an interrupted call,
// marks the stream closed so the poll loop stops watching it.
void Drain(int fd, std::string& into, bool& open) {
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) open = false;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that ignores its input must not end the test
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    ChildStreams streams;
    streams.input.fd = in[0];
    streams.output.fd = out[1];
    streams.error.fd = err[1];
    // After the child's dup2 steps, both ends of every pipe are closed in the child. It keeps only
    // descriptors 0, 1 and 2, and it does not hold open a write end that would stop its own output
    // from ever reaching end of file.
    streams.close_in_child = {in[1], out[0], err[0], in[0], out[1], err[1]};
    const std::string path = ProgramPath(program);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = SpawnChild(argv, streams);
    // The parent drops the child's ends so that its reads see end of file once the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) throw std::runtime_error("cannot start " + path);

    ProgramResult result;
    std::size_t written = 0;
    bool out_open = true, err_open = true;
    int in_fd = in[1];
    // With no input, standard input is closed at once, so a child that reads it sees end of file
    // instead of waiting.
    if (input.empty()) { close(in_fd); in_fd = -1; }
    while (out_open || err_open) {
        // poll skips entries with a negative descriptor, so streams that are already finished
        // simply drop out.
        pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        poll(fds, 3, 10000);
        if (fds[0].revents) Drain(out[0], result.out, out_open);
        if (fds[1].revents) Drain(err[0], result.err, err_open);
        if (in_fd >= 0 && fds[2].revents) {
            const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Closing once everything is written signals end of input. A write error gives up on
            // the input, and SIGPIPE is ignored, so the test keeps running.
            if (n < 0 || written == input.size()) { close(in_fd); in_fd = -1; }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = ExitCodeOf(status);
    return result;
}

}  // namespace gwtest
