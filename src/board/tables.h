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
// The highest and the lowest middle-game and end-game entries of each piece code's table.
extern PstEntry pst_high[12];
extern PstEntry pst_low[12];
extern std::int32_t castle_mask[64];

extern Bitboard diag_mask[64];
extern Bitboard antidiag_mask[64];
// For the rank and file indices without a shift by a variable count: the inner squares (files b
// to g, ranks 2 to 7) of the square's rank and file, and the file index's multiplier moved down by
// the square's file. One record per square, so that one address serves all three.
struct RookLineMasks {
    Bitboard rank_inner;
    Bitboard file_inner;
    Bitboard file_multiplier;
};
extern RookLineMasks rook_line_masks[64];
// For the 32-bit builds: each line's attack row of the square, with the diagonals' masks. Reading
// through the row spares the address square * 512 + index * 8, which clang forms with a double
// shift (shrd): slow on AMD's processors, and on any longer in latency than a shift of the index.
struct SliderRows {
    Bitboard diag_mask;
    Bitboard antidiag_mask;
    const Bitboard* rank;
    const Bitboard* file;
    const Bitboard* diag;
    const Bitboard* antidiag;
};
extern SliderRows slider_rows[64];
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

// The squares strictly between two squares of one line; empty for squares on no common line.
extern Bitboard squares_between[64][64];

// Set by init_tables when the processor counts bits in one instruction.
extern bool hardware_popcount;

// Builds every table above; called once before the first position exists.
void init_tables();

// Without WIDE_REGISTERS the 64-bit results below are formed from the two 32-bit halves of a set.
constexpr std::uint32_t low_half(Bitboard set) { return static_cast<std::uint32_t>(set); }
constexpr std::uint32_t high_half(Bitboard set) { return static_cast<std::uint32_t>(set >> 32); }

// A single bit-scan instruction on x86-64, two on 32-bit x86 (whose compilers otherwise call a
// library helper for a 64-bit scan).
inline int lowest_square_halves(Bitboard set) {
    const std::uint32_t low = low_half(set);
    return low ? std::countr_zero(low) : 32 + std::countr_zero(high_half(set));
}
inline int lowest_square(Bitboard set) {
    return WIDE_REGISTERS ? std::countr_zero(set) : lowest_square_halves(set);
}

// V8's code for WebAssembly checks the stack at the head of every loop it enters, and most sets
// walked hold no square or one, so there the first square is visited before the loop (GCC's native
// code grows with it instead, by 3% of the instructions per node).
#ifdef __wasm__
constexpr bool FIRST_SQUARE_BEFORE_LOOP = true;
#else
constexpr bool FIRST_SQUARE_BEFORE_LOOP = false;
#endif

// Calls visit(square) for every square of the set in ascending order. 32-bit targets walk the two
// halves one after the other, low squares first, with 32-bit arithmetic.
template <class Visit>
[[gnu::always_inline]] inline void for_each_square(Bitboard set, Visit visit) {
    if constexpr (WIDE_REGISTERS) {
        if constexpr (FIRST_SQUARE_BEFORE_LOOP) {
            if (!set) return;
            visit(lowest_square(set));
            set &= set - 1;
        }
        for (; set; set &= set - 1) visit(lowest_square(set));
    } else {
        for (std::uint32_t low = low_half(set); low; low &= low - 1) visit(std::countr_zero(low));
        for (std::uint32_t high = high_half(set); high; high &= high - 1) visit(32 + std::countr_zero(high));
    }
}

// Branch-free SWAR count: the baseline x86 targets have no population-count instruction, and the
// library fallback is an out-of-line call. Where the processor has one, the mobility term uses it
// instead (see hardware_popcount); both give the same counts.
inline int count_bits_wide(Bitboard set) {
    set = set - ((set >> 1) & 0x5555555555555555ULL);
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
}
// The same steps on each half; the byte counts of both halves are summed before the final
// multiplication, which cannot overflow a byte, since none exceeds 16.
inline int count_bits_halves(Bitboard set) {
    std::uint32_t low = low_half(set), high = high_half(set);
    low = low - ((low >> 1) & 0x55555555u);
    high = high - ((high >> 1) & 0x55555555u);
    low = (low & 0x33333333u) + ((low >> 2) & 0x33333333u);
    high = (high & 0x33333333u) + ((high >> 2) & 0x33333333u);
    const std::uint32_t bytes = ((low + (low >> 4)) & 0x0F0F0F0Fu) + ((high + (high >> 4)) & 0x0F0F0F0Fu);
    return static_cast<int>((bytes * 0x01010101u) >> 24);
}
inline int count_bits(Bitboard set) { return WIDE_REGISTERS ? count_bits_wide(set) : count_bits_halves(set); }

