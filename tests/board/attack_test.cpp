// The attack test: square_attacked, in_check and left_in_check.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/movegen.h"
#include "board_support.h"

namespace quellark::test {
namespace {

struct CheckCase {
    const char* fen;
    bool in_check;
};

TEST(InCheck, Cases) {
    const CheckCase cases[] = {
        // Pawns attack diagonally forward only.
        {"4k3/8/8/3p4/4K3/8/8/8 w - -", true},
        {"4k3/8/8/5p2/4K3/8/8/8 w - -", true},
        {"4k3/8/8/4p3/4K3/8/8/8 w - -", false},
        {"4k3/8/8/8/4K3/3p4/8/8 w - -", false},
        {"4k3/8/8/8/4K3/5p2/8/8 w - -", false},
        {"8/8/8/4k3/3P4/8/8/4K3 b - -", true},
        {"8/8/8/4k3/5P2/8/8/4K3 b - -", true},
        {"8/8/3P4/4k3/8/8/8/4K3 b - -", false},
        {"8/8/8/4k3/8/4P3/8/4K3 b - -", false},
        // A piece of either colour between a slider and the king blocks it.
        {"4k3/8/8/8/4r3/8/8/4K3 w - -", true},
        {"4k3/8/8/8/4r3/8/4N3/4K3 w - -", false},
        {"4k3/8/8/8/4r3/4p3/8/4K3 w - -", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - -", true},
        {"4k3/8/8/8/8/8/8/r2NK3 w - -", false},
        {"4k3/8/8/b7/8/8/8/4K3 w - -", true},
        {"4k3/8/8/b7/8/8/3P4/4K3 w - -", false},
        {"4k3/8/8/8/8/8/8/q3K3 w - -", true},
        {"4k3/8/8/q7/8/8/8/4K3 w - -", true},
        {"4k3/8/8/8/q7/8/8/4K3 w - -", false},
        {"4k3/8/8/8/8/q7/8/4K3 w - -", false},
        // Sliders of the wrong kind do not attack.
        {"4k3/8/8/8/4b3/8/8/4K3 w - -", false},
        {"4k3/8/8/r7/8/8/8/4K3 w - -", false},
        {"4k3/8/8/8/8/3n4/8/4K3 w - -", true},
        {"4k3/8/8/8/8/8/5n2/4K3 w - -", false},
        {"4k3/8/8/8/8/4n3/8/4K3 w - -", false},
        {"8/8/8/8/8/8/3k4/4K3 w - -", true},
        {"8/8/8/8/8/3k4/8/4K3 w - -", false},
        // Only the side to move counts: black is in check here, white is not.
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", false},
        {"4k3/8/8/8/8/8/8/4R1K1 b - -", true},
    };
    for (const auto& c : cases) EXPECT_EQ(in_check(from_fen(c.fen)), c.in_check) << c.fen;
    EXPECT_TRUE(left_in_check(from_fen("4k3/8/8/8/8/8/8/4R1K1 w - -")));
    EXPECT_FALSE(left_in_check(from_fen("4k3/8/8/8/8/8/8/4R1K1 b - -")));
}

struct RejectedMove {
    const char* fen;
    const char* move;  // as describe() writes it
    bool listed_as_capture;
};

// Moves the generators list that the legality test must then reject.
TEST(LeftInCheck, RejectsWhatTheGeneratorsList) {
    const RejectedMove cases[] = {
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e2d3", false},             // pinned bishop leaves the file
        {"4k3/8/8/8/1b6/8/3N4/4K3 w - -", "d2b3", false},             // pinned knight
        {"4k3/8/8/8/8/1n6/3r4/4K3 w - -", "e1d2", true},              // king takes a defended rook
        {"8/8/8/3k4/8/3K4/8/8 w - -", "d3d4", false},                 // next to the other king
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6", "b5c6 ep", true},            // both pawns leave the rank
        {"4k3/8/8/8/8/8/7b/R3K2R w KQ -", "e1g1 castle", false},      // lands on an attacked square
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ -", "e1c1 castle", false},
        {"4k3/8/8/8/8/8/8/4K2r w - -", "e1f1", false},                // walks along the checking rank
    };
    for (const auto& c : cases) {
        const Position pos = from_fen(c.fen);
        Move list[MAX_MOVES];
        const Move* end = c.listed_as_capture ? generate_captures(pos, list) : generate_quiet(pos, list);
        const Move* found = std::find_if(static_cast<const Move*>(list), end, [&](Move m) { return describe(m) == c.move; });
        ASSERT_NE(found, end) << c.move << " not listed in " << c.fen;
        Position after = pos;
        UndoRecord undo;
        make_move(after, *found, undo);
        EXPECT_TRUE(left_in_check(after)) << c.move << " in " << c.fen;
    }
}

TEST(LeftInCheck, AcceptsLegalMoves) {
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e1d1"},
        {"8/8/8/3k4/8/3K4/8/8 w - -", "d3c3"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "e1g1 castle"},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", "e1c1 castle"},  // b1 may be attacked
        {"8/8/8/2Pp3r/8/8/8/K3k3 w - d6", "c5d6 ep"},
    };
    for (const auto& c : cases) {
        bool seen = false;
        for (Move m : legal_moves(from_fen(c.fen))) seen |= describe(m) == c.move;
        EXPECT_TRUE(seen) << c.move << " is legal in " << c.fen;
    }
}

// square_attacked for every square and both colours, along random games from every suite
// position, against a test that walks every piece's reach square by square.
TEST(SquareAttacked, AgreesWithASlowTestAlongRandomGames) {
    for (const PerftCase& entry : perft_suite()) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            for (const Position& pos : random_line(entry.fen, seed, 60)) {
                for (int colour : {WHITE, BLACK})
                    for (int s = 0; s < 64; ++s)
                        ASSERT_EQ(square_attacked(pos, colour, s), slow_attacked(pos, colour, s))
                            << entry.fen << " seed " << seed << ": colour " << colour << " on " << square_name(s);
                EXPECT_EQ(in_check(pos), slow_attacked(pos, pos.side ^ 1, pos.king_square[pos.side]));
            }
        }
    }
}

