// Basic vocabulary of the board: squares, colours, pieces, moves and the constants shared by
// every subsystem.
#pragma once

#include <cstdint>

namespace quellark {

using Bitboard = std::uint64_t;
using Move = std::uint32_t;

// Squares: a1 = 0, b1 = 1, ..., h8 = 63.
constexpr int NO_SQUARE = 64;

constexpr int WHITE = 0;
constexpr int BLACK = 1;

constexpr int PAWN = 0;
constexpr int KNIGHT = 1;
constexpr int BISHOP = 2;
constexpr int ROOK = 3;
constexpr int QUEEN = 4;
constexpr int KING = 5;
constexpr int NO_TYPE = 6;

// Piece code = type * 2 + colour; EMPTY >> 1 is NO_TYPE, so an empty square needs no special case.
constexpr int EMPTY = 12;
constexpr const char* PIECE_LETTERS = "PpNnBbRrQqKk";

constexpr int CASTLE_WK = 1;
constexpr int CASTLE_WQ = 2;
constexpr int CASTLE_BK = 4;
constexpr int CASTLE_BQ = 8;

constexpr int MT_NORMAL = 0;
constexpr int MT_CASTLE = 1;
constexpr int MT_EP_CAPTURE = 2;
constexpr int MT_PAWN_DOUBLE = 3;
constexpr int MT_PROMO_N = 4;
constexpr int MT_PROMO_B = 5;
constexpr int MT_PROMO_R = 6;
constexpr int MT_PROMO_Q = 7;

constexpr int MATE = 32000;
constexpr int INF = 32767;
constexpr int POLL_INTERVAL = 4096;
constexpr int MAX_PV = 64;

// Room for the moves of one generation stage. Captures need far less, but the quiet stage of an
// accepted position is bounded only by the sum of the per-piece maxima on an empty board: with at
// most 16 pieces per side, the king, two rooks, two bishops, two knights and at most nine queens
// (the position checks of the command interface enforce these limits) reach
// 8 + 2 * 14 + 2 * 13 + 2 * 8 + 9 * 27 = 321 quiet moves, plus two castles. A pawn's at most two
// quiet moves never beat the queen it could have become, so 323 is the worst case.
constexpr int MAX_MOVES = 324;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

constexpr int file_of(int square) { return square & 7; }
constexpr int rank_of(int square) { return square >> 3; }
constexpr int type_of(int piece) { return piece >> 1; }
constexpr int colour_of(int piece) { return piece & 1; }
constexpr int make_piece(int type, int colour) { return type * 2 + colour; }
// Whether a register holds a whole Bitboard. 32-bit targets form some 64-bit results from the two
// 32-bit halves of a set instead: the same numbers with a fraction of the instructions.
// WebAssembly has 64-bit integer instructions whatever the size of its pointers.
#ifdef __wasm__
constexpr bool WIDE_REGISTERS = true;
#else
constexpr bool WIDE_REGISTERS = sizeof(void*) >= 8;
#endif

// For small hot functions that GCC's 32-bit x86 build leaves out of line although its 64-bit build
// inlines them (clang, with the 32-bit Windows build's inline threshold, takes them in either way);
// elsewhere the compilers' own choice measures better.
#ifdef __i386__
#define INLINE_ON_X86_32 [[gnu::always_inline]]
#else
#define INLINE_ON_X86_32
#endif

// A square's bit is read from a table: a 64-bit shift by a variable count takes several
// instructions on 32-bit targets, and on x86-64 it needs its count in one particular register,
// which costs register moves, most of all in WebAssembly's code.
inline constexpr auto SQUARE_BITS = [] {
    struct { Bitboard bit[64]; } table{};
    for (int s = 0; s < 64; ++s) table.bit[s] = Bitboard{1} << s;
    return table;
}();
constexpr Bitboard square_bb(int square) { return SQUARE_BITS.bit[square]; }

constexpr Move make_move_code(int from, int to, int type) {
    return static_cast<Move>(from + 64 * to + 4096 * type);
}
constexpr int move_from(Move m) { return static_cast<int>(m & 63); }
constexpr int move_to(Move m) { return static_cast<int>((m >> 6) & 63); }
constexpr int move_type(Move m) { return static_cast<int>((m >> 12) & 7); }
constexpr bool is_promotion(Move m) { return (m & 16384) != 0; }

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_1 = 0xFFULL;
constexpr Bitboard RANK_2 = RANK_1 << 8;
constexpr Bitboard RANK_7 = RANK_1 << 48;

}  // namespace quellark
