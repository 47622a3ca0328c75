// Static evaluation from the side to move's view: material, tapered piece-square sums and,
// near the window, the mobility of bishops, rooks and queens.
#pragma once

#include "board/position.h"

namespace quellark {

constexpr int TAPER_SCALE = 8192;
constexpr int LAZY_MARGIN = 100;

int side_mobility(const Position& pos, int colour);

// The full score, mobility included, from the view of Us; lazy_white is the lazy score for white.
template <int Us>
int evaluate_with_mobility(const Position& pos, int lazy_white);

// Inline, since most calls end at the lazy score; only the mobility term is out of line.
template <int Us>
inline int evaluate(const Position& pos, int alpha, int beta) {
    const int total = pos.material[WHITE] + pos.material[BLACK];
    // Not clamped: with all 32 pieces on the board the end-game weight is slightly negative.
    const int blend = (pos.pst_mg * total + pos.pst_eg * (TAPER_SCALE - total)) / TAPER_SCALE;
    const int lazy_white = pos.material[WHITE] - pos.material[BLACK] + blend;
    const int lazy = Us == WHITE ? lazy_white : -lazy_white;
    if (alpha < lazy + LAZY_MARGIN && beta > lazy - LAZY_MARGIN) return evaluate_with_mobility<Us>(pos, lazy_white);
    return lazy;
}

inline int evaluate(const Position& pos, int alpha, int beta) {
    return pos.side == WHITE ? evaluate<WHITE>(pos, alpha, beta) : evaluate<BLACK>(pos, alpha, beta);
}

}  // namespace quellark
