#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "child_process.h"
#include "search/control.h"
#include "uci/uci.h"

namespace quellark {
namespace {

constexpr const char* BLACK_TO_MOVE = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
// Depth 1 of this position takes more than 4096 nodes, so its first poll comes during depth 1.
constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
constexpr std::int64_t STALE = 12345;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs "go" with `words` in a child whose standard input holds `input`, and appends the state
// the go command left as a last line "state PONDERING TIMED MOVE_TIME".
child::Result run_go(const char* fen, const std::string& words, const std::string& input, bool close_input) {
    return child::run(input, close_input, [&] {
        Position pos{};
        std::string error;
        if (!parse_fen(fen, pos, error)) return;
        control.move_time = STALE;
        parse_go(pos, words);
        std::printf("state %d %d %lld\n", control.pondering, control.timed_search,
                    static_cast<long long>(control.move_time));
    });
}

struct GoCase {
    const char* fen;
    const char* words;
    int pondering, timed_search;
    std::int64_t move_time;
};

// Standard input is at its end from the start: without a running budget that ends the search
// after the first iteration; with one, the (small) budget does.
const GoCase GO_CASES[] = {
    {START_FEN, "", 0, 0, STALE},
    {START_FEN, "infinite", 1, 0, STALE},
    {START_FEN, "ponder wtime 100 btime 100", 1, 1, 3},
    {START_FEN, "wtime 0 btime 0", 0, 0, STALE},
    {START_FEN, "depth 5 nodes 500 movetime 1000 mate 3 searchmoves e2e4", 0, 0, STALE},
    {START_FEN, "winc 1000", 0, 0, STALE},
    {START_FEN, "wtime abc", 0, 0, STALE},
    {START_FEN, "wtime", 0, 0, STALE},
    // The clock word of the side not to move is consumed alone; its number is an ignored word.
    {START_FEN, "btime 5000 wtime 100", 0, 1, 3},
    {START_FEN, "wtime 100 btime 5000 binc 9000", 0, 1, 3},
    {START_FEN, "wtime 100 winc 3000 movestogo 10", 0, 1, 95},
    {START_FEN, "movestogo 0 wtime 100", 0, 1, 3},
    {START_FEN, "movestogo -3 wtime 100", 0, 1, 3},
    {START_FEN, "wtime 100 wtime 200", 0, 1, 6},
    {START_FEN, "wtime -1000", 0, 1, -950},
    {BLACK_TO_MOVE, "wtime 60000 btime 30", 0, 1, 0},
    {BLACK_TO_MOVE, "wtime 60000 winc 60000 btime 100 binc 50", 0, 1, 51},
    {BLACK_TO_MOVE, "btime 100 movestogo 2 wtime 9000", 0, 1, 47},
};

TEST(ParseGo, ClockWordsOfTheSideToMoveSetTheBudget) {
    for (const GoCase& c : GO_CASES) {
        const child::Result run = run_go(c.fen, c.words, "", true);
        ASSERT_TRUE(run.finished) << c.words << ": " << run.out;
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_GE(lines.size(), 3u) << c.words << ": " << run.out;
        EXPECT_TRUE(lines[0].starts_with("info depth 1 time ")) << c.words << ": " << lines[0];
        EXPECT_TRUE(lines[lines.size() - 2].starts_with("bestmove ")) << c.words << ": " << run.out;
        std::ostringstream state;
        state << "state " << c.pondering << " " << c.timed_search << " " << c.move_time;
        EXPECT_EQ(lines.back(), state.str()) << c.words;
    }
}

// Counts the info lines and checks that the bestmove line follows them.
std::size_t info_count(const child::Result& run) {
    const std::vector<std::string> lines = lines_of(run.out);
    std::size_t infos = 0;
    while (infos < lines.size() && lines[infos].starts_with("info depth ")) ++infos;
    EXPECT_LT(infos, lines.size());
    if (infos < lines.size()) {
        EXPECT_TRUE(lines[infos].starts_with("bestmove ")) << run.out;
    }
    return infos;
}

TEST(ParseGo, StopReadDuringTheFirstIterationEndsTheSearchAfterIt) {
    // Polls come at nodes 4096 (depth 1), 8192 (depth 2), 12288, 16384 and 20480 (depth 3). A
    // remembered "stop" ends the search at the second poll; a forgotten one would leave the
    // other lines to be dropped and the end of input to end it at the fifth, after depth 2.
    const child::Result run = run_go(KIWIPETE, "infinite", "stop\nisready\nstop now\nquit\n", true);
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(info_count(run), 1u) << run.out;
    EXPECT_EQ(run.out.find("readyok"), std::string::npos);
}

TEST(ParseGo, PonderhitStartsTheBudget) {
    // The budget of "wtime 1" is 0 ms; while pondering it cannot end the search, and the input
    // stays open, so only the "ponderhit" read at the first poll lets the second poll end it.
    const child::Result run = run_go(KIWIPETE, "ponder wtime 1", "ponderhit\n", false);
    ASSERT_TRUE(run.finished) << "the search did not end after ponderhit: " << run.out;
    EXPECT_EQ(info_count(run), 1u) << run.out;
    EXPECT_TRUE(run.out.ends_with("state 0 1 0\n")) << run.out;
}

TEST(ParseGo, StopEndsASearchWithoutBudget) {
    const child::Result run = run_go(START_FEN, "infinite", "stop\n", false);
    ASSERT_TRUE(run.finished) << run.out;
    // The first poll comes at node 4096 of the go command, after the first iterations.
    const std::size_t infos = info_count(run);
    EXPECT_GE(infos, 2u) << run.out;
}

}  // namespace
}  // namespace quellark
