#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "child_process.h"
#include "support/position_check.h"
#include "uci/uci.h"

namespace quellark {
namespace {

Position from_fen(const char* fen) {
    Position pos{};
    std::string error;
    EXPECT_TRUE(parse_fen(fen, pos, error)) << fen << ": " << error;
    return pos;
}

// Runs one position command on `pos` and returns what it printed.
std::string run_position(Position& pos, const std::string& text) {
    Position result = pos;
    const child::Result run = child::run("", true, [&] {
        parse_position(result, text);
        // The resulting position follows the printed lines, as raw bytes on a line of its own.
        std::fputs("\n@", stdout);
        std::fwrite(&result, sizeof result, 1, stdout);
    });
    EXPECT_TRUE(run.finished) << text;
    const std::size_t mark = run.out.rfind("\n@");
    if (mark == std::string::npos || run.out.size() - mark - 2 != sizeof(Position)) {
        ADD_FAILURE() << "no position came back for: " << text;
        return run.out;
    }
    std::memcpy(&pos, run.out.data() + mark + 2, sizeof(Position));
    return run.out.substr(0, mark);
}

struct Accepted {
    const char* command;
    const char* expected_fen;
};

const Accepted ACCEPTED[] = {
    {"startpos", START_FEN},
    {"", START_FEN},
    {"startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6"},
    {"   startpos    moves   e2e4  ", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
    // The first word is not examined; only the word after it can start the move list.
    {"moves e2e4", START_FEN},
    {"startpos e2e4 moves d2d4", START_FEN},
    {"nonsense moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
    {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", START_FEN},
    {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", START_FEN},
    {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves g1f3",
     "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -"},
    // Castling is written as the king's two-square move; other king and rook moves are normal.
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq -"},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq -"},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - moves e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ -"},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1f1", "r3k2r/8/8/8/8/8/8/R4K1R b kq -"},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves a1c1", "r3k2r/8/8/8/8/8/8/2R1K2R b Kkq -"},
    // En-passant captures, by white and by black.
    {"startpos moves e2e4 d7d5 e4e5 f7f5 e5f6", "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq -"},
    {"fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - moves e2e4 d4e3", "4k3/8/8/8/8/4p3/8/4K3 w - -"},
    // Promotions by their lower-case letter, with and without capture.
    {"fen k7/4P3/8/8/8/8/8/4K3 w - - moves e7e8q", "k3Q3/8/8/8/8/8/8/4K3 b - -"},
    {"fen k7/4P3/8/8/8/8/8/4K3 w - - moves e7e8n", "k3N3/8/8/8/8/8/8/4K3 b - -"},
    {"fen k4r2/4P3/8/8/8/8/8/4K3 w - - moves e7f8r", "k4R2/8/8/8/8/8/8/4K3 b - -"},
    {"fen 4k3/8/8/8/8/8/1p6/4K3 b - - moves b2b1b", "4k3/8/8/8/8/8/8/1b2K3 w - -"},
};

TEST(ParsePosition, AcceptedCommandsSetThePosition) {
    for (const Accepted& c : ACCEPTED) {
        Position pos = from_fen("8/8/8/8/8/8/8/k1K5 w - -");
        EXPECT_EQ(run_position(pos, c.command), "") << c.command;
        EXPECT_EQ(pos, from_fen(c.expected_fen)) << c.command;
        EXPECT_EQ(position_problem(pos), "") << c.command;
    }
}

struct Rejected {
    const char* command;
    const char* expected;  // the whole reply, or its start when it ends in "..."
};

const Rejected REJECTED[] = {
    {"startpos moves e2e5", "info string illegal move e2e5\n"},
    {"startpos moves e2e4 e2e4", "info string illegal move e2e4\n"},
    {"startpos moves e2e4 e7e5 e1g1", "info string illegal move e1g1\n"},
    {"startpos moves e2", "info string illegal move e2\n"},
    {"startpos moves i2i4", "info string illegal move i2i4\n"},
    {"startpos moves e2e4 f7f6 d1h5 a7a6", "info string illegal move a7a6\n"},
    {"fen 4k3/8/8/8/8/8/8/R3K2R w - - moves e1g1", "info string illegal move e1g1\n"},
    // A pawn reaching the last rank needs a lower-case promotion letter.
    {"fen k7/4P3/8/8/8/8/8/4K3 w - - moves e7e8Q", "info string illegal move e7e8Q\n"},
    {"fen k7/4P3/8/8/8/8/8/4K3 w - - moves e7e8", "info string illegal move e7e8\n"},
    // A move that leaves the own king attacked.
    {"fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - moves e2d3", "info string illegal move e2d3\n"},
    {"fen", "info string invalid FEN..."},
    {"fen moves e2e4", "info string invalid FEN..."},
    {"fen 8/8/8/8/8/8/8/8 w - -", "info string invalid FEN..."},
    {"fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "info string invalid FEN..."},
    {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "info string invalid FEN..."},
    {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "info string invalid FEN..."},
    {"fen k7/8/8/8/8/8/8/R3K3 w - -", "info string invalid FEN..."},
    {"fen k7/8/8/8/8/8/8/P3K3 w - -", "info string invalid FEN..."},
    {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves e2e5", "info string illegal move e2e5\n"},
};

TEST(ParsePosition, RejectedCommandsChangeNothingAndPrintOneLine) {
    for (const Rejected& c : REJECTED) {
        const Position before = from_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
        Position pos = before;
        const std::string out = run_position(pos, c.command);
        EXPECT_EQ(pos, before) << c.command;
        const std::string expected = c.expected;
        if (expected.ends_with("...")) {
            EXPECT_TRUE(out.starts_with(expected.substr(0, expected.size() - 3))) << c.command << " -> " << out;
            EXPECT_TRUE(out.ends_with("\n")) << c.command;
            EXPECT_EQ(out.find('\n'), out.size() - 1) << "more than one line for " << c.command << ": " << out;
        } else {
            EXPECT_EQ(out, expected) << c.command;
        }
    }
}

// Kings and knights wander for 400 plies, chosen by a fixed seed from the legal moves (a 2000-
// character command).
TEST(ParsePosition, FourHundredMoveGame) {
    Position expected = from_fen(START_FEN);
    std::mt19937 random(20240611);
    std::string command = "startpos moves";
    for (int ply = 0; ply < 400; ++ply) {
        Move moves[2 * MAX_MOVES];
        Move* end = generate_quiet(expected, generate_captures(expected, moves));
        std::vector<Move> legal, wanderers;
        for (Move* m = moves; m != end; ++m) {
            Position after = expected;
            UndoRecord undo;
            make_move(after, *m, undo);
            if (left_in_check(after)) continue;
            legal.push_back(*m);
            const int type = type_of(expected.board[move_from(*m)]);
            if ((type == KING || type == KNIGHT) && move_type(*m) != MT_CASTLE) wanderers.push_back(*m);
        }
        // A check that only another piece can answer is answered by any legal move.
        if (wanderers.empty()) wanderers = legal;
        ASSERT_FALSE(wanderers.empty()) << "ply " << ply;
        const Move m = wanderers[random() % wanderers.size()];
        char text[6];
        move_to_text(m, text);
        command += ' ';
        command += text;
        UndoRecord undo;
        make_move(expected, m, undo);
    }
    ASSERT_GT(command.size(), 2000u);
    Position pos = from_fen(START_FEN);
    EXPECT_EQ(run_position(pos, command), "");
    EXPECT_EQ(pos, expected);
}

}  // namespace
}  // namespace quellark
