/*
 * Builds what the board tests compare against: positions, random legal games, readable moves,
 * attack sets and the perft suite. Squares are numbered rank * 8 + file throughout, from a1 = 0 to
 * h8 = 63, and a set holds one bit per square. The slow attack sets step over files and ranks
 * without the engine's tables, which keeps slow_attacked an independent check. Random games grow
 * from legal_moves, which does use the engine's generators and so must run after init_tables.
 */
#include "board_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "board/movegen.h"

namespace quellark::test {

namespace {

// Every board test reads the tables; build them once before the first test runs.
class TablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { init_tables(); }
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const tables_environment =
    ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

}  // namespace

// "e4" gives (4 - 1) * 8 + 4 = 28. The name must have at least two characters and is not checked.
int sq(std::string_view name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

std::string square_name(int square) {
    return {static_cast<char>('a' + square % 8), static_cast<char>('1' + square / 8)};
}

Bitboard set_of(std::initializer_list<const char*> names) {
    Bitboard set = 0;
    for (const char* name : names) set |= Bitboard{1} << sq(name);
    return set;
}

std::string names_of(Bitboard set) {
    std::string out;
    // Ascending means by square number, rank before file: e2 (12) comes before c3 (18), hence "e2
    // c3".
    for (int s = 0; s < 64; ++s) {
        if (!((set >> s) & 1)) continue;
        if (!out.empty()) out += ' ';
        out += square_name(s);
    }
    return out;
}

std::string describe(Move move) {
    // Indexed by the three type bits above the two 6-bit squares: 4484 = 4 + 64 * 6 + 4096 * 1
    // reads as "e1g1 castle". Types 4 to 7 are the promotions.
    static const char* const suffix[8] = {"", " castle", " ep", " double", " n", " b", " r", " q"};
    const int from = static_cast<int>(move & 63), to = static_cast<int>((move >> 6) & 63);
    std::string out = square_name(from) + square_name(to) + suffix[(move >> 12) & 7];
    if (move >> 15) out += " (stray high bits)";
    return out;
}

std::vector<std::string> describe_all(const Move* begin, const Move* end) {
    std::vector<std::string> out;
    for (const Move* m = begin; m != end; ++m) out.push_back(describe(*m));
    return out;
}

Move code(std::string_view from_to, int type) {
    // The inverse of the decoding in describe: "e2e4" with type 3 is 12 + 64 * 28 + 4096 * 3 =
    // 14092.
    return static_cast<Move>(sq(from_to.substr(0, 2)) + 64 * sq(from_to.substr(2, 2)) + 4096 * type);
}

Position from_fen(const char* fen) {
    // Zeroed first because set_position leaves the king square alone for a side without a king.
    Position pos{};
    set_position(pos, fen);
    return pos;
}

std::vector<std::string> captures_of(const Position& pos) {
    Move list[MAX_MOVES];
    // The generator returns the end of what it wrote, and it has finished before describe_all
    // starts to read the list.
    return describe_all(list, generate_captures(pos, list));
}

std::vector<std::string> quiets_of(const Position& pos) {
    Move list[MAX_MOVES];
    return describe_all(list, generate_quiet(pos, list));
}

std::vector<Move> legal_moves(const Position& pos) {
    std::vector<Move> out;
    Move list[MAX_MOVES];
    for (auto generate : {generate_captures, generate_quiet}) {
        const Move* end = generate(pos, list);
        for (const Move* m = list; m != end; ++m) {
            // Each move is played on a fresh copy, so nothing has to be taken back and undo is
            // filled but not read.
            Position after = pos;
            UndoRecord undo;
            make_move(after, *m, undo);
            if (!left_in_check(after)) out.push_back(*m);
        }
    }
    return out;
}

std::vector<Position> random_line(const std::string& fen, unsigned seed, int plies) {
    // The standard fixes the output of mt19937, and a plain remainder avoids the library-dependent
    // results of its distributions, so a seed from a failure message replays the same game while
    // the move order is unchanged.
    std::mt19937 rng(seed);
    std::vector<Position> line{from_fen(fen.c_str())};
    for (int ply = 0; ply < plies; ++ply) {
        const std::vector<Move> moves = legal_moves(line.back());
        if (moves.empty()) break;
        Position next = line.back();
        UndoRecord undo;
        make_move(next, moves[rng() % moves.size()], undo);
        line.push_back(next);
    }
    return line;
}

void PrintTo(const PerftCase& entry, std::ostream* out) { *out << "line " << entry.line << ": " << entry.fen; }

Bitboard slow_ray(int square, Bitboard occ, int file_step, int rank_step) {
    Bitboard set = 0;
    // File and rank are stepped separately so that a ray stops at the edge instead of wrapping
    // from the h-file to the a-file. The starting square itself is not in the set.
    int f = square % 8 + file_step, r = square / 8 + rank_step;
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += file_step, r += rank_step) {
        const Bitboard bit = Bitboard{1} << (r * 8 + f);
        set |= bit;
        if (occ & bit) break;
    }
    return set;
}

Bitboard slow_rank(int s, Bitboard occ) { return slow_ray(s, occ, 1, 0) | slow_ray(s, occ, -1, 0); }
Bitboard slow_file(int s, Bitboard occ) { return slow_ray(s, occ, 0, 1) | slow_ray(s, occ, 0, -1); }
Bitboard slow_diag(int s, Bitboard occ) { return slow_ray(s, occ, 1, 1) | slow_ray(s, occ, -1, -1); }
Bitboard slow_antidiag(int s, Bitboard occ) { return slow_ray(s, occ, -1, 1) | slow_ray(s, occ, 1, -1); }

namespace {

// df and dr run from the given square to the tested one. A plain function pointer is taken, so the
// lambdas passed in cannot capture anything.
Bitboard squares_where(int square, bool (*keep)(int df, int dr)) {
    Bitboard set = 0;
    for (int t = 0; t < 64; ++t)
        if (keep(t % 8 - square % 8, t / 8 - square / 8)) set |= Bitboard{1} << t;
    return set;
}

}  // namespace

Bitboard slow_knight(int square) {
    // A product of 2 can only come from steps of 1 and 2, which are exactly the eight knight
    // jumps.
    return squares_where(square, [](int df, int dr) { return std::abs(df * dr) == 2; });
}

Bitboard slow_king(int square) {
    return squares_where(square, [](int df, int dr) {
        return (df || dr) && std::abs(df) <= 1 && std::abs(dr) <= 1;
    });
}

Bitboard slow_pawn(int colour, int square) {
    return colour == WHITE ? squares_where(square, [](int df, int dr) { return dr == 1 && std::abs(df) == 1; })
                           : squares_where(square, [](int df, int dr) { return dr == -1 && std::abs(df) == 1; });
}

bool slow_attacked(const Position& pos, int colour, int square) {
    const Bitboard occ = pos.colour_bb[WHITE] | pos.colour_bb[BLACK];
    const Bitboard target = Bitboard{1} << square;
    for (int s = 0; s < 64; ++s) {
        const int p = pos.board[s];
        // The low bit of a piece code is its colour and the bits above are its type. EMPTY has to
        // be ruled out first, since its low bit would pass for a colour.
        if (p == EMPTY || (p & 1) != colour) continue;
        Bitboard reach = 0;
        switch (p >> 1) {
            case PAWN: reach = slow_pawn(colour, s); break;
            case KNIGHT: reach = slow_knight(s); break;
            case BISHOP: reach = slow_diag(s, occ) | slow_antidiag(s, occ); break;
            case ROOK: reach = slow_rank(s, occ) | slow_file(s, occ); break;
            case QUEEN:
                reach = slow_diag(s, occ) | slow_antidiag(s, occ) | slow_rank(s, occ) | slow_file(s, occ);
                break;
            case KING: reach = slow_king(s); break;
        }
        if (reach & target) return true;
    }
    return false;
}

std::vector<PerftCase> perft_suite() {
    std::vector<PerftCase> suite;
    std::ifstream file(QUELLARK_PERFT_EPD);
    std::string text;
    // Blank and comment lines are counted as well, so that entry.line matches the line number in
    // the file. An unopened file gives an empty suite.
    for (int line = 1; std::getline(file, text); ++line) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        PerftCase entry{{}, {}, line, true};
        std::getline(fields, entry.fen, ';');
        while (!entry.fen.empty() && entry.fen.back() == ' ') entry.fen.pop_back();
        for (std::string field; std::getline(fields, field, ';');) {
            std::istringstream words(field);
            std::string depth, rest;
            std::uint64_t count = 0;
            // A field must hold exactly a depth and a number; a third word makes it malformed.
            const bool read = (words >> depth >> count) && !(words >> rest);
            if (!read || !depth.starts_with('D') || depth.substr(1) != std::to_string(entry.counts.size() + 1))
                entry.well_formed = false;
            // Stored even for a bad field, so the next one is still checked against its own place:
            // after two counts "D3" is expected.
            entry.counts.push_back(count);
        }
        if (entry.counts.empty()) entry.well_formed = false;
        suite.push_back(entry);
    }
    return suite;
}

}  // namespace quellark::test
