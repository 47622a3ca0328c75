// Quiescence search, alpha-beta search and the iterative-deepening driver.
#pragma once

#include "board/position.h"
#include "search/control.h"

namespace quellark {

// Iterative deepening stops here, which bounds recursion depth and line lengths.
constexpr int MAX_DEPTH = 64;

int quiesce(Position& pos, int alpha, int beta, Move* pv);
int search(Position& pos, int ply, int alpha, int beta, int depth, Move* pv);

// Carries out one go command: deepens until aborted or until `max_depth` has completed, prints
// an info line per completed iteration and the bestmove line.
void think(Position& pos, int max_depth = MAX_DEPTH);

}  // namespace quellark
