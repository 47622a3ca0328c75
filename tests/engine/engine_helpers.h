// What the engine tests share: reading a search's output, checking its form, and telling
// positions apart by a short, deterministic search.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_process.h"

namespace engine_test {

inline const std::vector<std::string> HANDSHAKE = {"id name Quellark 1.0 QZ", "id author Dorvanek", "uciok"};

struct InfoLine {
    int depth = 0;
    long long time = 0;
    unsigned long long nodes = 0;
    int score = 0;
    std::vector<std::string> pv;
};

// An "info depth .. time .. nodes .. score cp .. pv .." line with its trailing space, or nothing.
std::optional<InfoLine> parse_info(const std::string& line);

// An info line without its time field, which is all that may differ between equal searches.
std::string without_time(const std::string& line);

struct BestMove {
    std::string move;
    std::optional<std::string> ponder;
};

// "bestmove X" or "bestmove X ponder Y", or nothing.
std::optional<BestMove> parse_bestmove(const std::string& line);

struct SearchOutput {
    std::vector<std::string> lines;  // everything before the bestmove line
    std::optional<std::string> bestmove_line;
    milliseconds elapsed{0};  // from the call until the bestmove line arrived
};

// Reads output until a bestmove line arrives or `timeout` passes.
SearchOutput read_search(EngineProcess& engine, milliseconds timeout = milliseconds(10000));

// Checks a finished search as a chess interface would rely on it: only info lines, depths 1, 2,
// 3 .. without gaps, nodes and times never decreasing, moves well formed, and a bestmove (with
// its ponder move) equal to the first two moves of the last info line.
void expect_well_formed(const SearchOutput& search);

// Every line the engine prints for `command` until the answer to a following "isready".
// `expected_lines` lines are read before the "readyok" is looked for, so commands that are
// themselves answered can be checked too.
std::vector<std::string> answer_to(EngineProcess& engine, const std::string& command, std::size_t expected_lines = 0);

// The output of "go wtime 1 btime 1" (a budget of 0: it ends at the first poll after depth 1)
// with the times removed. It depends only on the position, so equal prints mean equal positions.
std::string fingerprint(EngineProcess& engine);

// A freshly started engine that has answered "isready" (waited for up to FIRST_REPLY), so that no
// later wait or timing of a test includes start-up. Throws, failing the test, when it does not.
class ReadyEngine : public EngineProcess {
public:
    ReadyEngine();
};

class EngineTest : public ::testing::Test {
protected:
    ReadyEngine engine;
};

}  // namespace engine_test
