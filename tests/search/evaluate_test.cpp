#include <gtest/gtest.h>

#include "fake_hooks.h"
#include "search/evaluate.h"

namespace quellark {
namespace {

constexpr const char* AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
// The same position with the colours exchanged: black has played e7-e5, white to move.
constexpr const char* AFTER_E5 = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr const char* BARE_KINGS_WHITE = "7k/8/8/8/4K3/8/8/8 w - -";
constexpr const char* BARE_KINGS_BLACK = "7k/8/8/8/4K3/8/8/8 b - -";

struct EvalCase {
    const char* name;
    const char* fen;
    int alpha, beta;
    int expected;
};

// After 1.e4 the lazy score is -15 for black and the full score -34, so the window decides which
// one comes back; the boundaries sit exactly LAZY_MARGIN outside the window on each side.
const EvalCase EVAL_CASES[] = {
    {"start_position", START_FEN, -INF, INF, 0},
    {"after_e4_full_window", AFTER_E4, -INF, INF, -34},
    {"after_e4_alpha_at_margin_is_lazy", AFTER_E4, 85, 200, -15},
    {"after_e4_alpha_inside_margin_is_full", AFTER_E4, 84, 200, -34},
    {"after_e4_beta_at_margin_is_lazy", AFTER_E4, -300, -115, -15},
    {"after_e4_beta_inside_margin_is_full", AFTER_E4, -300, -114, -34},
    {"colours_exchanged_full", AFTER_E5, -INF, INF, -34},
    // -122920 / 8192 truncates toward zero to -15; flooring would give -16.
    {"colours_exchanged_lazy_truncates_toward_zero", AFTER_E5, 1000, 2000, -15},
    {"bare_kings_white_to_move", BARE_KINGS_WHITE, -INF, INF, 120},
    {"bare_kings_black_to_move", BARE_KINGS_BLACK, -INF, INF, -120},
};

void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }

class Evaluate : public testing::TestWithParam<EvalCase> {};

TEST_P(Evaluate, WorkedValue) {
    const EvalCase& c = GetParam();
    const Position pos = fake::position(c.fen);
    EXPECT_EQ(evaluate(pos, c.alpha, c.beta), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, Evaluate, testing::ValuesIn(EVAL_CASES),
                         [](const testing::TestParamInfo<EvalCase>& p) { return std::string(p.param.name); });

struct MobilityCase {
    const char* fen;
    int colour;
    int expected;
};

const MobilityCase MOBILITY_CASES[] = {
    // Bishops 2 + 2 squares, rooks 2 + 2, queen 5: 16 + 8 + 5.
    {START_FEN, WHITE, 29},
    {START_FEN, BLACK, 29},
    // f1 bishop 6 squares, c1 bishop 2, rooks 2 + 2, queen 8.
    {AFTER_E4, WHITE, 48},
    // The lone bishop sees b2 to h8, the kings being off the diagonal.
    {"k7/8/8/8/8/8/7K/B7 w - -", WHITE, 28},
    // Own pieces on the first square of a line count.
    {"k7/8/8/8/8/8/P7/RN5K w - -", WHITE, 4},
    // A queen counts each square of the union of its lines once; knights and pawns count nothing.
    {"k7/8/8/8/8/8/8/Q6K b - -", WHITE, 7 + 7 + 7},
    {"k7/8/8/8/8/8/8/Q6K b - -", BLACK, 0},
};

TEST(SideMobility, CountsAttackedSquaresByPieceWeight) {
    for (const MobilityCase& c : MOBILITY_CASES) {
        const Position pos = fake::position(c.fen);
        EXPECT_EQ(side_mobility(pos, c.colour), c.expected) << c.fen << " colour " << c.colour;
    }
}

// The search counts mobility with the processor's population count where it has one; both ways
// must give every score alike.
TEST(Evaluate, HardwareAndSoftwareBitCountsAgree) {
    const bool hardware = hardware_popcount;
    if (!hardware) GTEST_SKIP() << "this processor has no population-count instruction";
    for (const MobilityCase& c : MOBILITY_CASES) {
        const Position pos = fake::position(c.fen);
        hardware_popcount = false;
        const int software_score = evaluate(pos, -INF, INF);
        hardware_popcount = true;
        EXPECT_EQ(evaluate(pos, -INF, INF), software_score) << c.fen;
    }
    hardware_popcount = hardware;
}

}  // namespace
}  // namespace quellark
