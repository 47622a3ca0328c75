// Move generators: the exact order of both stages, the castling conditions, and the list bound.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/fen.h"
#include "board/movegen.h"
#include "board_support.h"

namespace quellark::test {
namespace {

using Moves = std::vector<std::string>;

struct OrderCase {
    const char* fen;
    Moves expected;
};

TEST(GenerateCaptures, ExactOrder) {
    const OrderCase cases[] = {
        {START_FEN, {}},
        // Promotion captures toward the a-file, toward the h-file, then pushes; queen first.
        {"r1n1k3/1P6/8/8/8/8/8/4K3 w - -",
         {"b7a8 q", "b7a8 r", "b7a8 b", "b7a8 n", "b7c8 q", "b7c8 r", "b7c8 b", "b7c8 n", "b7b8 q", "b7b8 r",
          "b7b8 b", "b7b8 n"}},
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - -",
         {"b2a1 q", "b2a1 r", "b2a1 b", "b2a1 n", "b2c1 q", "b2c1 r", "b2c1 b", "b2c1 n", "b2b1 q", "b2b1 r",
          "b2b1 b", "b2b1 n"}},
        // Pawn captures by group, en passant after them (the a-file side first), then pieces.
        {"4k3/8/5n1n/2PpP1P1/8/2p5/8/1N2K3 w - d6", {"g5f6", "e5f6", "g5h6", "e5d6 ep", "c5d6 ep", "b1c3"}},
        {"4k3/8/8/8/3pPp2/8/8/4K3 b - e3", {"f4e3 ep", "d4e3 ep"}},
        {"4k3/8/8/8/8/8/8/4K3 w - e6", {}},  // nobody to take en passant
        // No capture wraps around the board edge.
        {"4k3/8/8/P6r/8/8/8/4K3 w - -", {}},
        {"4k3/r7/8/7P/8/8/8/4K3 w - -", {}},
        {"4k3/8/8/8/p7/8/7R/4K3 b - -", {}},
        {"4k3/8/8/8/N6p/8/8/4K3 b - -", {}},
        {"4k3/P6r/8/8/8/8/8/4K3 w - -", {"a7a8 q", "a7a8 r", "a7a8 b", "a7a8 n"}},
        {"4k3/8/8/8/8/8/R6p/4K3 b - -", {"h2h1 q", "h2h1 r", "h2h1 b", "h2h1 n"}},
        // Pieces one by one in ascending squares, each piece's targets ascending.
        {"4k3/p6p/8/8/8/8/8/Rn2K1nR w - -", {"a1b1", "a1a7", "h1g1", "h1h7"}},
        {"4k3/8/8/2n1n3/3Q4/2nNn3/8/4K3 w - -",
         {"d3c5", "d3e5", "d4c3", "d4e3", "d4c5", "d4e5"}},
        // The king from king_square, last; a capture onto a defended square is still listed.
        {"4k3/8/8/8/8/1n6/3r4/4K3 w - -", {"e1d2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(captures_of(from_fen(c.fen)), c.expected) << c.fen;
}

TEST(GenerateQuiet, ExactOrder) {
    const OrderCase cases[] = {
        {START_FEN,
         {"a2a4 double", "b2b4 double", "c2c4 double", "d2d4 double", "e2e4 double", "f2f4 double", "g2g4 double",
          "h2h4 double", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "b1a3", "b1c3", "g1f3",
          "g1h3"}},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
         {"a7a5 double", "b7b5 double", "c7c5 double", "d7d5 double", "e7e5 double", "f7f5 double", "g7g5 double",
          "h7h5 double", "a7a6", "b7b6", "c7c6", "d7d6", "e7e6", "f7f6", "g7g6", "h7h6", "b8a6", "b8c6", "g8f6",
          "g8h6"}},
        // Pawns, then knights, bishops, rooks, queens and the king.
        {"7k/8/8/8/8/8/6PP/3QRBNK w - -",
         {"g2g4 double", "h2h4 double", "g2g3", "h2h3", "g1e2", "g1f3", "g1h3", "f1e2", "f1d3", "f1c4", "f1b5",
          "f1a6", "e1e2", "e1e3", "e1e4", "e1e5", "e1e6", "e1e7", "e1e8", "d1a1", "d1b1", "d1c1", "d1c2", "d1d2",
          "d1e2", "d1b3", "d1d3", "d1f3", "d1a4", "d1d4", "d1g4", "d1d5", "d1h5", "d1d6", "d1d7", "d1d8"}},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - -", {"e2e3", "e1d1", "e1f1", "e1d2", "e1f2"}},  // e4 blocked: no double
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", {"e1d1", "e1f1", "e1d2", "e1f2"}},          // e3 blocked: no step
        {"k7/4P3/8/8/8/8/8/7K w - -", {"h1g1", "h1g2", "h1h2"}},  // a push to the last rank is a capture-stage move
        {"k7/8/8/8/8/8/3p4/7K b - -", {"a8a7", "a8b7", "a8b8"}},
    };
    for (const auto& c : cases) EXPECT_EQ(quiets_of(from_fen(c.fen)), c.expected) << c.fen;
}

struct CastleCase {
    const char* fen;
    Moves castles;  // in the order listed
};

TEST(GenerateQuiet, CastlingConditions) {
    const CastleCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1 castle", "e1c1 castle"}},
        {"4k3/8/8/8/8/8/8/R3K2R w K -", {"e1g1 castle"}},
        {"4k3/8/8/8/8/8/8/R3K2R w Q -", {"e1c1 castle"}},
        {"4k3/8/8/8/8/8/8/R3K2R w - -", {}},
        {"4k3/8/8/8/8/8/8/R3K2R w kq -", {}},                  // black's rights are not white's
        {"4k3/8/8/8/8/6n1/8/R3K2R w KQ -", {"e1c1 castle"}},   // f1 attacked
        {"5rk1/8/8/8/8/8/8/R3K2R w KQ -", {"e1c1 castle"}},    // f1 attacked
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ -", {}},                // e1 attacked
        {"4k3/8/8/b7/8/8/8/R3K2R w KQ -", {}},                 // e1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1 castle"}},    // d1 attacked
        {"4k3/8/8/8/8/8/7b/R3K2R w KQ -", {"e1g1 castle", "e1c1 castle"}},  // g1 left to the legality test
        {"6rk/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1 castle", "e1c1 castle"}},
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1 castle", "e1c1 castle"}},  // c1 likewise
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1 castle", "e1c1 castle"}},  // b1 may be attacked
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ -", {}},                // pieces between
        {"4k3/8/8/8/8/8/8/R2nK2R w KQ -", {"e1g1 castle"}},
        {"4k3/8/8/8/8/8/8/R3Kn1R w KQ -", {"e1c1 castle"}},
        {"4k3/8/8/8/8/8/8/Rn2K2R w KQ -", {"e1g1 castle"}},    // b1 must be empty
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", {"e8g8 castle", "e8c8 castle"}},
        {"r3k2r/8/8/8/8/8/8/4K3 b KQ -", {}},
        {"r3k2r/8/8/8/8/8/8/4KR2 b kq -", {"e8c8 castle"}},
        {"r3k2r/8/8/8/8/8/8/3RK3 b kq -", {"e8g8 castle"}},
        {"r3k2r/8/8/8/8/8/8/4R1K1 b kq -", {}},
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 b kq -", {"e8g8 castle", "e8c8 castle"}},
        {"rn2k1nr/8/8/8/8/8/8/4K3 b kq -", {}},
    };
    for (const auto& c : cases) {
        Moves castles;
        for (const std::string& m : quiets_of(from_fen(c.fen)))
            if (m.ends_with("castle")) castles.push_back(m);
        EXPECT_EQ(castles, c.castles) << c.fen;
        // Castles come first in the list.
        const Moves all = quiets_of(from_fen(c.fen));
        EXPECT_EQ(Moves(all.begin(), all.begin() + static_cast<long>(std::min(all.size(), castles.size()))), castles)
            << c.fen;
    }
}

TEST(GenerateQuiet, CastleMoveValues) {
    Move list[MAX_MOVES];
    const Position white = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    ASSERT_EQ(generate_quiet(white, list) - list >= 2, true);
    EXPECT_EQ(list[0], 4484u);
    EXPECT_EQ(list[1], 4228u);
    const Position black = from_fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
    ASSERT_EQ(generate_quiet(black, list) - list >= 2, true);
    EXPECT_EQ(list[0], 8124u);
    EXPECT_EQ(list[1], 7868u);
}

TEST(Generators, WriteOnlyFromTheGivenStartAndReturnTheEnd) {
    // Moves go one after another from the place given; nothing is written past the returned end.
    const Position pos = from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Move list[3 * MAX_MOVES];
    std::fill(std::begin(list), std::end(list), 0xDEADBEEFu);
    Move* const captures_end = generate_captures(pos, list + 5);
    Move* const quiet_end = generate_quiet(pos, captures_end);
    EXPECT_EQ(captures_end - (list + 5), 8);
    EXPECT_EQ(quiet_end - captures_end, 40);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i], 0xDEADBEEFu);
    for (Move* m = quiet_end; m != std::end(list); ++m) ASSERT_EQ(*m, 0xDEADBEEFu);
    EXPECT_EQ(generate_captures(from_fen(START_FEN), list), list);
}

