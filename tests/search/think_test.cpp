/*
 * Runs think on small positions and reads the result back from the captured output: one info line
 * for each finished iteration, then a bestmove line. The info lines are parsed into records, and
 * the closing line is derived from the last record and compared. fake::install has to precede each
 * think, since it resets the hooks, the control state and the captured lines. Settings such as
 * abort_at_poll or move_time go after it, because it clears them too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fake_hooks.h"
#include "search/ordering.h"
#include "search/search.h"

namespace quellark {
namespace {

// The king on g6 guards the queen on g7, so the king on h8 is in check and cannot take her.
constexpr const char* MATED = "7k/6Q1/6K1/8/8/8/8/8 b - -";
// The queen on f7 covers g8, g7 and h7 but does not attack h8: no legal move, and no check.
constexpr const char* STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - -";
// White mates in two (1.Rg7 and 2.Rb8), with no mate in one.
constexpr const char* MATE_IN_TWO = "2k5/8/1R6/6R1/8/5K2/8/8 w - -";

// One parsed info line. The number types match the sscanf conversions in parse_info, so a change
// here needs the same change there. The score is seen from the side to move: a mated root has
// -32000.
struct Info {
    int depth;
    long long time;
    unsigned long long nodes;
    int score;
    std::vector<std::string> pv;
};

bool is_move_text(const std::string& w) {
    // The length is checked first, so that the indexes up to 3 below, and 4 for a promotion, stay
    // inside the string.
    if (w.size() != 4 && w.size() != 5) return false;
    // Index 0 starts the square the move leaves and index 2 the square it reaches.
    for (int i : {0, 2})
        if (w[i] < 'a' || w[i] > 'h' || w[i + 1] < '1' || w[i + 1] > '8') return false;
    return w.size() == 4 || std::string_view("nbrq").find(w[4]) != std::string_view::npos;
}

// Parses an info line, failing the test unless printing the parsed fields in the engine's format
// gives back exactly the same text.
Info parse_info(const std::string& line) {
    Info info{};
    int pv_at = 0;
    // %n stores how many characters were read and is not counted in the result. A line without its
    // pv part would still return 4, but pv_at would stay 0, hence the second test.
    if (std::sscanf(line.c_str(), "info depth %d time %lld nodes %llu score cp %d pv %n", &info.depth, &info.time,
                    &info.nodes, &info.score, &pv_at) != 4 ||
        pv_at == 0) {
        ADD_FAILURE() << "not an info line: [" << line << "]";
        return info;
    }
    // For an empty pv the last blank of the format also consumes the newline, so pv_at equals the
    // line length and substr gives an empty string rather than throwing.
    std::istringstream words(line.substr(static_cast<std::size_t>(pv_at)));
    std::string rebuilt = "info depth " + std::to_string(info.depth) + " time " + std::to_string(info.time) +
                          " nodes " + std::to_string(info.nodes) + " score cp " + std::to_string(info.score) + " pv ";
    for (std::string w; words >> w;) {
        EXPECT_TRUE(is_move_text(w)) << "[" << w << "] in " << line;
        info.pv.push_back(w);
        rebuilt += w + " ";
    }
    // Reading words drops the spacing, so only this comparison catches a doubled blank, a leading
    // zero or a missing blank after the last move.
    EXPECT_EQ(line, rebuilt + "\n");
    return info;
}

std::vector<Info> info_lines() {
    std::vector<Info> infos;
    // The last line is the bestmove and is left out. Writing i + 1 < size() also works for no
    // lines at all, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < fake::lines.size(); ++i) infos.push_back(parse_info(fake::lines[i]));
    return infos;
}

// Needs at least one move in last.pv. Roots without a legal move print a1a1 instead, so their
// tests spell the line out.
std::string expected_bestmove(const Info& last) {
    if (last.pv.size() >= 2) return "bestmove " + last.pv[0] + " ponder " + last.pv[1] + "\n";
    return "bestmove " + last.pv[0] + "\n";
}

TEST(Think, MateInTwoShowsFromIterationFour) {
    fake::install();
    Position pos = fake::position(MATE_IN_TWO);
    think(pos, 5);
    const std::vector<Info> infos = info_lines();
    // Finding the mate in iteration four does not end the deepening; the fifth is still searched
    // and reported.
    ASSERT_EQ(infos.size(), 5u);
    for (const Info& info : infos) {
        // The mated position arises after three half-moves, so it scores 32000 - 3 = 31997. At
        // depth 3 that position is reached with no depth left and goes to the quiescence search;
        // depth 4 leaves the one ply needed to find that black has no move.
        if (info.depth < 4)
            EXPECT_LT(info.score, MATE - 100) << "depth " << info.depth;
        else
            EXPECT_EQ(info.score, 31997) << "depth " << info.depth;
    }
    // The line holds white's move, the reply and the mating move.
    EXPECT_EQ(infos[3].pv.size(), 3u);
    EXPECT_EQ(fake::lines.back(), expected_bestmove(infos.back()));
}

TEST(Think, MatedRootPrintsEmptyLinesAndA1A1) {
    fake::install();
    Position pos = fake::position(MATED);
    think(pos, 3);
    // Each iteration visits only the root, so the running node count equals the depth. The blank
    // after pv is printed even when no moves follow.
    EXPECT_EQ(fake::lines, (std::vector<std::string>{
                               "info depth 1 time 0 nodes 1 score cp -32000 pv \n",
                               "info depth 2 time 0 nodes 2 score cp -32000 pv \n",
                               "info depth 3 time 0 nodes 3 score cp -32000 pv \n",
                               "bestmove a1a1\n",
                           }));
}

TEST(Think, StalematedRootScoresZero) {
    fake::install();
    Position pos = fake::position(STALEMATED);
    think(pos, 2);
    // The counts match those of the mated root; only the score differs, because the king is not in
    // check.
    EXPECT_EQ(fake::lines, (std::vector<std::string>{
                               "info depth 1 time 0 nodes 1 score cp 0 pv \n",
                               "info depth 2 time 0 nodes 2 score cp 0 pv \n",
                               "bestmove a1a1\n",
                           }));
}

TEST(Think, DeepeningStopsAtTheMaximumDepth) {
    fake::install();
    Position pos = fake::position(MATED);
    // No depth is passed, so the engine's own maximum applies. A root without moves costs one node
    // an iteration, which makes that depth quick to reach.
    think(pos);
    ASSERT_EQ(fake::lines.size(), static_cast<std::size_t>(MAX_DEPTH) + 1);
    EXPECT_EQ(fake::lines[MAX_DEPTH - 1], "info depth " + std::to_string(MAX_DEPTH) + " time 0 nodes " +
                                              std::to_string(MAX_DEPTH) + " score cp -32000 pv \n");
    EXPECT_EQ(fake::lines.back(), "bestmove a1a1\n");
    // install() sets no time budget by default, so reaching the depth limit asks for the release
    // once.
    EXPECT_EQ(fake::releases, 1);
}

// A pair of go-command flags and the number of release calls expected when the search reaches its
// depth cap.
struct CapCase {
    int timed_search, pondering;
    int releases;  // the interface is asked to hold the bestmove unless a budget runs unpondered
};

TEST(Think, DepthCapWaitsForReleaseOnlyWithoutARunningBudget) {
    const CapCase cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}};
    for (const CapCase& c : cases) {
        fake::install(c.timed_search, c.pondering);
        // The fake clock always reads 0, so this budget is never used up and the depth cap ends
        // the search in all four cases.
        control.move_time = 1'000'000;
        Position pos = fake::position(START_FEN);
        think(pos, 3);
        const std::vector<Info> infos = info_lines();
        ASSERT_EQ(infos.size(), 3u);
        EXPECT_EQ(infos.back().depth, 3);
        EXPECT_EQ(fake::releases, c.releases) << "timed " << c.timed_search << " pondering " << c.pondering;
        EXPECT_EQ(fake::lines.back(), expected_bestmove(infos.back()));
    }
}

TEST(Think, InfoLinesCountUpWithCumulativeNodes) {
    fake::install();
    Position pos = fake::position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    const Position before = pos;
    think(pos, 4);
    // Position is compared as a whole, so each move made during the search must have been taken
    // back completely.
    EXPECT_EQ(pos, before);
    const std::vector<Info> infos = info_lines();
    ASSERT_EQ(infos.size(), 4u);
    for (std::size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i].depth, static_cast<int>(i) + 1);
        EXPECT_EQ(infos[i].time, 0);
        EXPECT_FALSE(infos[i].pv.empty());
        if (i > 0) {
            EXPECT_GT(infos[i].nodes, infos[i - 1].nodes);
        }
    }
    // The last info line already holds the final total, so no node is searched after it is
    // printed.
    EXPECT_EQ(infos.back().nodes, control.nodes);
    EXPECT_EQ(fake::lines.back(), expected_bestmove(infos.back()));
}

TEST(Think, AbortKeepsTheBestMoveOfTheLastCompletedIteration) {
    fake::install();
    const Position before = fake::position(START_FEN);
    Position pos = before;
    fake::abort_at_poll = 3;
    think(pos);
    // The abort has to fall after the first iteration. Otherwise no info line would exist, and
    // infos.back() below would read from an empty vector.
    ASSERT_GT(fake::depth_at_abort, 1);
    const std::vector<Info> infos = info_lines();
    // Every iteration before the aborted one is reported, and nothing of the aborted one.
    ASSERT_EQ(infos.size(), static_cast<std::size_t>(fake::depth_at_abort - 1));
    for (std::size_t i = 0; i < infos.size(); ++i) EXPECT_EQ(infos[i].depth, static_cast<int>(i) + 1);
    EXPECT_EQ(fake::lines.back(), expected_bestmove(infos.back()));
    // An aborted search gives its bestmove without asking for the release.
    EXPECT_EQ(fake::releases, 0);
    EXPECT_EQ(control.abort_search, 1);
    EXPECT_EQ(pos, before);
}

TEST(Think, PollCountRunsOnAcrossIterations) {
    // The first poll of a go command comes at its 4096th node, in whichever iteration that is:
    // aborting there keeps exactly the iterations that finished within 4095 nodes. Here no
    // single iteration before the sixth reaches 4096 nodes, but together the first six do.
    fake::install();
    Position pos = fake::position("8/5P1k/8/8/8/8/p7/4K3 b - -");
    think(pos, 8);
    // Copied out before the second run, because install() clears the captured lines.
    const std::vector<Info> reference = info_lines();
    // Node counts are cumulative, so this becomes the number of iterations completed before the
    // first poll. One that ends on exactly 4096 nodes does not count, since its last node already
    // polls.
    std::size_t finished = 0;
    while (finished < reference.size() && reference[finished].nodes < POLL_INTERVAL) ++finished;
    // At least two finished iterations are needed to show that the poll counter carries over, and
    // one must lie beyond them for the abort to hit.
    ASSERT_GE(finished, 2u);
    ASSERT_LT(finished, reference.size());

    fake::install();
    fake::abort_at_poll = 1;
    // Without the cap of 8 the early iterations are still the same as in the reference, as the cap
    // only decides where deepening stops.
    think(pos);
    EXPECT_EQ(fake::depth_at_abort, static_cast<int>(finished) + 1);
    // One info line for each finished iteration, and the bestmove.
    ASSERT_EQ(fake::lines.size(), finished + 1);
    EXPECT_EQ(info_lines().back().nodes, reference[finished - 1].nodes);
    EXPECT_EQ(fake::lines.back(), expected_bestmove(reference[finished - 1]));
}

TEST(Think, ClearsHistorySoRepeatedRunsPrintTheSameLines) {
    // The same position object serves both runs, which relies on think leaving it as it was.
    Position pos = fake::position("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -");
    for (auto& row : history)
        for (auto& entry : row) entry = 1000;
    // install() does not touch history. The first run therefore meets a table full of 1000 and the
    // second whatever the first left behind; equal output shows that neither carries into the
    // search.
    fake::install();
    think(pos, 4);
    const std::vector<std::string> first = fake::lines;
    fake::install();
    think(pos, 4);
    EXPECT_EQ(fake::lines, first);
}

}  // namespace
}  // namespace quellark
