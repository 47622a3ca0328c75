// Attack tables, bit operations and piece-square tables against slow references and worked values.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "board/tables.h"
#include "board_support.h"

namespace quellark::test {
namespace {

// Holds the attack tables, bit operations, piece values and piece-square tables to independent
// answers. The first helpers describe a line through a square by plain file and rank arithmetic,
// turn a 6-bit index into the occupancy it stands for, and dispatch on the line to the slow
// reference, the raw table or the lookup function. Table entries are compared first, then lookups
// from full occupancies, then the index formulas alone, so the group that fails shows which stage
// is wrong. Random occupancies come from a fixed-seed generator that each test creates for itself.
// Hand-worked examples and literal values cover the rest.
enum Line { RANK, FILE, DIAG, ANTIDIAG };
constexpr Line ALL_LINES[] = {RANK, FILE, DIAG, ANTIDIAG};
const char* const LINE_NAMES[] = {"rank", "file", "diag", "antidiag"};

// The differences are signed, so the two diagonals differ only in sign: from d4 (27), f6 (45)
// gives df 2 and dr 2, while c5 (34) gives df -1 and dr 1. The square itself gives 0 and 0, so it
// lies on all four of its lines.
bool on_line(Line line, int s, int t) {
    const int df = t % 8 - s % 8, dr = t / 8 - s / 8;
    switch (line) {
        case RANK: return dr == 0;
        case FILE: return df == 0;
        case DIAG: return df == dr;
        case ANTIDIAG: return df == -dr;
    }
    // The switch returns for all four enumerators; this line only gives any other value a defined
    // result.
    return false;
}

// Position along the line that the 6-bit index counts: the rank on a file, the file otherwise.
int coordinate(Line line, int t) { return line == FILE ? t / 8 : t % 8; }

// The result contains `s` itself, because on_line holds for it. The mask test relies on that.
Bitboard line_squares(Line line, int s) {
    Bitboard set = 0;
    for (int t = 0; t < 64; ++t)
        if (on_line(line, s, t)) set |= Bitboard{1} << t;
    return set;
}

// The squares of the line through `s` that the index marks as occupied.
Bitboard blockers(Line line, int s, int index) {
    Bitboard set = 0;
    for (int t = 0; t < 64; ++t) {
        const int c = coordinate(line, t);
        // Index bit b stands for coordinate b + 1, and coordinates 0 and 7 have no bit. For the
        // rank of d1, index 17 has bits 0 and 4 set and gives b1 and f1. The square `s` is
        // included when its own bit is set, and bits for coordinates the line does not reach add
        // nothing.
        if (on_line(line, s, t) && c >= 1 && c <= 6 && ((index >> (c - 1)) & 1)) set |= Bitboard{1} << t;
    }
    return set;
}

Bitboard slow_line(Line line, int s, Bitboard occ) {
    switch (line) {
        case RANK: return slow_rank(s, occ);
        case FILE: return slow_file(s, occ);
        case DIAG: return slow_diag(s, occ);
        case ANTIDIAG: return slow_antidiag(s, occ);
    }
    return 0;
}

// Reads the stored entry directly, with no index calculation in between.
Bitboard table_entry(Line line, int s, int index) {
    switch (line) {
        case RANK: return rank_attack[s][index];
        case FILE: return file_attack[s][index];
        case DIAG: return diag_attack[s][index];
        case ANTIDIAG: return antidiag_attack[s][index];
    }
    return 0;
}

// Passes a whole-board occupancy, so unlike table_entry this also exercises the step from
// occupancy to index.
Bitboard lookup(Line line, int s, Bitboard occ) {
    switch (line) {
        case RANK: return rank_attacks(s, occ);
        case FILE: return file_attacks(s, occ);
        case DIAG: return diag_attacks(s, occ);
        case ANTIDIAG: return antidiag_attacks(s, occ);
    }
    return 0;
}

// Random sets of several densities, from a fixed seed so that a failure repeats.
class RandomSets {
public:
    Bitboard next() {
        // Each further AND halves the expected number of set bits, so with 0 to 3 of them the sets
        // average 32, 16, 8 or 4 squares. An empty set is possible, and callers must allow for it.
        Bitboard set = rng_();
        for (unsigned extra = rng_() % 4; extra; --extra) set &= rng_();
        return set;
    }

private:
    // Every object starts from this same seed, so the sets a test sees do not depend on which
    // tests ran before it.
    std::mt19937_64 rng_{20241222};
};

TEST(SliderTables, EveryEntryMatchesARayWalk) {
    // Includes the bits of coordinates that a short diagonal never reaches: they must change nothing.
    for (Line line : ALL_LINES)
        for (int s = 0; s < 64; ++s)
            for (int index = 0; index < 64; ++index)
                ASSERT_EQ(names_of(table_entry(line, s, index)), names_of(slow_line(line, s, blockers(line, s, index))))
                    << LINE_NAMES[line] << " table, square " << square_name(s) << ", index " << index;
}

TEST(SliderLookups, EveryIndexOfEveryLineFromAnyOccupancy) {
    RandomSets random;
    for (Line line : ALL_LINES) {
        for (int s = 0; s < 64; ++s) {
            // Off the line and on its two end squares anything may stand; the index covers the rest.
            const Bitboard inner = blockers(line, s, 63);
            for (int index = 0; index < 64; ++index) {
                for (int with_self = 0; with_self < 2; ++with_self) {
                    // The six indexed coordinates are cleared of random bits before the chosen
                    // blockers go in; otherwise the line would not hold the index under test. End
                    // squares and squares off the line keep their random contents.
                    Bitboard occ = (random.next() & ~inner) | blockers(line, s, index);
                    // This must follow the merge, since the index may itself contain the bit of
                    // `s`. The attacks have to match the reference whether or not the slider's own
                    // square is marked as occupied.
                    occ = with_self ? occ | Bitboard{1} << s : occ & ~(Bitboard{1} << s);
                    ASSERT_EQ(names_of(lookup(line, s, occ)), names_of(slow_line(line, s, occ)))
                        << LINE_NAMES[line] << " lookup, square " << square_name(s) << ", index " << index
                        << ", occupancy " << names_of(occ);
                }
            }
        }
    }
}

// Checks that the piece functions join the right pair of lines: both diagonals for the bishop,
// rank and file for the rook, all four for the queen.
TEST(SliderLookups, PieceAttacksFromRandomOccupancies) {
    RandomSets random;
    for (int round = 0; round < 3000; ++round) {
        const Bitboard occ = random.next();
        for (int s = 0; s < 64; ++s) {
            const Bitboard bishop = slow_diag(s, occ) | slow_antidiag(s, occ);
            const Bitboard rook = slow_rank(s, occ) | slow_file(s, occ);
            ASSERT_EQ(bishop_attacks(s, occ), bishop) << square_name(s) << " in " << names_of(occ);
            ASSERT_EQ(rook_attacks(s, occ), rook) << square_name(s) << " in " << names_of(occ);
            ASSERT_EQ(queen_attacks(s, occ), bishop | rook) << square_name(s) << " in " << names_of(occ);
        }
    }
}

// The rank and file indices by a shift of the line to the bottom: the reference for the forms
// the builds use.
int rank_index_wide(int square, Bitboard occ) { return static_cast<int>((occ >> ((square & 56) + 1)) & 63); }
// The shift and mask bring the file down to bits 0, 8 up to 56. The product then moves the bits of
// ranks 2 to 7 to bits 58 to 63 without collisions, while rank 1 lands on bit 57 and rank 8
// overflows, so both drop out. Pieces on e2, e4 and e7 set index bits 0, 2 and 5, which is 37.
int file_index_wide(int square, Bitboard occ) {
    return static_cast<int>((((occ >> (square & 7)) & 0x0101010101010101ULL) * 0x0204081020408000ULL) >> 58);
}

// 32-bit targets form the indices from the halves of the occupancy, 64-bit ones the rank and file
// indices from a mask and a product: for every square, every occupancy of each of its lines (end
// squares and the square itself included) with random bits elsewhere, every form must give the
// index of the shift form.
TEST(SliderIndices, HalvesAndProductFormsEqualTheShiftForm) {
    RandomSets random;
    for (Line line : ALL_LINES) {
        for (int s = 0; s < 64; ++s) {
            const Bitboard squares = line_squares(line, s) | Bitboard{1} << s;
            std::vector<int> members;
            for (int t = 0; t < 64; ++t)
                if ((squares >> t) & 1) members.push_back(t);
            // Each value of `subset` selects members by its bits, so a rank or file of eight
            // squares gives 256 occupancies and a one-square corner diagonal gives two.
            for (unsigned subset = 0; subset < 1u << members.size(); ++subset) {
                // From here to the end of the loop body this name hides the function on_line; the
                // geometry has already been collected in `members`.
                Bitboard on_line = 0;
                for (std::size_t k = 0; k < members.size(); ++k)
                    if ((subset >> k) & 1) on_line |= Bitboard{1} << members[k];
                for (int fill = 0; fill < 8; ++fill) {
                    // Fill 0 leaves the rest of the board empty. The other seven add random pieces
                    // off the line, which would show up if a form let foreign bits leak into the
                    // index.
                    const Bitboard occ = (fill ? random.next() & ~squares : 0) | on_line;
                    switch (line) {
                        case RANK:
                            ASSERT_EQ(rank_index_halves(s, occ), rank_index_wide(s, occ));
                            ASSERT_EQ(rank_index_product(s, occ), rank_index_wide(s, occ));
                            break;
                        case FILE:
                            ASSERT_EQ(file_index_halves(s, occ), file_index_wide(s, occ));
                            ASSERT_EQ(file_index_product(s, occ), file_index_wide(s, occ));
                            break;
                        case DIAG:
                            // The diagonal forms take no square, so the caller has to mask the
                            // occupancy to one diagonal first. Bits from elsewhere would be
                            // counted into the index.
                            ASSERT_EQ(diagonal_index_halves(occ & diag_mask[s]), diagonal_index_wide(occ & diag_mask[s]));
                            break;
                        case ANTIDIAG:
                            ASSERT_EQ(diagonal_index_halves(occ & antidiag_mask[s]),
                                      diagonal_index_wide(occ & antidiag_mask[s]));
                            break;
                    }
                }
            }
        }
    }
}

// The masks must include their own square, as line_squares does; for h1 the diagonal is h1 alone.
TEST(LineMasks, AreTheGeometricDiagonals) {
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(names_of(diag_mask[s]), names_of(line_squares(DIAG, s))) << square_name(s);
        EXPECT_EQ(names_of(antidiag_mask[s]), names_of(line_squares(ANTIDIAG, s))) << square_name(s);
    }
}

// All 64 squares are checked for pawns too, including the first and last ranks, so those entries
// must be valid: a white pawn on h8 attacks nothing.
TEST(LeaperTables, MatchGeometry) {
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(names_of(knight_attacks[s]), names_of(slow_knight(s))) << square_name(s);
        EXPECT_EQ(names_of(king_attacks[s]), names_of(slow_king(s))) << square_name(s);
        EXPECT_EQ(names_of(pawn_attacks[WHITE][s]), names_of(slow_pawn(WHITE, s))) << square_name(s);
        EXPECT_EQ(names_of(pawn_attacks[BLACK][s]), names_of(slow_pawn(BLACK, s))) << square_name(s);
    }
}

