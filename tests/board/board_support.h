// Helpers for the board tests: readable move descriptions, slow reference attack sets built by
// walking rays square by square, and small wrappers around the generators.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"

namespace quellark::test {

// Square from its name ("e4"), and back.
int sq(std::string_view name);
std::string square_name(int square);

// Bitboard of the named squares, e.g. set_of({"a1", "h8"}).
Bitboard set_of(std::initializer_list<const char*> names);

// Square names of a set, ascending, space separated: failures then read as chess.
std::string names_of(Bitboard set);

// "e2e4 double", "e1g1 castle", "e5d6 ep", "b7a8 q", "g1f3": independent of move_to_text.
std::string describe(Move move);
std::vector<std::string> describe_all(const Move* begin, const Move* end);

// The move with the given from/to squares and type.
Move code(std::string_view from_to, int type);

// Position set straight from a well-formed FEN text.
Position from_fen(const char* fen);

std::vector<std::string> captures_of(const Position& pos);
std::vector<std::string> quiets_of(const Position& pos);

// Every pseudo-legal move that does not leave the mover in check, captures first.
std::vector<Move> legal_moves(const Position& pos);

// The positions of a random legal game of up to `plies` moves from `fen` (the start included),
// fixed by `seed`; it ends early at mate or stalemate.
std::vector<Position> random_line(const std::string& fen, unsigned seed, int plies);

// Reference attack sets: rays walked one square at a time until the board edge or the first
// occupied square, which is included.
Bitboard slow_ray(int square, Bitboard occ, int file_step, int rank_step);
Bitboard slow_rank(int square, Bitboard occ);
Bitboard slow_file(int square, Bitboard occ);
Bitboard slow_diag(int square, Bitboard occ);
Bitboard slow_antidiag(int square, Bitboard occ);
Bitboard slow_knight(int square);
Bitboard slow_king(int square);
Bitboard slow_pawn(int colour, int square);

// Does any piece of `colour` attack `square`? Built from the slow sets above and the board array.
bool slow_attacked(const Position& pos, int colour, int square);

// One line of tests/data/perft.epd: `FEN ;D1 n ;D2 n ...`, counts[d - 1] the leaves at depth d.
struct PerftCase {
    std::string fen;
    std::vector<std::uint64_t> counts;
    int line;
    bool well_formed;  // depths numbered D1, D2, ... in order, each with one count
};

// The whole suite, read at test registration (so no assertions here).
std::vector<PerftCase> perft_suite();

// Shows a case by its line and FEN in test listings and failures.
void PrintTo(const PerftCase& entry, std::ostream* out);

}  // namespace quellark::test
