// The go command through the real binary: budgets, "stop", "ponderhit", the end of input, roots
// without moves and the depth cap. Timings assert generous bounds only.
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine_helpers.h"

namespace engine_test {
namespace {

// Its first iteration alone visits more than 4096 nodes, so the first poll falls inside it.
const std::string KIWIPETE = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
// After these moves White, who is to move, is checkmated. In the next position Black has no move
// either but is not in check, so the two roots differ in their score.
const std::string MATED = "position startpos moves f2f3 e7e5 g2g4 d8h4";
const std::string STALEMATED = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - -";

// Rounds down, so 62.9 ms counts as 62; the lower bounds written with "- 1" leave room for that.
long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Reads output for `duration` and returns it; a search still running must not end meanwhile.
std::vector<std::string> lines_during(EngineProcess& engine, milliseconds duration) {
    std::vector<std::string> lines;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        // read_line returns nothing both at the deadline and at the end of output. After the end
        // it would return at once, so the loop is left instead of spinning until the time is up.
        if (std::optional<std::string> line = engine.read_line(left))
            lines.push_back(*line);
        else if (engine.output_ended())
            break;
    }
    return lines;
}

bool has_bestmove(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.starts_with("bestmove")) return true;
    return false;
}

// A search that was left running for a while and then stopped, with the lines read meanwhile.
SearchOutput stop_after(EngineProcess& engine, std::vector<std::string> so_far) {
    // EXPECT_ and not ASSERT_, which cannot be used in a function that returns a value. The
    // earlier lines go in front of the later ones because expect_well_formed wants the depths from
    // 1 on; elapsed counts from just after the stop was sent.
    EXPECT_TRUE(engine.send_line("stop"));
    SearchOutput rest = read_search(engine, milliseconds(5000));
    EXPECT_LT(rest.elapsed.count(), 2000) << "slow to stop";
    so_far.insert(so_far.end(), rest.lines.begin(), rest.lines.end());
    rest.lines = so_far;
    return rest;
}

TEST(EngineGo, BudgetEndsTheSearchAfterItAndLongBeforeTheClock) {
    struct Case {
        std::string position, go;
        long long at_least_ms;  // the budget, which the engine cannot end before
    };
    // Where the two clocks differ, the side not to move has 1 ms, so a budget taken from the wrong
    // clock would end the search too early and fail the lower bound.
    const Case cases[] = {
        {"position startpos", "go wtime 2000 btime 2000", 63},
        {"position startpos", "go movestogo 0 wtime 2000", 63},
        {"position startpos", "go wtime 2000 btime 1", 63},
        {"position startpos moves e2e4", "go wtime 1 btime 2000", 63},  // black's clock counts
        {"position startpos moves e2e4", "go btime 2000 binc 100 wtime 1", 160},
        {"position startpos", "go wtime 1 btime 1", 0},
        {"position startpos", "go wtime -500 btime -500", 0},
        {KIWIPETE, "go wtime 1 btime 1", 0},  // a budget of 0 still completes depth 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " / " + c.go);
        ReadyEngine engine;
        // An empty answer means the position drew no output, and the readyok behind it shows that
        // the engine has dealt with the line before the timing starts.
        ASSERT_EQ(answer_to(engine, c.position), std::vector<std::string>{});
        const auto start = Clock::now();
        ASSERT_TRUE(engine.send_line(c.go));
        const SearchOutput search = read_search(engine, milliseconds(10000));
        const long long elapsed = ms_since(start);
        expect_well_formed(search);
        // With a budget of 63 the bestmove must come between 62 and 1563 ms after the go, still
        // short of the 2000 ms clock. For a budget of 0 the lower bound is -1 and holds trivially.
        EXPECT_GE(elapsed, c.at_least_ms - 1);
        EXPECT_LT(elapsed, c.at_least_ms + 1500);
    }
}

