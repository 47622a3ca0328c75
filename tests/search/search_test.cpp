#include <gtest/gtest.h>

#include <cstring>

#include "board/notation.h"
#include "fake_hooks.h"
#include "search/ordering.h"
#include "search/search.h"

namespace quellark {
namespace {

constexpr const char* MATED = "7k/6Q1/6K1/8/8/8/8/8 b - -";
constexpr const char* STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - -";
// A lone white king in the corner: a1b1, a1a2 and a1b2 are its only moves, and nothing can capture.
constexpr const char* THREE_MOVES = "7k/8/8/8/8/8/8/K7 w - -";

class SearchTest : public testing::Test {
protected:
    void SetUp() override {
        fake::install();
        std::memset(history, 0, sizeof history);
    }
    PvLine pv{};
};

long history_sum() {
    long sum = 0;
    for (const auto& row : history)
        for (const int entry : row) sum += entry;
    return sum;
}

int history_of(const Position& pos, const char* word) {
    const Move m = text_to_move(pos, word);
    return history[pos.board[move_from(m)]][move_to(m)];
}

TEST_F(SearchTest, MatedSideScoresPlyMinusMateWhateverTheWindow) {
    Position pos = fake::position(MATED);
    pv[0] = 123;
    EXPECT_EQ(search(pos, 3, -INF, INF, 1, pv), -31997);
    EXPECT_EQ(pv[0], 0u);
    EXPECT_EQ(search(pos, 0, -INF, INF, 1, pv), -32000);
    EXPECT_EQ(search(pos, 0, 50, 60, 2, pv), -32000);
    EXPECT_EQ(pv[0], 0u);
}

TEST_F(SearchTest, StalemateScoresZeroOutsideANarrowWindow) {
    Position pos = fake::position(STALEMATED);
    EXPECT_EQ(search(pos, 0, 50, 60, 1, pv), 0);
    EXPECT_EQ(search(pos, 4, -INF, INF, 3, pv), 0);
    EXPECT_EQ(pv[0], 0u);
}

TEST_F(SearchTest, DepthZeroIsTheQuiescenceSearchCountedOnce) {
    Position pos = fake::position("4k3/8/8/3p4/4P3/8/8/4K3 w - -");
    PvLine line{};
    const int expected = quiesce(pos, -50, 50, line);
    const auto quiesce_nodes = control.nodes;
    control.nodes = 0;
    EXPECT_EQ(search(pos, 0, -50, 50, 0, pv), expected);
    EXPECT_EQ(control.nodes, quiesce_nodes);
    EXPECT_EQ(pv[0], line[0]);
}

TEST_F(SearchTest, DepthOneWithThreeLegalMovesCountsFourNodes) {
    Position pos = fake::position(THREE_MOVES);
    search(pos, 0, -INF, INF, 1, pv);
    EXPECT_EQ(control.nodes, 4u);
    EXPECT_NE(pv[0], 0u);
    EXPECT_EQ(pv[1], 0u);
}

TEST_F(SearchTest, PollComesAtThe4096thNodeNotThe4095th) {
    Position pos = fake::position(THREE_MOVES);
    control.poll_counter = POLL_INTERVAL - 2;
    quiesce(pos, -INF, INF, pv);
    EXPECT_EQ(fake::polls, 0);
    EXPECT_EQ(control.poll_counter, POLL_INTERVAL - 1);
    quiesce(pos, -INF, INF, pv);
    EXPECT_EQ(fake::polls, 1);
    EXPECT_EQ(control.poll_counter, 0);
    EXPECT_EQ(control.nodes, 2u);
}

TEST_F(SearchTest, PollThatAbortsReturnsAtOnceAndRestoresThePosition) {
    const Position before = fake::position(START_FEN);
    Position pos = before;
    fake::abort_at_poll = 1;
    // The first poll comes deep inside the tree; every node unwinds with 0 from there.
    EXPECT_EQ(search(pos, 0, -INF, INF, 5, pv), 0);
    EXPECT_EQ(fake::polls, 1);
    EXPECT_EQ(control.nodes, static_cast<std::uint64_t>(POLL_INTERVAL));
    EXPECT_EQ(pos, before);

    // A node whose own poll aborts does not touch its line.
    pv[0] = 77;
    EXPECT_EQ(quiesce(pos, -INF, INF, pv), 0);
    EXPECT_EQ(pv[0], 77u);
}

TEST_F(SearchTest, AllMovesFailingLowLeaveHistoryAndLineUntouched) {
    Position pos = fake::position(START_FEN);
    for (int p = 0; p < 12; ++p)
        for (int s = 0; s < 64; ++s) history[p][s] = (p * 64 + s) % 7;
    std::int32_t before[12][64];
    std::memcpy(before, history, sizeof history);
    EXPECT_EQ(search(pos, 0, 1000, 1001, 1, pv), 1000);
    EXPECT_EQ(pv[0], 0u);
    EXPECT_EQ(std::memcmp(before, history, sizeof history), 0);
}

TEST_F(SearchTest, AbortUnwindsEveryNodeAtOnce) {
    // Wherever in the tree the aborting poll falls, no node after it is entered or polled.
    const Position before = fake::position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    for (int nodes = 1; nodes <= 400; nodes += 3) {
        for (const int depth : {0, 1, 3}) {
            Position pos = before;
            fake::install();
            fake::abort_at_poll = 1;
            control.poll_counter = POLL_INTERVAL - nodes;
            EXPECT_EQ(search(pos, 0, -INF, INF, depth, pv), 0);
            EXPECT_EQ(control.nodes, static_cast<std::uint64_t>(nodes)) << "depth " << depth;
            EXPECT_EQ(fake::polls, 1) << "depth " << depth << " nodes " << nodes;
            EXPECT_EQ(pos, before);
        }
    }
}

struct CreditCase {
    const char* name;
    const char* fen;
    int depth;
    int beta;             // alpha is -INF; beta -INF + 1 makes the first legal move cut off
    const char* move;     // the move whose entry is checked
    int expected;         // its entry afterwards
    bool only_entry;      // nothing else in the table was credited
};

constexpr int CUT = -INF + 1;

const CreditCase CREDIT_CASES[] = {
    // The king's first target in ascending order is b1.
    {"quiet_cut_depth_1", THREE_MOVES, 1, CUT, "a1b1", 1, true},
    // Deeper nodes credit other entries; none can be the white king arriving on b1 again.
    {"quiet_cut_depth_3", THREE_MOVES, 3, CUT, "a1b1", 3, false},
    // Castling comes first among the quiet moves and credits the king code and g1.
    {"castle_cut_depth_2", "4k3/8/8/8/8/8/8/4K2R w K -", 2, CUT, "e1g1", 2, true},
    {"capture_cut_adds_nothing", "4k3/8/8/3p4/4P3/8/8/4K3 w - -", 1, CUT, "e4d5", 0, true},
    {"en_passant_cut_adds_nothing", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", 1, CUT, "e5d6", 0, true},
    {"promotion_cut_adds_nothing", "4k3/P7/8/8/8/8/8/4K3 w - -", 1, CUT, "a7a8q", 0, true},
};

void PrintTo(const CreditCase& c, std::ostream* os) { *os << c.name; }

class HistoryCredit : public testing::TestWithParam<CreditCase> {
protected:
    void SetUp() override {
        fake::install();
        std::memset(history, 0, sizeof history);
    }
};

TEST_P(HistoryCredit, CutOffCreditsQuietMovesByDepth) {
    const CreditCase& c = GetParam();
    Position pos = fake::position(c.fen);
    const Position before = pos;
    PvLine pv{};
    EXPECT_EQ(search(pos, 0, -INF, c.beta, c.depth, pv), c.beta);
    EXPECT_EQ(pos, before);
    EXPECT_EQ(history_of(pos, c.move), c.expected);
    if (c.only_entry) {
        EXPECT_EQ(history_sum(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, HistoryCredit, testing::ValuesIn(CREDIT_CASES),
                         [](const testing::TestParamInfo<CreditCase>& p) { return std::string(p.param.name); });

TEST_F(SearchTest, BestQuietMoveWithoutCutOffIsCreditedOnce) {
    Position pos = fake::position(THREE_MOVES);
    search(pos, 0, -INF, INF, 1, pv);
    ASSERT_NE(pv[0], 0u);
    EXPECT_EQ(history[make_piece(KING, WHITE)][move_to(pv[0])], 1);
    EXPECT_EQ(history_sum(), 1);
}

}  // namespace
}  // namespace quellark