// Both sets are computed while the example array is being built; `what` only labels a failure.
struct AttackExample {
    const char* what;
    Bitboard actual;
    Bitboard expected;
};

// The first blocker in each direction belongs to the attack set and the squares behind it do not:
// the bishop on a1 reaches g7 but not h8, and the rook on d1 reaches f1 but not h1.
TEST(AttackTables, WorkedExamples) {
    const AttackExample examples[] = {
        {"rook a1 alone", rook_attacks(sq("a1"), set_of({"a1"})),
         set_of({"b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"})},
        {"bishop a1, blocker g7", bishop_attacks(sq("a1"), set_of({"a1", "g7"})),
         set_of({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"rank d1 among a1 f1 h1", rank_attacks(sq("d1"), set_of({"a1", "d1", "f1", "h1"})),
         set_of({"a1", "b1", "c1", "e1", "f1"})},
        {"file e4 among e2 e7", file_attacks(sq("e4"), set_of({"e2", "e4", "e7"})),
         set_of({"e2", "e3", "e5", "e6", "e7"})},
        {"diag d4 among b2 f6", diag_attacks(sq("d4"), set_of({"b2", "d4", "f6"})), set_of({"b2", "c3", "e5", "f6"})},
        {"antidiag mask d4", antidiag_mask[sq("d4")], set_of({"g1", "f2", "e3", "d4", "c5", "b6", "a7"})},
        {"diag mask h1", diag_mask[sq("h1")], set_of({"h1"})},
        {"antidiag mask a1", antidiag_mask[sq("a1")], set_of({"a1"})},
        {"knight a1", knight_attacks[sq("a1")], set_of({"b3", "c2"})},
        {"king a1", king_attacks[sq("a1")], set_of({"a2", "b1", "b2"})},
        {"white pawn a2", pawn_attacks[WHITE][sq("a2")], set_of({"b3"})},
        {"white pawn h8", pawn_attacks[WHITE][sq("h8")], 0},
        {"black pawn e7", pawn_attacks[BLACK][sq("e7")], set_of({"d6", "f6"})},
        {"black pawn a1", pawn_attacks[BLACK][sq("a1")], 0},
    };
    for (const auto& e : examples) EXPECT_EQ(names_of(e.actual), names_of(e.expected)) << e.what;

    // On an empty board the queen on d4 has 14 rank and file squares and 13 diagonal ones, 27 in
    // all.
    EXPECT_EQ(count_bits(queen_attacks(sq("d4"), set_of({"d4"}))), 27);
    EXPECT_EQ(count_bits(knight_attacks[sq("e4")]), 8);
}

TEST(BitOperations, LowestSquare) {
    EXPECT_EQ(lowest_square(set_of({"h8"})), 63);
    EXPECT_EQ(lowest_square(set_of({"a1", "h8"})), 0);
    EXPECT_EQ(lowest_square(set_of({"a2", "b2"})), 8);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(lowest_square(Bitboard{1} << k), k);
        // Fills every square from k up to 63, so a result taken from the wrong end of the set
        // would show.
        EXPECT_EQ(lowest_square(~Bitboard{0} << k), k);
    }
    RandomSets random;
    for (int round = 0; round < 10000; ++round) {
        const Bitboard set = random.next();
        // The scan below stops only at a set bit, so an empty set would make it shift past bit 63,
        // which is undefined.
        if (!set) continue;
        int expected = 0;
        while (!((set >> expected) & 1)) ++expected;
        ASSERT_EQ(lowest_square(set), expected) << names_of(set);
    }
}

TEST(BitOperations, CountBits) {
    EXPECT_EQ(count_bits(0), 0);
    EXPECT_EQ(count_bits(~Bitboard{0}), 64);
    EXPECT_EQ(count_bits(0x8040201008040201ULL), 8);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(count_bits(Bitboard{1} << k), 1);
        // Squares k to 63 are set, which makes 64 - k of them: 64 for k = 0 and 1 for k = 63.
        EXPECT_EQ(count_bits(~Bitboard{0} << k), 64 - k);
    }
    RandomSets random;
    for (int round = 0; round < 10000; ++round) {
        const Bitboard set = random.next();
        int expected = 0;
        for (int s = 0; s < 64; ++s) expected += (set >> s) & 1;
        ASSERT_EQ(count_bits(set), expected) << names_of(set);
    }
}

