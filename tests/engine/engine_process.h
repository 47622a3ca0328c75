// The engine as a child process behind two pipes, driven the way a chess interface drives it.
// Every read and every wait has a deadline, so a hung engine fails a test instead of hanging it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace engine_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a freshly started engine may take to say anything. Start-up is not what these tests
// judge, and it can take many seconds (Wine's first start on a machine, valgrind, a loaded
// machine); the waits that judge a behaviour begin only after the first reply.
inline constexpr milliseconds FIRST_REPLY(60000);

// The command that starts the engine: QUELLARK_ENGINE split on spaces when it is set (so the same
// tests can run the engine under valgrind or wine), else the binary built with these tests.
std::vector<std::string> engine_command();

// True when QUELLARK_ENGINE names the command, i.e. the engine may run under some wrapper.
bool engine_command_overridden();

class EngineProcess {
public:
    // Starts the engine with a pipe as standard input, or with `stdin_file` opened as standard
    // input when it is given (then send() and close_input() must not be used).
    explicit EngineProcess(const std::optional<std::string>& stdin_file = std::nullopt);
    ~EngineProcess();  // kills the engine if it is still running

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes `bytes` exactly as given. While the pipe is full, output is drained into the read
    // buffer, so an engine that answers while a long input goes in cannot deadlock the writer.
    // False when the engine stopped reading (closed pipe) or the deadline passed.
    bool send(const std::string& bytes, milliseconds timeout = milliseconds(20000));
    bool send_line(const std::string& line, milliseconds timeout = milliseconds(20000)) {
        return send(line + "\n", timeout);
    }

    // The next output line without its newline (and without a carriage return before it), or
    // nothing when the deadline passes or the output ended first.
    std::optional<std::string> read_line(milliseconds timeout = milliseconds(10000));

    // True when the engine has written a byte that no read_line has taken yet, waiting up to
    // `timeout` for one to arrive.
    bool output_waiting(milliseconds timeout);

    // True once the engine has closed its standard output (it has usually exited then).
    bool output_ended() const { return out_ended_ && buffer_.empty(); }

    void close_input();

    // The exit status (the code, or 128 + signal number when killed by a signal), or nothing
    // when the engine is still running at the deadline.
    std::optional<int> wait_exit(milliseconds timeout = milliseconds(10000));

    // Everything the engine has written so far, byte for byte.
    const std::string& transcript() const { return transcript_; }

    // Processor time used by the engine process so far, when the system tells it (Linux /proc).
    std::optional<double> cpu_seconds() const;

    pid_t pid() const { return pid_; }

private:
    bool fill(Clock::time_point deadline);  // reads more output; false on deadline or end
    void drain();                            // takes whatever output is there without waiting

    Clock::time_point started_ = Clock::now();
    pid_t pid_ = -1;
    int in_fd_ = -1;   // our end of the engine's standard input
    int out_fd_ = -1;  // our end of the engine's standard output
    bool out_ended_ = false;
    std::optional<int> status_;
    std::string buffer_;      // output read but not yet returned as a line
    std::string transcript_;  // all output read
};

}  // namespace engine_test
