// Pseudo-legal move generation in the fixed order the search relies on for its tie-breaks.
#pragma once

#include "board/position.h"

namespace quellark {

// The generators for a side known at compile time; the plain forms dispatch on pos.side.
template <int Us>
Move* generate_captures_for(const Position& pos, Move* list);
template <int Us>
Move* generate_quiet_for(const Position& pos, Move* list);

// Captures, promotions and en-passant captures; returns the place after the last move written.
Move* generate_captures(const Position& pos, Move* list);

// Castling, pawn steps and piece moves to empty squares; returns the place after the last move.
Move* generate_quiet(const Position& pos, Move* list);

}  // namespace quellark
