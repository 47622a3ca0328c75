/*
 * Adds the mobility term to a lazy score: weighted attack counts for white minus those for black,
 * then the sign turned to the side asked for. Both bit counters give equal sums, so
 * hardware_popcount affects only speed.
 */
#include "search/evaluate.h"

namespace quellark {

namespace {

struct SoftwareCount {
    static int count(Bitboard set) { return count_bits(set); }
};

// Only called from functions compiled for processors with the population-count instruction.
struct HardwareCount {
    [[gnu::always_inline]] static int count(Bitboard set) { return __builtin_popcountll(set); }
};

template <class Counter>
[[gnu::always_inline]] inline int mobility_of(const Position& pos, int colour) {
    const Bitboard occ = pos.occupancy();
    int sum = 0;
    // Attacked squares weigh 4 for a bishop, 2 for a rook and 1 for a queen: a bishop attacking 13
    // adds 52, a queen attacking 27 adds 27. Squares held by own pieces are not masked out.
    for_each_square(pos.pieces(colour, BISHOP), [&](int s) { sum += 4 * Counter::count(bishop_attacks(s, occ)); });
    for_each_square(pos.pieces(colour, ROOK), [&](int s) { sum += 2 * Counter::count(rook_attacks(s, occ)); });
    for_each_square(pos.pieces(colour, QUEEN), [&](int s) { sum += Counter::count(queen_attacks(s, occ)); });
    return sum;
}

int mobility_difference(const Position& pos) {
    return mobility_of<SoftwareCount>(pos, WHITE) - mobility_of<SoftwareCount>(pos, BLACK);
}

#if defined(__x86_64__) || defined(__i386__)
#define POPCNT_TARGET [[gnu::target("popcnt")]]
#else
#define POPCNT_TARGET
#endif

// Call only when hardware_popcount is set; on x86 the body may contain an instruction the
// processor lacks.
POPCNT_TARGET int mobility_difference_popcnt(const Position& pos) {
    return mobility_of<HardwareCount>(pos, WHITE) - mobility_of<HardwareCount>(pos, BLACK);
}

}  // namespace

int side_mobility(const Position& pos, int colour) { return mobility_of<SoftwareCount>(pos, colour); }

template <int Us>
int evaluate_with_mobility(const Position& pos, int lazy_white) {
    // Both terms are white's view, so negation comes last: 30 - 12 = 18 gives Black -18.
    const int white = lazy_white + (hardware_popcount ? mobility_difference_popcnt(pos) : mobility_difference(pos));
    return Us == WHITE ? white : -white;
}

// The header only declares the template, so callers elsewhere link against these two
// instantiations.
template int evaluate_with_mobility<WHITE>(const Position&, int);
template int evaluate_with_mobility<BLACK>(const Position&, int);

}  // namespace quellark
