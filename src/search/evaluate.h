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

// The terms of the lazy score, as in the Position.
struct LazyTerms {
    int white_material, black_material, pst_mg, pst_eg;

    explicit LazyTerms(const Position& pos)
        : white_material(pos.material[WHITE]), black_material(pos.material[BLACK]), pst_mg(pos.pst_mg),
          pst_eg(pos.pst_eg) {}

    // Material and the tapered piece-square sums, for white.
    int score_white() const {
        const int total = white_material + black_material;
        // Not clamped: with all 32 pieces on the board the end-game weight is slightly negative.
        const int blend = (pst_mg * total + pst_eg * (TAPER_SCALE - total)) / TAPER_SCALE;
        return white_material - black_material + blend;
    }
};

// Inline, since most calls end at the lazy score; only the mobility term is out of line.
template <int Us>
inline int evaluate(const Position& pos, int alpha, int beta) {
    const int lazy_white = LazyTerms(pos).score_white();
    const int lazy = Us == WHITE ? lazy_white : -lazy_white;
    if (alpha < lazy + LAZY_MARGIN && beta > lazy - LAZY_MARGIN) return evaluate_with_mobility<Us>(pos, lazy_white);
    return lazy;
}

// Whether evaluate, once Us has made m in the position whose lazy terms are given, returns a lazy
// score of at least beta, the bound of the opponent's window; worked out without making the move.
// Only for normal moves and double pawn steps, which change no more than the mover's square and
// the captured piece.
template <int Us>
inline bool lazy_score_reaches_after(const Position& pos, LazyTerms terms, Move m, int beta) {
    const int from = move_from(m), to = move_to(m);
    const PstEntry* mover = pst[pos.board[from]];
    terms.pst_mg += mover[to].mg - mover[from].mg;
    terms.pst_eg += mover[to].eg - mover[from].eg;
    const int victim = pos.board[to];
    if (victim != EMPTY) {
        terms.pst_mg -= pst[victim][to].mg;
        terms.pst_eg -= pst[victim][to].eg;
        (Us == WHITE ? terms.black_material : terms.white_material) -= piece_value[type_of(victim)];
    }
    const int lazy_white = terms.score_white();
    // Mobility is skipped once beta is LAZY_MARGIN or more below the lazy score.
    return (Us == WHITE ? -lazy_white : lazy_white) - LAZY_MARGIN >= beta;
}

// Whether that holds for every quiet normal move of the piece on `from`, whatever its target:
// worked out with the piece-square entries of the target that are best for the mover. Both blend
// weights are used with their sign (the end-game weight is negative with nearly all material on
// the board), and the rounding division never decreases with its dividend.
template <int Us>
inline bool lazy_score_reaches_after_any_quiet(const Position& pos, LazyTerms terms, int from, int beta) {
    const int piece = pos.board[from];
    const bool end_game_weight_negative = terms.white_material + terms.black_material > TAPER_SCALE;
    const PstEntry& best = Us == WHITE ? pst_high[piece] : pst_low[piece];
    const PstEntry& worst = Us == WHITE ? pst_low[piece] : pst_high[piece];
    terms.pst_mg += best.mg - pst[piece][from].mg;
    terms.pst_eg += (end_game_weight_negative ? worst.eg : best.eg) - pst[piece][from].eg;
    const int lazy_white = terms.score_white();
    return (Us == WHITE ? -lazy_white : lazy_white) - LAZY_MARGIN >= beta;
}

inline int evaluate(const Position& pos, int alpha, int beta) {
    return pos.side == WHITE ? evaluate<WHITE>(pos, alpha, beta) : evaluate<BLACK>(pos, alpha, beta);
}

}  // namespace quellark