TEST(EngineGo, SearchWithoutBudgetRunsUntilStop) {
    struct Case {
        std::string position, go;
        std::vector<std::string> during;
    };
    // None of these may end the search: depth, nodes and movetime do not limit it, nor does a
    // clock of 0, the other side's clock, or clocks given with infinite or ponder. The last case
    // requires the exact text "stop"; an added blank or capitals make it another line.
    const Case cases[] = {
        {"position startpos", "go", {}},
        {"position startpos", "go infinite", {}},
        {"position startpos", "go depth 1", {}},
        {"position startpos", "go nodes 10", {}},
        {"position startpos", "go movetime 10", {}},
        {"position startpos", "go wtime 0 btime 0", {}},
        {"position startpos", "go btime 10", {}},  // the clock of the side not to move
        {"position startpos", "go infinite wtime 10 btime 10", {}},
        {"position startpos", "go ponder wtime 10 btime 10", {}},
        {"position startpos", "go ponder", {"ponderhit"}},
        {"position startpos", "go infinite", {"stop now", "stop ", " stop", "STOP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " / " + c.go);
        ReadyEngine engine;
        ASSERT_EQ(answer_to(engine, c.position), std::vector<std::string>{});
        ASSERT_TRUE(engine.send_line(c.go));
        for (const std::string& line : c.during) ASSERT_TRUE(engine.send_line(line));
        // Long enough for the 10 ms limits and clocks above to have run out, had they been obeyed.
        const std::vector<std::string> lines = lines_during(engine, milliseconds(300));
        ASSERT_FALSE(has_bestmove(lines)) << "ended without stop";
        expect_well_formed(stop_after(engine, lines));
    }
}

TEST(EngineGo, StopGivesTheMovesOfTheLastInfoLineAndSearchesRepeat) {
    for (const std::string& position :
         {std::string("position startpos"), KIWIPETE, std::string("position fen 8/5k2/8/3K4/8/8/1P6/8 w - -")}) {
        SCOPED_TRACE(position);
        ReadyEngine engine;
        ASSERT_EQ(answer_to(engine, position), std::vector<std::string>{});
        std::vector<std::vector<std::string>> runs;
        // Both runs use the same engine process, so anything left behind by the first search that
        // changes the second would show in the comparison.
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(engine.send_line("go infinite"));
            const SearchOutput search = stop_after(engine, lines_during(engine, milliseconds(200)));
            expect_well_formed(search);
            runs.push_back(search.lines);
        }
        // Each go starts afresh, so both print the same iterations as far as both got.
        const std::size_t common = std::min(runs[0].size(), runs[1].size());
        // Without this the loop below could pass by comparing nothing.
        ASSERT_GE(common, 2u);
        for (std::size_t i = 0; i < common; ++i) EXPECT_EQ(without_time(runs[0][i]), without_time(runs[1][i]));
    }
}

TEST(EngineGo, GoBeforeAnyPositionSearchesTheStartPosition) {
    // fresh gets no position command at all; equal fingerprints show that it searched what told
    // was given.
    ReadyEngine fresh, told;
    ASSERT_TRUE(told.send_line("position startpos"));
    EXPECT_EQ(fingerprint(fresh), fingerprint(told));
}

TEST(EngineGo, PonderhitStartsTheBudgetCountedFromGo) {
    ReadyEngine engine;
    ASSERT_EQ(answer_to(engine, "position startpos"), std::vector<std::string>{});
    const auto start = Clock::now();
    ASSERT_TRUE(engine.send_line("go ponder wtime 60000 btime 60000"));  // budget 1900
    // These 300 ms of pondering count towards the 1900, so about 1600 remain when ponderhit
    // arrives. Both bounds below are measured from the go: at least 1899 and below 3400 ms.
    std::vector<std::string> lines = lines_during(engine, milliseconds(300));
    ASSERT_FALSE(has_bestmove(lines));
    ASSERT_TRUE(engine.send_line("ponderhit"));
    const SearchOutput search = read_search(engine, milliseconds(10000));
    ASSERT_TRUE(search.bestmove_line);
    EXPECT_GE(ms_since(start), 1900 - 1);
    EXPECT_LT(ms_since(start), 1900 + 1500);
    lines.insert(lines.end(), search.lines.begin(), search.lines.end());
    expect_well_formed({lines, search.bestmove_line, search.elapsed});
}

TEST(EngineGo, PonderhitAfterTheBudgetRanOutEndsAtOnce) {
    ReadyEngine engine;
    ASSERT_TRUE(engine.send_line("go ponder wtime 1000 btime 1000"));  // budget 31
    // The budget of 31 ms is long over after 300 ms, so ponderhit finds nothing left to wait for.
    std::vector<std::string> lines = lines_during(engine, milliseconds(300));
    ASSERT_FALSE(has_bestmove(lines)) << "pondering must not end on time";
    ASSERT_TRUE(engine.send_line("ponderhit"));
    const SearchOutput search = read_search(engine, milliseconds(10000));
    EXPECT_LT(search.elapsed.count(), 1000);
    lines.insert(lines.end(), search.lines.begin(), search.lines.end());
    expect_well_formed({lines, search.bestmove_line, search.elapsed});
}

TEST(EngineGo, PonderingWithoutPonderhitDoesNotEndOnTime) {
    ReadyEngine engine;
    ASSERT_TRUE(engine.send_line("go ponder wtime 60000 btime 60000"));
    // The same clocks give a budget of 1900 in the ponderhit test above; 2600 ms outlasts it, so a
    // search ending on time would be caught.
    const std::vector<std::string> lines = lines_during(engine, milliseconds(2600));
    ASSERT_FALSE(has_bestmove(lines));
    expect_well_formed(stop_after(engine, lines));
}

TEST(EngineGo, StopSentWithGoIsHonouredOnceDepthOneCompletes) {
    for (const std::string go : {"go infinite", "go ponder", "go ponder wtime 60000 btime 60000"}) {
        SCOPED_TRACE(go);
        ReadyEngine engine;
        ASSERT_EQ(answer_to(engine, KIWIPETE), std::vector<std::string>{});
        // One write, so the first poll, which comes inside depth 1, already finds the stop.
        ASSERT_TRUE(engine.send(go + "\nstop\n"));
        const SearchOutput search = read_search(engine, milliseconds(5000));
        expect_well_formed(search);
        EXPECT_LT(search.elapsed.count(), 1500);
        ASSERT_FALSE(search.lines.empty());
        // More than 4096 nodes means that depth 1 went on past the first poll, where the stop was
        // already waiting. A line that does not parse counts as 0 nodes and fails.
        EXPECT_GT(parse_info(search.lines[0]).value_or(InfoLine{}).nodes, 4096u);
    }
}

TEST(EngineGo, LinesDuringSearchAreDroppedUnanswered) {
    ReadyEngine engine;
    ASSERT_EQ(answer_to(engine, "position startpos moves d2d4"), std::vector<std::string>{});
    // The reference for the end of the test: the dropped lines include a position after e2e4,
    // which would change this print if it took effect.
    const std::string before = fingerprint(engine);
    ASSERT_TRUE(engine.send_line("go infinite"));
    // The two long lines exceed the 64 KiB a Linux pipe holds by default, so sending them succeeds
    // only if the engine keeps reading while it searches. The one that begins with "stop" goes on
    // with blanks and must not count as a stop.
    const std::string dropped[] = {"isready", "uci", "quit", "position startpos moves e2e4", "go wtime 1 btime 1",
                                   "debug on", "stop" + std::string(100000, ' '), std::string(100000, 'x')};
    for (const std::string& line : dropped) ASSERT_TRUE(engine.send_line(line));
    const std::vector<std::string> lines = lines_during(engine, milliseconds(300));
    ASSERT_FALSE(has_bestmove(lines));
    expect_well_formed(stop_after(engine, lines));  // only info lines: no readyok, no handshake
    // None of them was kept for later either.
    ASSERT_TRUE(engine.send_line("isready"));
    // A late answer to one of the dropped lines would turn up here or as an extra line in the
    // fingerprint below.
    EXPECT_EQ(engine.read_line(), "readyok");
    EXPECT_EQ(fingerprint(engine), before);
}

TEST(EngineGo, EndOfInputDuringSearchPrintsBestmoveAndExitsZero) {
    struct Case {
        std::string position, go;
        int close_after_ms;
        long long at_least_ms, at_most_ms;
    };
    // The end of input ends an infinite or pondering search, so the ponder case finishes soon
    // after 100 ms. In the last case the input closes at once, yet the search has to use its
    // budget of 63 ms.
    const Case cases[] = {
        {"position startpos", "go infinite\n", 200, 200, 2000},
        {KIWIPETE, "go infinite\n", 0, 0, 1500},
        {KIWIPETE, "go infinite", 0, 0, 1500},  // a last line without newline
        {"position startpos", "go ponder wtime 60000 btime 60000\n", 100, 100, 1500},  // not 1900
        {"position startpos", "go wtime 2000 btime 2000\n", 0, 63 - 1, 1500},  // the budget decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " / " + c.go);
        ReadyEngine engine;
        ASSERT_EQ(answer_to(engine, c.position), std::vector<std::string>{});
        const auto start = Clock::now();
        // send and not send_line, as the cases bring their own newline and one leaves it out.
        ASSERT_TRUE(engine.send(c.go));
        std::this_thread::sleep_for(milliseconds(c.close_after_ms));
        engine.close_input();
        const SearchOutput search = read_search(engine, milliseconds(10000));
        const long long elapsed = ms_since(start);
        expect_well_formed(search);
        EXPECT_EQ(engine.wait_exit(milliseconds(5000)), 0);
        EXPECT_GE(elapsed, c.at_least_ms);
        EXPECT_LT(elapsed, c.at_most_ms);
    }
}

// A root without moves completes every iteration at once; at the depth cap the engine must wait,
// idle, for whatever may end the search.
TEST(EngineGo, RootWithoutMovesReachesTheCapAndWaits) {
    // What ends the search once the cap is reached; none marks the timed searches, which must end
    // there by themselves.
    enum class Release { stop, ponderhit, close, none };
    struct Case {
        std::string position, go;
        int score;
        Release release;
    };
    const Case cases[] = {
        {MATED, "go infinite", -32000, Release::stop},
        {STALEMATED, "go infinite", 0, Release::stop},
        {MATED, "go ponder wtime 60000 btime 60000", -32000, Release::ponderhit},
        {MATED, "go infinite", -32000, Release::close},
        {STALEMATED, "go ponder", 0, Release::close},
        {MATED, "go wtime 60000 btime 60000", -32000, Release::none},  // the budget is not waited out
        {STALEMATED, "go wtime 1 btime 1", 0, Release::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " / " + c.go);
        ReadyEngine engine;
        ASSERT_EQ(answer_to(engine, c.position), std::vector<std::string>{});
        ASSERT_TRUE(engine.send_line(c.go));
        std::vector<std::string> lines;
        for (int depth = 1; depth <= 64; ++depth) {
            const std::optional<std::string> line = engine.read_line(milliseconds(5000));
            ASSERT_TRUE(line) << "depth " << depth;
            lines.push_back(*line);
            const std::optional<InfoLine> info = parse_info(*line);
            ASSERT_TRUE(info) << *line;
            EXPECT_EQ(info->depth, depth);
            EXPECT_EQ(info->nodes, static_cast<unsigned>(depth));  // one node per iteration
            EXPECT_EQ(info->score, c.score);
            EXPECT_TRUE(line->ends_with(" pv ")) << *line;
        }
        SearchOutput search;
        if (c.release == Release::none) {
            search = read_search(engine, milliseconds(1000));  // long before the budget of 1900
        } else {
            // Processor time over the 500 ms of waiting: a busy loop would use about 0.5 s, an
            // idle wait close to none. The check is skipped where /proc gives no figures.
            const std::optional<double> cpu_before = engine.cpu_seconds();
            ASSERT_FALSE(engine.output_waiting(milliseconds(500))) << "went on after the cap";
            const std::optional<double> cpu_after = engine.cpu_seconds();
            if (cpu_before && cpu_after) {
                EXPECT_LT(*cpu_after - *cpu_before, 0.25) << "spins while waiting at the cap";
            }
            if (c.release == Release::close)
                engine.close_input();
            else
                ASSERT_TRUE(engine.send_line(c.release == Release::stop ? "stop" : "ponderhit"));
            search = read_search(engine, milliseconds(1000));
        }
        // read_search saw just what came after the cap, so the 64 lines read one by one go in
        // front. A total of exactly 64 then also shows that no further info line came before the
        // bestmove.
        search.lines.insert(search.lines.begin(), lines.begin(), lines.end());
        expect_well_formed(search);
        EXPECT_EQ(search.lines.size(), 64u);
        EXPECT_EQ(search.bestmove_line, "bestmove a1a1");
        // Closed input must lead to exit status 0. Otherwise an empty line and isready are sent,
        // and the readyok alone must come back.
        if (c.release == Release::close)
            EXPECT_EQ(engine.wait_exit(milliseconds(5000)), 0);
        else
            EXPECT_EQ(answer_to(engine, ""), std::vector<std::string>{});  // nothing more, still alive
    }
}

// A regular file is always readable, so every poll takes its next line.
TEST(EngineGo, StandardInputFromARegularFileIsReadOneLinePerPoll) {
    struct Case {
        std::string input;
        int readyoks;
    };
    // An isready read during the search is dropped, one after it is answered. In the last case the
    // isready between ponderhit and stop gets nothing; the two behind stop give 2, the second of
    // them without a newline.
    const Case cases[] = {
        {"position startpos\ngo infinite\nstop\n", 0},
        {KIWIPETE + "\ngo infinite\nisready\nstop\nisready\n", 1},  // the first isready is dropped
        {"position startpos\ngo infinite\n", 0},                     // the end of the file stops it
        {"position startpos\ngo ponder\nponderhit\nisready\nstop\nisready\nisready", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        char path[] = "/tmp/quellark-engine-input-XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the engine opens it.
        std::ofstream(path, std::ios::binary) << c.input;
        // Not a ReadyEngine, which has to send isready: with a file as input there is no pipe to
        // write to and send returns false.
        EngineProcess engine{std::string(path)};
        const SearchOutput search = read_search(engine, FIRST_REPLY);  // start-up included
        // wait_exit also drains the pipe, so replies printed after the bestmove remain available
        // to the loop below.
        EXPECT_EQ(engine.wait_exit(milliseconds(10000)), 0);
        ::unlink(path);
        expect_well_formed(search);
        int readyoks = 0;
        for (std::optional<std::string> line; (line = engine.read_line(milliseconds(1000)));) {
            EXPECT_EQ(*line, "readyok");
            ++readyoks;
        }
        EXPECT_EQ(readyoks, c.readyoks);
    }
}

}  // namespace
}  // namespace engine_test
