// Hooks that stand in for the command interface: no input, a clock that always reads 0 (so
// every "time" field is 0), and the emitted lines kept for inspection.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/fen.h"
#include "search/control.h"

namespace quellark::fake {

inline std::vector<std::string> lines;
inline int polls = 0;
inline int releases = 0;
// When not 0, the poll with this number sets abort_search, whatever the iteration.
inline int abort_at_poll = 0;
inline int depth_at_abort = 0;

inline void poll() {
    ++polls;
    if (abort_at_poll != 0 && polls == abort_at_poll) {
        control.abort_search = 1;
        depth_at_abort = control.root_depth;
    }
}
inline void release() { ++releases; }
inline std::int64_t clock() { return 0; }
inline void emit(const char* line) { lines.emplace_back(line); }

// Installs the fakes and the go-command state of a search without a budget.
inline void install(int timed_search = 0, int pondering = 0) {
    lines.clear();
    polls = releases = abort_at_poll = depth_at_abort = 0;
    hooks = {poll, release, clock, emit};
    control = {};
    control.timed_search = timed_search;
    control.pondering = pondering;
}

inline Position position(const char* fen) {
    Position pos{};
    std::string error;
    if (!parse_fen(fen, pos, error)) throw std::runtime_error(std::string(fen) + ": " + error);
    return pos;
}

}  // namespace quellark::fake
