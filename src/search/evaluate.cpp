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

template <int Us>
int evaluate_with_mobility(const Position& pos, int lazy_white) {
    const int white = lazy_white + side_mobility(pos, WHITE) - side_mobility(pos, BLACK);
    return Us == WHITE ? white : -white;
}

template int evaluate_with_mobility<WHITE>(const Position&, int);
template int evaluate_with_mobility<BLACK>(const Position&, int);

}  // namespace quellark
