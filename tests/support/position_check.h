// Invariant checks on a Position, for tests and the fuzzer.
#pragma once

#include <string>

#include "board/position.h"

namespace quellark {

// Empty when every invariant holds; otherwise the first one that fails. Sets disjoint and
// consistent with `board`, king squares right, and the running sums equal to a recount.
std::string position_problem(const Position& pos);

// Empty when make followed by unmake of every generated move restores `pos` bit for bit.
std::string round_trip_problem(Position& pos);

}  // namespace quellark
