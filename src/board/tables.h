// Piece values, piece-square tables, attack tables and the bit operations every set walk uses.
// All tables are filled once by init_tables and only read afterwards.
#pragma once

#include <bit>

#include "board/types.h"

namespace quellark {

struct PstEntry {
    std::int32_t mg;
    std::int32_t eg;
};

inline constexpr std::int32_t piece_value[6] = {100, 325, 325, 500, 1000, 0};
inline constexpr std::int32_t centrality[8] = {0, 2, 4, 5, 5, 4, 2, 0};

extern PstEntry pst[12][64];
extern std::int32_t castle_mask[64];

extern Bitboard diag_mask[64];
extern Bitboard antidiag_mask[64];
extern Bitboard rank_attack[64][64];
extern Bitboard file_attack[64][64];
extern Bitboard diag_attack[64][64];
extern Bitboard antidiag_attack[64][64];
extern Bitboard pawn_attacks[2][64];
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
// The squares on the lines through a square, as a rook or a bishop on an empty board sees them.
extern Bitboard rook_rays[64];
extern Bitboard bishop_rays[64];

// Set by init_tables when the processor counts bits in one instruction.
extern bool hardware_popcount;

// Builds every table above; called once before the first position exists.
void init_tables();

// A single bit-scan instruction on every x86 processor.
inline int lowest_square(Bitboard set) { return std::countr_zero(set); }

// Branch-free SWAR count: the baseline x86 targets have no population-count instruction, and the
// library fallback is an out-of-line call. Where the processor has one, the mobility term uses it
// instead (see hardware_popcount); both give the same counts.
inline int count_bits(Bitboard set) {
    set = set - ((set >> 1) & 0x5555555555555555ULL);
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
}

inline Bitboard rank_attacks(int square, Bitboard occ) {
    return rank_attack[square][(occ >> ((square & 56) + 1)) & 63];
}
inline Bitboard file_attacks(int square, Bitboard occ) {
    return file_attack[square]
                      [(((occ >> (square & 7)) & 0x0101010101010101ULL) * 0x0204081020408000ULL) >> 58];
}
inline Bitboard diag_attacks(int square, Bitboard occ) {
    return diag_attack[square][((occ & diag_mask[square]) * 0x0202020202020202ULL) >> 58];
}
inline Bitboard antidiag_attacks(int square, Bitboard occ) {
    return antidiag_attack[square][((occ & antidiag_mask[square]) * 0x0202020202020202ULL) >> 58];
}
inline Bitboard bishop_attacks(int square, Bitboard occ) {
    return diag_attacks(square, occ) | antidiag_attacks(square, occ);
}
inline Bitboard rook_attacks(int square, Bitboard occ) {
    return rank_attacks(square, occ) | file_attacks(square, occ);
}
inline Bitboard queen_attacks(int square, Bitboard occ) {
    return bishop_attacks(square, occ) | rook_attacks(square, occ);
}

}  // namespace quellark
