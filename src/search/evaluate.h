// Static evaluation from the side to move's view: material, tapered piece-square sums and,
// near the window, the mobility of bishops, rooks and queens.
#pragma once

#include "board/position.h"

namespace quellark {

constexpr int TAPER_SCALE = 8192;
constexpr int LAZY_MARGIN = 100;

int side_mobility(const Position& pos, int colour);
int evaluate(const Position& pos, int alpha, int beta);

}  // namespace quellark
