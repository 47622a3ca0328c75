// The one place that writes the precomputed tables.
#include "board/tables.h"

#include <algorithm>
#include <initializer_list>

namespace quellark {

// Indexed by piece code and square. Black's entries are negated, so one running sum over all
// pieces gives white's score minus black's.
PstEntry pst[12][64];
PstEntry pst_high[12];
PstEntry pst_low[12];
// make_move ANDs the castling flags with the entries of both the origin and the target square.
std::int32_t castle_mask[64];

Bitboard diag_mask[64];
Bitboard antidiag_mask[64];
RookLineMasks rook_line_masks[64];
// The second index of the four line tables is the occupancy of the six inner squares of the line,
// as the index functions in the header form it.
Bitboard rank_attack[64][64];
Bitboard file_attack[64][64];
Bitboard diag_attack[64][64];
Bitboard antidiag_attack[64][64];
SliderRows slider_rows[64];
Bitboard pawn_attacks[2][64];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard rook_rays[64];
Bitboard bishop_rays[64];
Bitboard squares_between[64][64];
// Stays false on targets for which init_tables has no branch.
bool hardware_popcount;

namespace {

// Tables are built on a 0x88 board, where stepping off the edge is a single test.
constexpr int to_0x88(int square) { return square + (square & 56); }
// A file overflow sets bit 3 and a rank overflow bit 7; small negative values have bit 7 set as
// well. For example e4 (28) becomes 0x34, and from_0x88 turns that back into 4 + 48 / 2 = 28.
constexpr bool on_board(int n) { return (n & 0x88) == 0; }
constexpr int from_0x88(int n) { return (n & 7) + (n & ~7) / 2; }

void build_line_masks() {
    for (int s = 0; s < 64; ++s) {
        const int f = file_of(s), r = rank_of(s);
        const Bitboard diag = 0x8040201008040201ULL;
        // Shifting by whole ranks keeps every square on its file, so nothing wraps; squares past
        // the board's end fall out of the word.
        diag_mask[s] = r >= f ? diag << (8 * (r - f)) : diag >> (8 * (f - r));
        const Bitboard anti = 0x0102040810204080ULL;
        antidiag_mask[s] = f + r > 7 ? anti << (8 * (f + r - 7)) : anti >> (8 * (7 - f - r));
        rook_line_masks[s] = {0x7EULL << (8 * r), 0x0001010101010100ULL << f, 0x0204081020408000ULL >> f};
    }
}

// The coordinate of a square along a line: its rank for the file, its file otherwise.
void build_slider_table(Bitboard (&table)[64][64], int step, bool coordinate_is_rank) {
    for (int s = 0; s < 64; ++s) {
        // Bit k of the index stands for coordinate k + 1. The slider's own bit may be set as well,
        // but has no effect, since both walks start one step away from it.
        for (int index = 0; index < 64; ++index) {
            Bitboard set = 0;
            for (int direction : {step, -step}) {
                for (int n = to_0x88(s) + direction; on_board(n); n += direction) {
                    const int target = from_0x88(n);
                    // The square is added before the blocker test, so the first piece met is
                    // included whatever its colour; callers mask out their own. For a1 on its
                    // rank, index 4 puts a blocker on d1 and gives b1, c1 and d1.
                    set |= square_bb(target);
                    const int coordinate = coordinate_is_rank ? rank_of(target) : file_of(target);
                    // The edge squares cannot stop a ray before the edge does, so they carry no bit.
                    if (coordinate >= 1 && coordinate <= 6 && (index >> (coordinate - 1)) & 1) break;
                }
            }
            table[s][index] = set;
        }
    }
}

template <int N>
Bitboard leaper_set(int square, const int (&offsets)[N]) {
    Bitboard set = 0;
    for (int offset : offsets) {
        const int n = to_0x88(square) + offset;
        // Jumps that leave the board are dropped: a knight on a1 keeps only 18 (c2) and 33 (b3).
        if (on_board(n)) set |= square_bb(from_0x88(n));
    }
    return set;
}

void build_pst() {
    for (int s = 0; s < 64; ++s) {
        const int f = file_of(s), r = rank_of(s);
        const int cs = centrality[f] + centrality[r];
        // Rows are read as white[type], so their order must follow the piece type numbers. The
        // last row, the king's, falls toward the centre and up the board in the middle game (g1
        // 120, e4 60) but rises toward the centre in the end game (e4 120).
        const PstEntry white[6] = {
            {5 * cs, 5 * (centrality[f] + r)},
            {5 * cs, 5 * cs},
            {2 * cs, 3 * cs},
            {centrality[f], 0},
            {0, 4 * cs},
            {140 - 10 * (centrality[f] + r), 12 * cs},
        };
        for (int type = PAWN; type <= KING; ++type) {
            pst[make_piece(type, WHITE)][s] = white[type];
            // Flipping the rank with ^ 56 mirrors the square: white's entry for e4 (28) goes
            // negated to e5 (36).
            pst[make_piece(type, BLACK)][s ^ 56] = {-white[type].mg, -white[type].eg};
        }
    }
    for (int p = 0; p < 12; ++p) {
        // Starting from a real entry matters because a table need not contain zero: the white
        // king's lowest middle-game value is 20. The two phases are compared separately, so their
        // extremes may come from different squares.
        pst_high[p] = pst_low[p] = pst[p][0];
        for (const PstEntry& entry : pst[p]) {
            pst_high[p] = {std::max(pst_high[p].mg, entry.mg), std::max(pst_high[p].eg, entry.eg)};
            pst_low[p] = {std::min(pst_low[p].mg, entry.mg), std::min(pst_low[p].eg, entry.eg)};
        }
    }
}

void build_castle_mask() {
    // 15 keeps all four rights. A rook's corner clears one bit and a king's home square both of
    // its side, whether a piece leaves or is captured there: a1 takes a8 leaves 15 & 13 & 7 = 5.
    for (int& entry : castle_mask) entry = 15;
    castle_mask[0] = 13;
    castle_mask[4] = 12;
    castle_mask[7] = 14;
    castle_mask[56] = 7;
    castle_mask[60] = 3;
    castle_mask[63] = 11;
}

}  // namespace

// The order matters: slider_rows copies the line masks, the rays call the slider lookups, and
// squares_between needs the rays.
void init_tables() {
    build_line_masks();
    // Steps are 0x88 distances: 1 along a rank, 16 along a file, 17 and 15 along the diagonals.
    // Only the file needs the rank as its coordinate.
    build_slider_table(rank_attack, 1, false);
    build_slider_table(file_attack, 16, true);
    build_slider_table(diag_attack, 17, false);
    build_slider_table(antidiag_attack, 15, false);
    for (int s = 0; s < 64; ++s)
        slider_rows[s] = {diag_mask[s], antidiag_mask[s], rank_attack[s],
                          file_attack[s], diag_attack[s], antidiag_attack[s]};
    static constexpr int white_pawn[] = {15, 17};
    static constexpr int black_pawn[] = {-17, -15};
    static constexpr int knight[] = {-33, -31, -18, -14, 14, 18, 31, 33};
    static constexpr int king[] = {-17, -16, -15, -1, 1, 15, 16, 17};
    for (int s = 0; s < 64; ++s) {
        pawn_attacks[WHITE][s] = leaper_set(s, white_pawn);
        pawn_attacks[BLACK][s] = leaper_set(s, black_pawn);
        knight_attacks[s] = leaper_set(s, knight);
        king_attacks[s] = leaper_set(s, king);
    }
    for (int s = 0; s < 64; ++s) {
        // An empty occupancy lets each ray run to the edge.
        rook_rays[s] = rook_attacks(s, 0);
        bishop_rays[s] = bishop_attacks(s, 0);
    }
    // Rays from both ends, each stopped by the other end, meet exactly on the squares between.
    for (int a = 0; a < 64; ++a) {
        // Pairs on no common line, and a square paired with itself, match neither branch and keep
        // the zero of static storage.
        for (int b = 0; b < 64; ++b) {
            if (rook_rays[a] & square_bb(b))
                squares_between[a][b] = rook_attacks(a, square_bb(b)) & rook_attacks(b, square_bb(a));
            else if (bishop_rays[a] & square_bb(b))
                squares_between[a][b] = bishop_attacks(a, square_bb(b)) & bishop_attacks(b, square_bb(a));
        }
    }
    build_pst();
    build_castle_mask();
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    hardware_popcount = __builtin_cpu_supports("popcnt");
#elif defined(__wasm__)
    hardware_popcount = true;  // i64.popcnt is one of WebAssembly's own instructions
#endif
}

}  // namespace quellark
