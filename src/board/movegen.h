// Pseudo-legal move generation in the fixed order the search relies on for its tie-breaks.
#pragma once

#include "board/position.h"

namespace quellark {

// Captures, promotions and en-passant captures; returns the place after the last move written.
Move* generate_captures(const Position& pos, Move* list);

// Castling, pawn steps and piece moves to empty squares; returns the place after the last move.
Move* generate_quiet(const Position& pos, Move* list);

}  // namespace quellark
