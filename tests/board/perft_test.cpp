// Perft over tests/data/perft.epd: published leaf counts, each confirmed by an independent engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/fen.h"
#include "board/perft.h"
#include "board_support.h"

namespace quellark::test {
namespace {

// Depths up to this many leaves run in the default suite; the rest only under the slow label.
constexpr std::uint64_t SHALLOW_LIMIT = 16'000'000;

// counts[i] holds the expected leaves at depth i + 1. The deep flag picks which side of
// SHALLOW_LIMIT to run, so the two parameterised suites split an entry's depths between them
// without overlap.
void check_depths(const PerftCase& entry, bool deep) {
    ASSERT_TRUE(entry.well_formed) << "line " << entry.line;
    Position pos{};
    std::string error;
    ASSERT_TRUE(parse_fen(entry.fen, pos, error)) << entry.fen << ": " << error;
    // perft gets pos by reference, so a copy is needed to tell whether it comes back unchanged.
    const Position before = pos;
    for (std::size_t i = 0; i < entry.counts.size(); ++i) {
        // The limit itself counts as shallow: 16,000,000 leaves run with deep false, 16,000,001
        // only with deep true.
        if ((entry.counts[i] > SHALLOW_LIMIT) != deep) continue;
        const int depth = static_cast<int>(i) + 1;
        EXPECT_EQ(perft(pos, depth), entry.counts[i]) << entry.fen << " depth " << depth;
        // Fatal, because the next depth starts from the same pos and its count would mean nothing
        // after a change.
        ASSERT_EQ(pos, before) << "perft did not restore the position";
    }
}

// Entries whose counts all stay within the limit are left out, since check_depths would skip every
// depth of them.
std::vector<PerftCase> deep_cases() {
    std::vector<PerftCase> out;
    for (const PerftCase& entry : perft_suite())
        if (std::any_of(entry.counts.begin(), entry.counts.end(), [](auto n) { return n > SHALLOW_LIMIT; }))
            out.push_back(entry);
    return out;
}

std::string case_name(const ::testing::TestParamInfo<PerftCase>& info) {
    // GoogleTest takes only letters, digits and underscores in a parameter name, which rules out
    // the FEN; the line number leads back to the entry.
    return "line" + std::to_string(info.param.line);
}

class PerftSuite : public ::testing::TestWithParam<PerftCase> {};
class PerftDeep : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftSuite, ShallowDepths) { check_depths(GetParam(), false); }
TEST_P(PerftDeep, DeepDepths) { check_depths(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Epd, PerftSuite, ::testing::ValuesIn(perft_suite()), case_name);
INSTANTIATE_TEST_SUITE_P(Epd, PerftDeep, ::testing::ValuesIn(deep_cases()), case_name);

TEST(PerftFile, HoldsTheReferencePositions) {
    const char* const required[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    const std::vector<PerftCase> suite = perft_suite();
    // An unreadable file shows up as an empty suite, which gives the parameterised tests nothing
    // to run, so this plain test reports the path.
    ASSERT_FALSE(suite.empty()) << "cannot read " << QUELLARK_PERFT_EPD;
    for (const PerftCase& entry : suite) EXPECT_TRUE(entry.well_formed) << "line " << entry.line;
    for (const char* fen : required) {
        // Matched as a prefix, so an entry may carry more text after the part listed, such as the
        // move counters missing from the first one.
        const bool present = std::any_of(suite.begin(), suite.end(),
                                         [&](const PerftCase& e) { return e.fen.starts_with(fen); });
        EXPECT_TRUE(present) << fen;
    }
}

TEST(Perft, DepthZeroIsOneLeaf) {
    Position pos = from_fen(START_FEN);
    // With no moves to make, the position itself is the single leaf.
    EXPECT_EQ(perft(pos, 0), 1u);
}

}  // namespace
}  // namespace quellark::test
