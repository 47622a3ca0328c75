// Move ordering: victim-attacker scores for captures, history scores for quiet moves, and the
// stable best-first order.
#pragma once

#include "board/movegen.h"

namespace quellark {

// Piece code by to-square; cleared by every go command, credited only by search.
extern std::int32_t history[12][64];
// By piece code, the to-squares whose history score is not 0, kept along with the table, so that
// a piece's scored targets are found with one mask instead of a read per target.
extern Bitboard history_squares[12];

inline int capture_score(const Position& pos, Move m) {
    const int victim = pos.board[move_to(m)];
    if (victim == EMPTY) return is_promotion(m) ? move_type(m) - 8 : 5;
    return 6 * type_of(victim) + 5 - type_of(pos.board[move_from(m)]);
}

inline int quiet_score(const Position& pos, Move m) { return history[pos.board[move_from(m)]][move_to(m)]; }

// Inserts move m with score s into the ordered list moves[0..count), behind every move of a score
// as high as s; scores holds the list's scores.
inline void insert_in_order(Move* moves, int* scores, int count, Move m, int s) {
    int j = count;
    // Most moves stay at the end, so the first comparison comes before the loop: V8's code for
    // WebAssembly checks the stack at the head of every loop it enters, even for no step.
    if (j > 0 && scores[j - 1] < s) {
        do {
            moves[j] = moves[j - 1];
            scores[j] = scores[j - 1];
            --j;
        } while (j > 0 && scores[j - 1] < s);
    }
    moves[j] = m;
    scores[j] = s;
}

// Scores every move of a list with score_of and orders the list best first, moves of equal score
// in list order; scores[i] is left holding the score of moves[i]. Scoring and ordering are one
// insertion pass: the lists are short and mostly in order already, so this costs less than a
// selection per move tried, and it yields the same order.
template <class ScoreOf>
inline void order_moves(Move* moves, int* scores, int end, ScoreOf score_of) {
    // The first move stays where it is: most lists are short, and WebAssembly's code pays for
    // every loop step it takes (a stack check at each loop head).
    if (end == 0) return;
    scores[0] = score_of(moves[0]);
    for (int i = 1; i < end; ++i) insert_in_order(moves, scores, i, moves[i], score_of(moves[i]));
}

// Orders the quiet moves of `generated` (end moves): those with a history score go to `scored`
// best first, ties in list order, with their scores in `scores`, and those without are packed at
// the front of `generated` in list order, their number left in `unscored`. Scores are never
// negative, so tried in that order, scored then unscored, they come in the order of order_moves;
// but a move without a score never passes another, and only the scored few are sorted.
// Returns the number of scored moves.
inline int order_quiet_moves(const Position& pos, Move* generated, int end, Move* scored, int* scores, int& unscored) {
    int count = 0;
    unscored = 0;
    for (int i = 0; i < end; ++i) {
        const Move m = generated[i];
        const int s = quiet_score(pos, m);
        if (s == 0) {
            generated[unscored++] = m;
            continue;
        }
        insert_in_order(scored, scores, count++, m, s);
    }
    return count;
}

// The same for the pieces' target sets of quiet_piece_targets_for, which come after the moves
// given to order_quiet_moves: the moves with a history score join the `count` scored moves, and
// their targets leave the sets, which keep the moves without a score in generator order. Returns
// the new number of scored moves.
inline int order_quiet_piece_moves(const Position& pos, PieceTargets* pieces, int piece_count, Move* scored, int* scores,
                                   int count) {
    for (int i = 0; i < piece_count; ++i) {
        PieceTargets& piece = pieces[i];
        const int code = pos.board[piece.from];
        const Bitboard with_score = piece.targets & history_squares[code];
        for_each_square(with_score, [&](int to) {
            insert_in_order(scored, scores, count++, make_move_code(piece.from, to, MT_NORMAL), history[code][to]);
        });
        piece.targets ^= with_score;
    }
    return count;
}

}  // namespace quellark
