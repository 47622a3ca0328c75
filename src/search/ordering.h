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

// Yields the moves of a scored list best first, moves of equal score in list order; 0 once all
// are taken. The first pick (next = 0) orders the whole list with a stable insertion sort: the
// lists are short and mostly in order already, so this costs less than a pass per pick.
inline Move pick_move(Move* moves, int* scores, int& next, int end) {
    if (next >= end) return 0;
    if (next == 0) {
        for (int i = 1; i < end; ++i) {
            const Move m = moves[i];
            const int s = scores[i];
            int j = i;
            for (; j > 0 && scores[j - 1] < s; --j) {
                moves[j] = moves[j - 1];
                scores[j] = scores[j - 1];
            }
            moves[j] = m;
            scores[j] = s;
        }
    }
    return moves[next++];
}

}  // namespace quellark
