// The state that ties a go command, the deepening loop, the searches and the input poll
// together, and the hooks through which the search reaches input, clock and output.
#pragma once

#include <cstdint>

namespace quellark {

struct SearchControl {
    int pondering;             // while set, running out of time does not end the search
    int timed_search;          // a time budget applies
    std::int64_t move_time;    // the budget in milliseconds, read only while timed_search is set
    int root_depth;            // depth of the running iteration
    std::uint64_t nodes;       // nodes visited since the go command began
    int poll_counter;          // nodes since the last poll
    int abort_search;          // the search must unwind now
    std::int64_t start_time;   // clock reading at the start of the go command
};

// Provided by the command interface; tools and tests install their own.
struct SearchHooks {
    void (*poll)();               // every POLL_INTERVAL nodes; may set abort_search
    void (*wait_for_release)();   // depth cap reached while the search may not end by itself
    std::int64_t (*now_ms)();     // wall-clock milliseconds
    void (*emit)(const char*);    // one finished reply line, newline included
};

extern SearchControl control;
extern SearchHooks hooks;

}  // namespace quellark
