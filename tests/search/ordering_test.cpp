#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "fake_hooks.h"
#include "search/ordering.h"

namespace quellark {
namespace {

std::string text_of(Move m) {
    // Six bytes hold the longest text, a promotion such as a7a8q, and its terminating null.
    char text[6];
    move_to_text(m, text);
    return text;
}

// The moves of a list in the order the search tries them.
template <class ScoreOf>
std::vector<std::string> ordered(Move* moves, int end, ScoreOf score_of) {
    int scores[MAX_MOVES];
    // Sorts the caller's array in place; the scores are written beside it and dropped here.
    order_moves(moves, scores, end, score_of);
    std::vector<std::string> order;
    for (int i = 0; i < end; ++i) order.push_back(text_of(moves[i]));
    return order;
}

std::vector<std::string> capture_order(const char* fen) {
    const Position pos = fake::position(fen);
    Move moves[MAX_MOVES];
    // The generator returns the position after its last move, so the difference is the number of
    // moves.
    const int end = static_cast<int>(generate_captures(pos, moves) - moves);
    return ordered(moves, end, [&pos](Move m) { return capture_score(pos, m); });
}

// The table follows 6 * victim + 5 - attacker, counting pieces from pawn = 0: a pawn taking a rook
// gives 6 * 3 + 5 - 0 = 23. The worst capture of one victim still beats the best capture of the
// next cheaper one, as king takes knight, 6, beats pawn takes pawn, 5.
TEST(CaptureScore, VictimAttackerTable) {
    // Rows: victim pawn to queen; columns: attacker pawn to king.
    const int expected[5][6] = {
        {5, 4, 3, 2, 1, 0},       {11, 10, 9, 8, 7, 6},     {17, 16, 15, 14, 13, 12},
        {23, 22, 21, 20, 19, 18}, {29, 28, 27, 26, 25, 24},
    };
    // The rows stop at the queen, since a king is never captured.
    for (int victim = PAWN; victim <= QUEEN; ++victim) {
        for (int attacker = PAWN; attacker <= KING; ++attacker) {
            Position pos{};
            // Value-initialisation zeroes the board; the fill makes the squares empty without
            // relying on EMPTY being zero.
            std::fill(std::begin(pos.board), std::end(pos.board), EMPTY);
            pos.board[27] = make_piece(attacker, WHITE);  // d4
            pos.board[36] = make_piece(victim, BLACK);    // e5
            // Going from d4 to e5 is no legal capture for a rook or knight. The score depends on
            // the two pieces, not on how they move.
            EXPECT_EQ(capture_score(pos, make_move_code(27, 36, MT_NORMAL)), expected[victim][attacker])
                << "victim " << victim << " attacker " << attacker;
        }
    }
}

TEST(CaptureScore, EnPassantAndPromotions) {
    Position pos{};
    std::fill(std::begin(pos.board), std::end(pos.board), EMPTY);
    pos.board[52] = make_piece(PAWN, WHITE);  // e7, e8 empty
    pos.board[36] = make_piece(PAWN, WHITE);  // e5, d6 empty
    // The target square d6 is empty, so the victim cannot be read from it; the move must still
    // score as pawn takes pawn, 5.
    EXPECT_EQ(capture_score(pos, make_move_code(36, 43, MT_EP_CAPTURE)), 5);
    // Promotions without a capture are negative, so they sort below even king takes pawn, which
    // scores 0.
    EXPECT_EQ(capture_score(pos, make_move_code(52, 60, MT_PROMO_Q)), -1);
    EXPECT_EQ(capture_score(pos, make_move_code(52, 60, MT_PROMO_R)), -2);
    EXPECT_EQ(capture_score(pos, make_move_code(52, 60, MT_PROMO_B)), -3);
    EXPECT_EQ(capture_score(pos, make_move_code(52, 60, MT_PROMO_N)), -4);
    // A capturing promotion scores as a pawn taking the victim, whatever the new piece.
    pos.board[61] = make_piece(ROOK, BLACK);  // f8
    // The loop needs the promotion codes to be consecutive from knight to queen.
    for (int type = MT_PROMO_N; type <= MT_PROMO_Q; ++type)
        EXPECT_EQ(capture_score(pos, make_move_code(52, 61, type)), 23) << "type " << type;
}

TEST(OrderMoves, StableDescendingOrderWithScoresBeside) {
    // These small numbers serve only as indexes into score_of_move, whose entry 0 is not used.
    Move moves[] = {1, 2, 3, 4, 5, 6, 7};
    const int score_of_move[] = {0, 3, 5, 5, -1, 5, 3, 0};
    int scores[7];
    order_moves(moves, scores, 7, [&](Move m) { return score_of_move[m]; });
    // Moves 2, 3 and 5 tie at 5, and moves 1 and 6 at 3; each group keeps its input order. Move 7
    // follows with 0 and move 4 with -1.
    EXPECT_EQ(std::vector<Move>(moves, moves + 7), (std::vector<Move>{2, 3, 5, 1, 6, 7, 4}));
    EXPECT_EQ(std::vector<int>(scores, scores + 7), (std::vector<int>{5, 5, 5, 3, 3, 0, -1}));
}

// The scores behind the expected order are 29, 28, 23, 4 and 0 for the captures, then -1 to -4 for
// the promotions.
TEST(CaptureOrder, VictimFirstThenCheapestAttackerThenPlainPromotions) {
    // Pawn and knight both take the queen; the pawn also takes a rook, the knight and the king a
    // pawn; the a-pawn promotes without capturing.
    EXPECT_EQ(capture_order("7k/P7/8/2r1q3/3P4/5N2/7p/6K1 w - -"),
              (std::vector<std::string>{"d4e5", "f3e5", "d4c5", "f3h2", "g1h2", "a7a8q", "a7a8r", "a7a8b",
                                        "a7a8n"}));
}

// The four captures on a8 tie at 23, so their queen-first order comes from the generator and
// survives only because the sort is stable. The pushes to b8 score -1 to -4 and are ordered by
// score.
TEST(CaptureOrder, CapturingPromotionsKeepQueenRookBishopKnight) {
    EXPECT_EQ(capture_order("r6k/1P6/8/8/8/8/8/K7 w - -"),
              (std::vector<std::string>{"b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8q", "b7b8r", "b7b8b", "b7b8n"}));
}

TEST(CaptureOrder, EqualScoresKeepGeneratorOrder) {
    // b4xa5, b4xc5 and d5xc6 en passant all score 5.
    const Position pos = fake::position("4k3/8/8/p1pP4/1P6/8/8/4K3 w - c6");
    Move moves[MAX_MOVES];
    const int end = static_cast<int>(generate_captures(pos, moves) - moves);
    std::vector<std::string> generated;
    for (int i = 0; i < end; ++i) {
        EXPECT_EQ(capture_score(pos, moves[i]), 5);
        generated.push_back(text_of(moves[i]));
    }
    // The texts in generated were copied earlier, because this call sorts moves in place.
    EXPECT_EQ(ordered(moves, end, [&pos](Move m) { return capture_score(pos, m); }), generated);
}

// The quiet moves in the order the search tries them: those with a history score, then the others.
std::vector<std::string> quiet_order(const Position& pos, Move* generated, int end) {
    Move scored[MAX_MOVES];
    int scores[MAX_MOVES];
    // Starting at -1 makes the sum check fail if the call leaves it unset; 0 could pass unnoticed
    // when every move has a score.
    int unscored = -1;
    // Moves with a positive history score go to scored, best first, and count says how many. The
    // others stay in generated, packed at its front in their old order, and unscored says how
    // many.
    const int count = order_quiet_moves(pos, generated, end, scored, scores, unscored);
    EXPECT_EQ(count + unscored, end);
    std::vector<std::string> order;
    for (int i = 0; i < count; ++i) {
        EXPECT_GT(scores[i], 0);
        EXPECT_EQ(scores[i], quiet_score(pos, scored[i]));
        order.push_back(text_of(scored[i]));
    }
    for (int i = 0; i < unscored; ++i) order.push_back(text_of(generated[i]));
    return order;
}

// The reference order: the generated list stably sorted by descending history score.
std::vector<std::string> by_history(const Position& pos, const Move* moves, int end) {
    std::vector<std::pair<int, std::string>> generated;
    for (int i = 0; i < end; ++i) generated.emplace_back(quiet_score(pos, moves[i]), text_of(moves[i]));
    // Only the scores are compared, so ties keep generator order. Comparing whole pairs would
    // break ties by move text instead.
    std::stable_sort(generated.begin(), generated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> expected;
    for (const auto& entry : generated) expected.push_back(entry.second);
    return expected;
}

class QuietOrder : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        std::memset(history, 0, sizeof history);
        std::memset(history_squares, 0, sizeof history_squares);
    }
    // The search marks a square as it credits it; these tests write the table directly.
    static void mark_scored_squares() {
        for (int code = 0; code < 12; ++code) {
            history_squares[code] = 0;
            for (int to = 0; to < 64; ++to)
                if (history[code][to] != 0) history_squares[code] |= Bitboard{1} << to;
        }
    }
};

TEST_F(QuietOrder, HistoryScoresPickedDescendingTiesInGeneratorOrder) {
    const Position pos = fake::position(START_FEN);
    // An entry is found by piece code and target square; the square the move starts from plays no
    // part.
    history[make_piece(PAWN, WHITE)][28] = 5;    // e4
    history[make_piece(KNIGHT, WHITE)][21] = 3;  // f3
    history[make_piece(PAWN, WHITE)][27] = 3;    // d4
    history[make_piece(PAWN, WHITE)][19] = 1;    // d3
    history[make_piece(PAWN, BLACK)][28] = 9;    // another piece code: irrelevant to white moves

    Move moves[MAX_MOVES];
    const int end = static_cast<int>(generate_quiet(pos, moves) - moves);
    const std::vector<std::string> expected = by_history(pos, moves, end);
    const std::vector<std::string> order = quiet_order(pos, moves, end);
    EXPECT_EQ(order, expected);
    // The start position has 16 pawn moves and 4 knight moves.
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(order[0], "e2e4");
    // The two moves scoring 3 take places 1 and 2, with their order checked against the reference
    // above, so d2d3 with its 1 comes fourth.
    EXPECT_EQ(order[3], "d2d3");
}

TEST_F(QuietOrder, RandomHistoryGivesTheStableDescendingOrder) {
    const Position pos = fake::position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    // The standard fixes the output of mt19937 for a given seed, so a failing round can be
    // repeated on any platform. Taking the remainder keeps that property, which a library
    // distribution would not promise.
    std::mt19937 rng(7);
    // Four of the ten values are zero and 1 appears twice, which makes both unscored moves and
    // ties frequent.
    const int values[] = {0, 0, 0, 0, 1, 1, 2, 3, 7, 40};
    for (int round = 0; round < 50; ++round) {
        for (auto& row : history)
            for (auto& entry : row) entry = values[rng() % std::size(values)];
        Move moves[MAX_MOVES];
        const int end = static_cast<int>(generate_quiet(pos, moves) - moves);
        const std::vector<std::string> expected = by_history(pos, moves, end);  // before the list is reordered
        ASSERT_EQ(quiet_order(pos, moves, end), expected) << "round " << round;
    }
}

// The quiet moves in the order of the search's supply: the castles and pawn steps through
// order_quiet_moves, the pieces' target sets through order_quiet_piece_moves, the scored moves of
// both first, then the unscored castles and pawn steps, then each piece's remaining targets.
std::vector<std::string> supply_order(const Position& pos) {
    Move head[MAX_MOVES], scored[MAX_MOVES];
    int scores[MAX_MOVES];
    PieceTargets pieces[16];
    int unscored = 0;
    const int listed = static_cast<int>(generate_castles_and_pawn_steps_for<WHITE>(pos, head) - head);
    int count = order_quiet_moves(pos, head, listed, scored, scores, unscored);
    const int piece_count = quiet_piece_targets_for<WHITE>(pos, pieces);
    count = order_quiet_piece_moves(pos, pieces, piece_count, scored, scores, count);
    std::vector<std::string> order;
    for (int i = 0; i < count; ++i) order.push_back(text_of(scored[i]));
    for (int i = 0; i < unscored; ++i) order.push_back(text_of(head[i]));
    for (int i = 0; i < piece_count; ++i) {
        Move moves[MAX_MOVES];
        const Move* end = emit_targets(pieces[i].from, pieces[i].targets, moves);
        for (const Move* m = moves; m != end; ++m) order.push_back(text_of(*m));
    }
    return order;
}

TEST_F(QuietOrder, PieceByPieceSupplyGivesTheStableDescendingOrder) {
    // Castles both ways, pinned and free pieces of every kind, and nine queens' worth of targets.
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        START_FEN,
        "4k3/8/8/8/4r3/8/3NB3/R3K2R w KQ -",
        "QQQ5/QQQ5/QQQ5/6k1/8/8/8/RN2K1NR w - -",
    };
    std::mt19937 rng(11);
    const int values[] = {0, 0, 0, 0, 0, 1, 2, 3, 7, 40};
    for (const char* fen : fens) {
        const Position pos = fake::position(fen);
        for (int round = 0; round < 30; ++round) {
            for (auto& row : history)
                for (auto& entry : row) entry = round == 0 ? 0 : values[rng() % std::size(values)];
            mark_scored_squares();
            Move moves[MAX_MOVES];
            const int end = static_cast<int>(generate_quiet(pos, moves) - moves);
            ASSERT_EQ(supply_order(pos), by_history(pos, moves, end)) << fen << " round " << round;
        }
    }
}

TEST_F(QuietOrder, ZeroHistoryKeepsGeneratorOrder) {
    const Position pos = fake::position("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq -");
    Move moves[MAX_MOVES];
    const int end = static_cast<int>(generate_quiet(pos, moves) - moves);
    std::vector<std::string> generated;
    for (int i = 0; i < end; ++i) {
        EXPECT_EQ(quiet_score(pos, moves[i]), 0);
        generated.push_back(text_of(moves[i]));
    }
    // No entry is positive, so the whole list comes back through the unscored part.
    EXPECT_EQ(quiet_order(pos, moves, end), generated);
    // With no history to outrank it, king-side castling is the first quiet move tried.
    EXPECT_EQ(generated.front(), "e8g8");
}

}  // namespace
}  // namespace quellark