// The fullest lists found by a search over accepted positions (at most 16 pieces per side,
// promoted pieces no more than missing pawns), for both colours: 217 quiet moves and 101
// captures. Each stage must fit its MAX_MOVES list; the perft suite checks the moves themselves.
TEST(Generators, WorstAcceptedPositionsFitTheList) {
    const struct {
        const char* fen;
        const char* stage;
    } cases[] = {
        {"1R4Q1/3Q4/Q4Q1N/2Q4B/4Q2N/1Q5B/3Q1K1k/Q5R1 w - -", "quiet"},
        {"q5r1/3q1k1K/1q5b/4q2n/2q4b/q4q1n/3q4/1r4q1 b - -", "quiet"},
        {"Q4Q2/2Q4R/4Q3/1Q4Q1/3Q4/1K3Q2/R6Q/1kBNBN2 w - -", "quiet"},
        {"1Kbnbn2/r6q/1k3q2/3q4/1q4q1/4q3/2q4r/q4q2 b - -", "quiet"},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -", "quiet"},
        {"Kbnn1kb1/PP1q4/q4q2/2q4q/4q3/1q4q1/3q4/r6r b - -", "quiet"},
        {"1n1b1n1n/P1P1P1P1/2N1N1N1/2rRbRp1/1pKp1r1q/2BNQNQ1/1q1p4/2Bkr1n1 w - -", "captures"},
        {"2bKR1N1/1Q1P4/2bnqnq1/1PkP1R1Q/2RrBrP1/2n1n1n1/p1p1p1p1/1N1B1N1N b - -", "captures"},
        {"n1r1q1n1/1P1P1P1P/1N1N1N2/1qRrRn2/n1r1pKbk/1QNBNB2/b2N4/1b1q1q2 w - -", "captures"},
        {"1B1Q1Q2/B2n4/1qnbnb2/N1R1PkBK/1QrRrN2/1n1n1n2/1p1p1p1p/N1R1Q1N1 b - -", "captures"},
        {"2q1q1q1/PP1P1P1P/kb1N1N2/BnQbRqRq/4nKq1/rQqQrB2/8/1qQq4 w - -", "captures"},
        {"1QqQ4/8/RqQqRb2/4NkQ1/bNqBrQrQ/KB1n1n2/pp1p1p1p/2Q1Q1Q1 b - -", "captures"},
    };
    for (const auto& c : cases) {
        Position pos{};
        std::string error;
        ASSERT_TRUE(parse_fen(c.fen, pos, error)) << c.fen << ": " << error;
        Move list[4 * MAX_MOVES];
        const long captures = generate_captures(pos, list) - list;
        const long quiet = generate_quiet(pos, list) - list;
        EXPECT_LE(captures, MAX_MOVES) << c.fen << " (built for the " << c.stage << " stage)";
        EXPECT_LE(quiet, MAX_MOVES) << c.fen << " (built for the " << c.stage << " stage)";
    }
}

}  // namespace
}  // namespace quellark::test