TEST(BitOperations, HalvesFormsAgreeWithTheWideForms) {
    RandomSets random;
    for (int round = 0; round < 100000; ++round) {
        const int k = round % 64;
        // Rounds 0 to 63 use single bits, 64 to 127 use all bits from k up, and later rounds are
        // random. Round 100 has k = 36, so the low 32 bits are empty and the answer must come from
        // the high half.
        const Bitboard set = round < 64 ? Bitboard{1} << k : round < 128 ? ~Bitboard{0} << k : random.next();
        ASSERT_EQ(count_bits_halves(set), count_bits_wide(set)) << names_of(set);
        // An empty set has no lowest square, so the two forms are compared only when a bit is set;
        // the counts are compared for empty sets as well.
        if (set) {
            ASSERT_EQ(lowest_square_halves(set), std::countr_zero(set)) << names_of(set);
        }
    }
    EXPECT_EQ(count_bits_halves(~Bitboard{0}), 64);
    EXPECT_EQ(count_bits_halves(0), 0);
}

TEST(PieceValues, Table) {
    // Indexed by the piece type itself, so it relies on PAWN to KING running from 0 to 5.
    const int expected[6] = {100, 325, 325, 500, 1000, 0};
    for (int type = PAWN; type <= KING; ++type) EXPECT_EQ(piece_value[type], expected[type]) << type;
}

