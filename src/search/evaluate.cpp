#include "search/evaluate.h"

namespace quellark {

int side_mobility(const Position& pos, int colour) {
    const Bitboard occ = pos.occupancy();
    int sum = 0;
    for (Bitboard set = pos.pieces(colour, BISHOP); set; set &= set - 1)
        sum += 4 * count_bits(bishop_attacks(lowest_square(set), occ));
    for (Bitboard set = pos.pieces(colour, ROOK); set; set &= set - 1)
        sum += 2 * count_bits(rook_attacks(lowest_square(set), occ));
    for (Bitboard set = pos.pieces(colour, QUEEN); set; set &= set - 1)
        sum += count_bits(queen_attacks(lowest_square(set), occ));
    return sum;
}

int evaluate(const Position& pos, int alpha, int beta) {
    const int total = pos.material[WHITE] + pos.material[BLACK];
    // Not clamped: with all 32 pieces on the board the end-game weight is slightly negative.
    const int blend = (pos.pst_mg * total + pos.pst_eg * (TAPER_SCALE - total)) / TAPER_SCALE;
    const int lazy_white = pos.material[WHITE] - pos.material[BLACK] + blend;
    const int sign = pos.side == WHITE ? 1 : -1;
    const int lazy = sign * lazy_white;
    if (alpha < lazy + LAZY_MARGIN && beta > lazy - LAZY_MARGIN)
        return sign * (lazy_white + side_mobility(pos, WHITE) - side_mobility(pos, BLACK));
    return lazy;
}

}  // namespace quellark
