// Leaf count of the legal-move tree, built from the engine's own generators and legality test.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace quellark {

constexpr int MAX_PERFT_DEPTH = 20;

std::uint64_t perft(Position& pos, int depth);

}  // namespace quellark
