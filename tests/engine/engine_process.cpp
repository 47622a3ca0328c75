/*
 * Starts the engine as a child process, feeds its standard input and collects its output. All
 * output passes through drain, which appends it to buffer_ for read_line and to transcript_; send,
 * fill and wait_exit call it, so output is taken even while writing or waiting for the exit.
 * out_ended_ and status_ stay set once the end of output or the exit has been seen. The destructor
 * kills and reaps a child that wait_exit has not reaped.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace engine_test {

namespace {

// Clamped because poll takes a negative timeout as no timeout at all, and the count must fit an
// int. Fractions are cut off: 2.9 ms left gives 2.
int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
}

[[noreturn]] void fail_system(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

std::vector<std::string> engine_command() {
    std::vector<std::string> words;
    if (const char* text = std::getenv("QUELLARK_ENGINE"); text && *text) {
        std::istringstream in{std::string(text)};
        std::string word;
        while (std::getline(in, word, ' '))
            if (!word.empty()) words.push_back(word);
    }
    if (words.empty()) words.push_back(QUELLARK_ENGINE_PATH);
    return words;
}

bool engine_command_overridden() {
    const char* text = std::getenv("QUELLARK_ENGINE");
    return text && *text;
}

EngineProcess::EngineProcess(const std::optional<std::string>& stdin_file) {
    // A write to an engine that has exited must fail with EPIPE, not kill the test.
    ::signal(SIGPIPE, SIG_IGN);

    int in_pipe[2] = {-1, -1}, out_pipe[2];
    // O_CLOEXEC closes the original pipe ends in the started program; the copies made by dup2 do
    // not carry the flag. A child holding the write end of its own input would see no end of input
    // after close_input.
    if (!stdin_file && ::pipe2(in_pipe, O_CLOEXEC) != 0) fail_system("pipe2");
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) fail_system("pipe2");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_file)
        posix_spawn_file_actions_addopen(&actions, 0, stdin_file->c_str(), O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);

    const std::vector<std::string> command = engine_command();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends have to go: while we held the write end of out_pipe, reading
    // would not report the end of output, and with a reader left on in_pipe a write would not fail
    // with EPIPE.
    if (!stdin_file) ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (spawned != 0) {
        // posix_spawnp returns the error number instead of setting errno, which fail_system reads.
        errno = spawned;
        fail_system(("cannot start " + command[0]).c_str());
    }
    out_fd_ = out_pipe[0];
    if (!stdin_file) {
        // Non-blocking, so that a write to a full pipe returns EAGAIN and send can turn to the
        // output.
        in_fd_ = in_pipe[1];
        ::fcntl(in_fd_, F_SETFL, ::fcntl(in_fd_, F_GETFL) | O_NONBLOCK);
    }
}

EngineProcess::~EngineProcess() {
    if (in_fd_ >= 0) ::close(in_fd_);
    // Once status_ is set the child has been reaped and its pid may belong to another process, so
    // no signal is sent then.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
}

bool EngineProcess::send(const std::string& bytes, milliseconds timeout) {
    if (in_fd_ < 0) return false;
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(in_fd_, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd fds[2] = {{in_fd_, POLLOUT, 0}, {out_fd_, POLLIN, 0}};
        // After the end of output, out_fd_ would report a hang-up at once and turn this wait into
        // a busy loop, so it is left out.
        const int ready = ::poll(fds, out_ended_ ? 1 : 2, remaining_ms(deadline));
        if (ready == 0 && Clock::now() >= deadline) return false;
        if (!out_ended_ && fds[1].revents) drain();
    }
    return true;
}

void EngineProcess::drain() {
    pollfd request{out_fd_, POLLIN, 0};
    // out_fd_ is a blocking descriptor; the poll with timeout 0 makes sure that read has bytes or
    // the end of output to return.
    while (!out_ended_ && ::poll(&request, 1, 0) > 0) {
        char chunk[65536];
        const ssize_t got = ::read(out_fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            out_ended_ = true;
            break;
        }
        // In the test's log, to show how much of FIRST_REPLY a start-up used.
        if (transcript_.empty())
            std::fprintf(stderr, "engine's first output %lld ms after its start\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<milliseconds>(Clock::now() - started_).count()));
        buffer_.append(chunk, static_cast<std::size_t>(got));
        transcript_.append(chunk, static_cast<std::size_t>(got));
    }
}

bool EngineProcess::fill(Clock::time_point deadline) {
    if (out_ended_) return false;
    pollfd request{out_fd_, POLLIN, 0};
    while (true) {
        const int ready = ::poll(&request, 1, remaining_ms(deadline));
        if (ready > 0) break;
        if (ready < 0 && errno == EINTR) continue;
        return false;  // deadline
    }
    const std::size_t before = buffer_.size();
    drain();
    // At the end of output poll also reports ready but drain adds nothing, so the caller gets
    // false.
    return buffer_.size() > before;
}

std::optional<std::string> EngineProcess::read_line(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t searched = 0;
    while (true) {
        const std::size_t newline = buffer_.find('\n', searched);
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        // The part already scanned has no newline, so the next search starts at the new bytes. On
        // failure an unfinished line stays in buffer_ for a later call.
        searched = buffer_.size();
        if (!fill(deadline)) return std::nullopt;
    }
}

bool EngineProcess::output_waiting(milliseconds timeout) {
    if (!buffer_.empty()) return true;
    fill(Clock::now() + timeout);
    return !buffer_.empty();
}

void EngineProcess::close_input() {
    if (in_fd_ >= 0) ::close(in_fd_);
    in_fd_ = -1;
}

std::optional<int> EngineProcess::wait_exit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!status_) {
        int raw = 0;
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            // Kept because a reaped child cannot be waited for again. Death by signal 9 gives 128
            // + 9 = 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (Clock::now() >= deadline) break;
        // Keep taking output, so an engine still writing its last lines is not blocked on us.
        drain();
        std::this_thread::sleep_for(milliseconds(2));
    }
    // Bytes left in the pipe outlive the engine; this takes them for later read_line calls.
    drain();
    return status_;
}

std::optional<double> EngineProcess::cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // Fields 14 and 15 (user and system time in clock ticks) follow the parenthesised name.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // The name may itself contain ')', hence the search from the back. Skipping ") " makes field 3
    // the first one read, so the count starts at 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stoll(field);
        if (index == 15) system = std::stoll(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace engine_test