// Expected numbers carry the sign of the side: white entries are zero or positive, black ones zero
// or negative.
struct PstCase {
    int piece;
    const char* square;
    int mg, eg;
};

// Several cases pair up across the board: the knight's 50 on e4 for white returns as -50 on e5 for
// black.
TEST(PieceSquareTables, WorkedValues) {
    const PstCase cases[] = {
        {make_piece(KNIGHT, WHITE), "e4", 50, 50},
        {make_piece(KNIGHT, BLACK), "e5", -50, -50},
        {make_piece(KING, WHITE), "g1", 120, 24},
        {make_piece(KING, WHITE), "e1", 90, 60},
        {make_piece(KING, BLACK), "g8", -120, -24},
        {make_piece(PAWN, WHITE), "e2", 35, 30},
        {make_piece(PAWN, WHITE), "e4", 50, 40},
        {make_piece(PAWN, WHITE), "e7", 35, 55},
        {make_piece(ROOK, WHITE), "a1", 0, 0},
        {make_piece(ROOK, WHITE), "d1", 5, 0},
        {make_piece(QUEEN, WHITE), "d1", 0, 20},
        // Corners and extremes of the diagrams.
        {make_piece(KING, WHITE), "a1", 140, 0},
        {make_piece(KING, WHITE), "d8", 20, 60},
        {make_piece(KING, WHITE), "e5", 50, 120},
        {make_piece(PAWN, WHITE), "a7", 10, 30},
        {make_piece(PAWN, WHITE), "h3", 20, 10},
        {make_piece(BISHOP, WHITE), "d4", 20, 30},
        {make_piece(BISHOP, WHITE), "c6", 16, 24},
        {make_piece(BISHOP, WHITE), "h8", 0, 0},
        {make_piece(QUEEN, WHITE), "e5", 0, 40},
        {make_piece(QUEEN, WHITE), "b7", 0, 16},
        {make_piece(ROOK, WHITE), "g6", 2, 0},
        {make_piece(KNIGHT, WHITE), "b1", 10, 10},
        {make_piece(PAWN, BLACK), "e7", -35, -30},
        {make_piece(PAWN, BLACK), "d2", -35, -55},
        {make_piece(QUEEN, BLACK), "d8", 0, -20},
    };
    for (const auto& c : cases) {
        const PstEntry& entry = pst[c.piece][sq(c.square)];
        EXPECT_EQ(entry.mg, c.mg) << PIECE_LETTERS[c.piece] << " on " << c.square;
        EXPECT_EQ(entry.eg, c.eg) << PIECE_LETTERS[c.piece] << " on " << c.square;
    }
}

