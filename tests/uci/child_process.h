// Runs a piece of the command interface in a child process with prepared standard input and
// returns what it wrote to standard output. The input reader keeps its state (a closed input
// stays closed) for the whole process, so each run needs a process of its own.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace quellark::child {

struct Result {
    std::string out;
    bool finished = false;  // exited normally, within the deadline
};

// `input` is what standard input holds; with `close_input` the writing end is closed at once,
// otherwise it stays open (no end of input) until the child has finished.
inline Result run(const std::string& input, bool close_input, const std::function<void()>& body,
                  int deadline_ms = 20000) {
    Result result;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return result;
    // Small inputs only: they must fit the pipe before anyone reads.
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return result;
    if (close_input) close(in[1]);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[0]);
        close(out[1]);
        if (!close_input) close(in[1]);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    bool timed_out = false;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd request{out[0], POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    if (!close_input) close(in[1]);
    result.finished = !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

}  // namespace quellark::child