// The occupancy indices of the slider tables, from the six inner squares of the line. 32-bit
// targets form the rank's and the file's from the halves of the occupancy, 64-bit ones from a mask
// and a product (below); the tests hold both to a plain shift form.
inline int rank_index_halves(int square, Bitboard occ) {
    const std::uint32_t half = square < 32 ? low_half(occ) : high_half(occ);
    return static_cast<int>((half >> ((square & 24) + 1)) & 63);
}

// Ranks 0 to 3 of the file sit on bits 0, 8, 16 and 24 of the low half and ranks 4 to 7 on the
// same bits of the high half, moved up by 4; the multiplier's bits 4, 11, 18 and 25 then bring
// ranks 1 to 6 to bits 26 to 31 without two partial products meeting, so nothing carries.
inline int file_index_halves(int square, Bitboard occ) {
    const int file = square & 7;
    const std::uint32_t low = (low_half(occ) >> file) & 0x01010101u;
    const std::uint32_t high = (high_half(occ) >> file) & 0x01010101u;
    return static_cast<int>(((low | high << 4) * 0x02040810u) >> 26);
}

// A diagonal has at most one square per file, so its two halves can be merged into one word
// without two squares meeting; the multiplier 0x02020202 then gathers files b to g on bits 26 to
// 31 as the 64-bit one does on bits 58 to 63.
inline int diagonal_index_wide(Bitboard line_occ) { return static_cast<int>((line_occ * 0x0202020202020202ULL) >> 58); }
inline int diagonal_index_halves(Bitboard line_occ) {
    return static_cast<int>(((low_half(line_occ) | high_half(line_occ)) * 0x02020202u) >> 26);
}

// The rank and file indices of the 64-bit builds, from a mask and a multiplication, as the
// diagonals form theirs. A shift by a variable count must have its count in one particular
// register on x86-64, which costs register moves and spills, most of all in WebAssembly's code;
// these take a table read instead. Rank: the product with 0x0101010101010101 adds copies of the rank's byte at every
// higher byte without carries, so its top byte is that byte. File: the file's squares moved to
// the a-file times 0x0204081020408000 gather ranks 2 to 7 on the top six bits; the masked file in
// place times that multiplier moved down by the file is the same product, since the multiplier's
// low 15 bits are clear, and the end ranks land outside the top six bits either way.
inline int rank_index_product(int square, Bitboard occ) {
    return static_cast<int>(((occ & rook_line_masks[square].rank_inner) * 0x0101010101010101ULL) >> 57);
}
inline int file_index_product(int square, Bitboard occ) {
    return static_cast<int>(((occ & rook_line_masks[square].file_inner) * rook_line_masks[square].file_multiplier) >> 58);
}
inline int rank_index(int square, Bitboard occ) {
    return WIDE_REGISTERS ? rank_index_product(square, occ) : rank_index_halves(square, occ);
}
inline int file_index(int square, Bitboard occ) {
    return WIDE_REGISTERS ? file_index_product(square, occ) : file_index_halves(square, occ);
}
inline int diagonal_index(Bitboard line_occ) {
    return WIDE_REGISTERS ? diagonal_index_wide(line_occ) : diagonal_index_halves(line_occ);
}

inline Bitboard rank_attacks(int square, Bitboard occ) {
    if constexpr (!WIDE_REGISTERS) return slider_rows[square].rank[rank_index_halves(square, occ)];
    return rank_attack[square][rank_index(square, occ)];
}
inline Bitboard file_attacks(int square, Bitboard occ) {
    if constexpr (!WIDE_REGISTERS) return slider_rows[square].file[file_index_halves(square, occ)];
    return file_attack[square][file_index(square, occ)];
}
inline Bitboard diag_attacks(int square, Bitboard occ) {
    if constexpr (!WIDE_REGISTERS) {
        const SliderRows& rows = slider_rows[square];
        return rows.diag[diagonal_index_halves(occ & rows.diag_mask)];
    }
    return diag_attack[square][diagonal_index(occ & diag_mask[square])];
}
inline Bitboard antidiag_attacks(int square, Bitboard occ) {
    if constexpr (!WIDE_REGISTERS) {
        const SliderRows& rows = slider_rows[square];
        return rows.antidiag[diagonal_index_halves(occ & rows.antidiag_mask)];
    }
    return antidiag_attack[square][diagonal_index(occ & antidiag_mask[square])];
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