// Our pieces pinned to our king, found by walking the eight lines out of the king square.
Bitboard slow_pinned(const Position& pos) {
    const int us = pos.side, king = pos.king_square[us];
    Bitboard pinned = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const bool straight = !df || !dr;
            int first = -1;
            for (int f = king % 8 + df, r = king / 8 + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
                const int p = pos.board[r * 8 + f];
                if (p == EMPTY) continue;
                if (first < 0) {
                    if ((p & 1) != us) break;
                    first = r * 8 + f;
                    continue;
                }
                const int type = p >> 1;
                if ((p & 1) != us && (type == QUEEN || type == (straight ? ROOK : BISHOP)))
                    pinned |= Bitboard{1} << first;
                break;
            }
        }
    }
    return pinned;
}

TEST(PinnedPieces, MatchALineWalkAlongRandomGames) {
    const struct {
        const char* fen;
        const char* pinned;
    } fixed[] = {
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e2"},        // on the file
        {"4k3/8/8/8/1b6/8/3N4/4K3 w - -", "d2"},        // on a diagonal
        {"4k3/8/8/8/1b6/2P5/3N4/4K3 w - -", ""},        // two pieces between: neither is pinned
        {"4k3/8/8/8/1b6/2p5/3N4/4K3 w - -", ""},        // an enemy piece between shields the knight
        {"4k3/8/8/8/4q3/8/4R3/4K3 w - -", "e2"},
        {"4k3/8/8/8/8/8/4R3/4K2q w - -", ""},           // a queen beside the king pins nothing
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6", ""},           // two pawns on the rank
        {"1k6/8/8/4b3/8/2Q5/1K2R2r/8 w - -", "e2 c3"},
        {"4k3/3r4/8/1B6/8/8/8/4K3 b - -", "d7"},        // black to move
    };
    for (const auto& c : fixed) {
        const Position pos = from_fen(c.fen);
        EXPECT_EQ(names_of(pinned_pieces(pos)), c.pinned) << c.fen;
        EXPECT_EQ(names_of(slow_pinned(pos)), c.pinned) << c.fen;
    }
    for (const PerftCase& entry : perft_suite())
        for (unsigned seed = 1; seed <= 4; ++seed)
            for (const Position& pos : random_line(entry.fen, seed, 60))
                ASSERT_EQ(names_of(pinned_pieces(pos)), names_of(slow_pinned(pos))) << entry.fen << " seed " << seed;
}

// The one pass over the king's lines gives in_check, and the pinned pieces with the king's square
// or, in check, every square.
TEST(Exposure, AgreesWithInCheckAndPinsAlongRandomGames) {
    const char* fixed[] = {
        "4k3/8/8/8/8/8/8/4R1K1 b - -",    // check along the file
        "4k3/8/8/1B6/8/8/8/4K3 b - -",    // along the diagonal
        "4k3/4r3/8/8/8/8/4B3/4K3 w - -",  // a pin, no check
        "4k3/8/3N4/8/8/8/8/4K3 b - -",    // a knight's check
        "4k3/3P4/8/8/8/8/8/4K3 b - -",    // a pawn's
        "4k3/8/8/8/8/8/3q4/4K3 w - -",    // a queen beside the king
    };
    auto check = [](const Position& pos, const std::string& where) {
        const Exposure found = exposure(pos);
        ASSERT_EQ(found.checked, in_check(pos)) << where;
        const Bitboard expected =
            in_check(pos) ? ~Bitboard{0} : pinned_pieces(pos) | square_bb(pos.king_square[pos.side]);
        ASSERT_EQ(names_of(found.exposing), names_of(expected)) << where;
    };
    for (const char* fen : fixed) check(from_fen(fen), fen);
    for (const PerftCase& entry : perft_suite())
        for (unsigned seed = 1; seed <= 4; ++seed)
            for (const Position& pos : random_line(entry.fen, seed, 60))
                check(pos, std::string(entry.fen) + " seed " + std::to_string(seed));
}

// A move let through without the attack test must really be legal.
TEST(LegalityShortcut, SkipsOnlyMovesThatCannotExposeTheKing) {
    for (const PerftCase& entry : perft_suite()) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            for (const Position& pos : random_line(entry.fen, seed, 60)) {
                const Bitboard exposing = exposure(pos).exposing;
                Move list[MAX_MOVES];
                for (auto generate : {generate_captures, generate_quiet}) {
                    const Move* end = generate(pos, list);
                    for (const Move* m = list; m != end; ++m) {
                        if (needs_legality_test(*m, exposing)) continue;
                        Position after = pos;
                        UndoRecord undo;
                        make_move(after, *m, undo);
                        ASSERT_FALSE(left_in_check(after)) << describe(*m) << " from " << entry.fen << " seed " << seed;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace quellark::test