TEST(PieceSquareTables, BlackMirrorsWhiteWithOppositeSign) {
    // Steps over white pieces only. White has the even piece index and the black piece of the same
    // type follows it.
    for (int piece = 0; piece < 12; piece += 2) {
        for (int s = 0; s < 64; ++s) {
            // XOR with 56 flips the rank and keeps the file: e2 is 12, and 12 ^ 56 = 52 is e7. So
            // a white pawn's 35 on e2 has to be -35 for a black pawn on e7.
            EXPECT_EQ(pst[piece + 1][s ^ 56].mg, -pst[piece][s].mg) << PIECE_LETTERS[piece] << square_name(s);
            EXPECT_EQ(pst[piece + 1][s ^ 56].eg, -pst[piece][s].eg) << PIECE_LETTERS[piece] << square_name(s);
            // The white tables are symmetric between the a-side and the h-side, and never negative.
            EXPECT_EQ(pst[piece][s].mg, pst[piece][s ^ 7].mg) << PIECE_LETTERS[piece] << square_name(s);
            // XOR with 7 flips the file and keeps the rank, so b1 (1) is compared with g1 (6).
            EXPECT_EQ(pst[piece][s].eg, pst[piece][s ^ 7].eg) << PIECE_LETTERS[piece] << square_name(s);
            EXPECT_GE(pst[piece][s].mg, 0);
            EXPECT_GE(pst[piece][s].eg, 0);
        }
    }
}

TEST(PieceSquareTables, RookAndQueenRows) {
    // The rook's first number depends on the file alone, so one row of eight serves for all ranks:
    // d1 gives 5 and g6 gives 2.
    const int rook_by_file[8] = {0, 2, 4, 5, 5, 4, 2, 0};
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(pst[make_piece(ROOK, WHITE)][s].mg, rook_by_file[s % 8]) << square_name(s);
        EXPECT_EQ(pst[make_piece(ROOK, WHITE)][s].eg, 0) << square_name(s);
        EXPECT_EQ(pst[make_piece(QUEEN, WHITE)][s].mg, 0) << square_name(s);
    }
}

}  // namespace
}  // namespace quellark::test
