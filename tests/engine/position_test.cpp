// The position command through the real binary. Positions are compared by the output of a short
// deterministic search (fingerprint), the only view of the board the protocol offers.
#include <string>
#include <vector>

#include "engine_helpers.h"

namespace engine_test {
namespace {

TEST_F(EngineTest, EquivalentPositionCommandsGiveTheSamePosition) {
    struct Case {
        std::string command, equivalent;
    };
    const Case cases[] = {
        {"position", "position startpos"},
        {"position moves e2e4", "position startpos"},
        {"position startpos e2e4 moves e2e4", "position startpos"},
        {"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "position startpos moves e2e4"},
        {"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b qkQK e3", "position startpos moves e2e4"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves d2d4 d7d5",
         "position startpos moves d2d4 d7d5"},
        // En-passant capture, castling and promotion decoded from plain coordinates.
        {"position startpos moves e2e4 g8f6 e4e5 d7d5 e5d6",
         "position fen rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
         "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq -"},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8n", "position fen N3k3/8/8/8/8/8/8/4K3 b - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(answer_to(engine, c.equivalent), std::vector<std::string>{});
        const std::string expected = fingerprint(engine);
        // Something else between, which the fingerprint must tell apart.
        ASSERT_TRUE(engine.send_line("position fen 4k3/8/8/8/8/8/8/R3K3 w Q -"));
        ASSERT_NE(fingerprint(engine), expected);
        EXPECT_EQ(answer_to(engine, c.command), std::vector<std::string>{});
        EXPECT_EQ(fingerprint(engine), expected);
    }
}

TEST_F(EngineTest, RejectedPositionCommandsSayWhyOnceAndChangeNothing) {
    const std::string rejected[] = {
        "position fen",
        "position fen moves e2e4",
        "position fen 8/8/8/8/8/8/8/8 w - -",
        "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9",
        "position fen 4k3/8/8/8/8/8/8/4R2K w - -",        // the side not to move is in check
        "position fen 4k3/8/8/8/8/8/8/P3K3 w - -",        // pawn on the first rank
        "position fen 4kk2/8/8/8/8/8/8/4K3 w - -",        // two black kings
        "position fen 4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - -",  // promoted pieces without missing pawns
        "position startpos moves e2e5",
        "position startpos moves e7e5",
        "position startpos moves e2e4 e7e5 e1g1",
        "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 e8g8",  // a legal prefix is not kept
        "position startpos moves e2e4 E7E5",
        "position startpos moves e2e4 e7e5 xyz",
        "position startpos moves a1",
        "position startpos moves 0000",
        "position startpos moves e2e4 e7e5 e2e4",
        "position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8",
        "position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8Q",
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1e2 e8e7 e2e1 e7e8 e1g1",  // rights gone
    };
    ASSERT_TRUE(engine.send_line("position startpos moves e2e4 c7c5 g1f3"));
    const std::string before = fingerprint(engine);
    for (const std::string& command : rejected) {
        SCOPED_TRACE(command);
        const std::vector<std::string> answer = answer_to(engine, command);
        ASSERT_EQ(answer.size(), 1u) << (answer.empty() ? "" : answer[0]);
        EXPECT_TRUE(answer[0].starts_with("info string ") && answer[0].size() > 12) << answer[0];
        EXPECT_EQ(fingerprint(engine), before);
    }
}

TEST_F(EngineTest, FourHundredMovePositionLineIsAccepted) {
    std::string line = "position startpos moves";
    for (int i = 0; i < 100; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    line += " e2e4";  // the 401st move shows that the whole line was played
    ASSERT_GT(line.size(), 2000u);
    EXPECT_EQ(answer_to(engine, line), std::vector<std::string>{});
    const std::string played = fingerprint(engine);
    ASSERT_TRUE(engine.send_line("position startpos moves e2e4"));
    EXPECT_EQ(fingerprint(engine), played);
}

}  // namespace
}  // namespace engine_test
