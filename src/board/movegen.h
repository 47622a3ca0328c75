// Pseudo-legal move generation in the fixed order the search relies on for its tie-breaks.
#pragma once

#include "board/position.h"

namespace quellark {

// The generators for a side known at compile time; the plain forms dispatch on pos.side.
template <int Us>
Move* generate_captures_for(const Position& pos, Move* list);
template <int Us>
Move* generate_quiet_for(const Position& pos, Move* list);

// generate_quiet_for in two parts, for a search that lists the pieces' moves only as it reaches
// them: the castles and pawn steps as moves, then each piece's quiet targets as one set.
template <int Us>
Move* generate_castles_and_pawn_steps_for(const Position& pos, Move* list);
// The normal moves from one square to each square of a set, in ascending order.
inline Move* emit_targets(int from, Bitboard targets, Move* list) {
    for_each_square(targets, [&](int to) { *list++ = make_move_code(from, to, MT_NORMAL); });
    return list;
}
struct PieceTargets {
    int from;
    Bitboard targets;
};
// Writes the knights', bishops', rooks', queens' and king's target sets in the order in which
// generate_quiet_for lists their moves, leaving out the empty ones; returns their number, at most
// 16.
template <int Us>
int quiet_piece_targets_for(const Position& pos, PieceTargets* pieces);

// Captures, promotions and en-passant captures; returns the place after the last move written.
Move* generate_captures(const Position& pos, Move* list);

// Castling, pawn steps and piece moves to empty squares; returns the place after the last move.
Move* generate_quiet(const Position& pos, Move* list);

}  // namespace quellark
