// Move ordering: victim-attacker scores for captures, history scores for quiet moves, and the
// stable best-first pick.
#pragma once

#include "board/position.h"

namespace quellark {

// Piece code by to-square; cleared by every go command, credited only by search.
extern std::int32_t history[12][64];

inline int capture_score(const Position& pos, Move m) {
    const int victim = pos.board[move_to(m)];
    if (victim == EMPTY) return is_promotion(m) ? move_type(m) - 8 : 5;
    return 6 * type_of(victim) + 5 - type_of(pos.board[move_from(m)]);
}

inline int quiet_score(const Position& pos, Move m) { return history[pos.board[move_from(m)]][move_to(m)]; }

// One pass from the back carries the best remaining score to `next`; of equal scores the one
// nearest the front wins, so equal moves keep the generator's order. Returns 0 when none remain.
inline Move pick_move(Move* moves, int* scores, int& next, int end) {
    if (next >= end) return 0;
    for (int j = end - 1; j > next; --j) {
        if (scores[j] > scores[j - 1]) {
            const Move m = moves[j];
            moves[j] = moves[j - 1];
            moves[j - 1] = m;
            const int s = scores[j];
            scores[j] = scores[j - 1];
            scores[j - 1] = s;
        }
    }
    return moves[next++];
}

}  // namespace quellark
