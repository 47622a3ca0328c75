// The quellark-perft command line, run as a child process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "board/perft.h"
#include "board_support.h"

namespace quellark::test {
namespace {

struct ToolRun {
    // Stays -1 when the pipe cannot be opened or the child does not exit normally; a real exit
    // status lies between 0 and 255.
    int status = -1;
    std::vector<std::string> out;  // standard output, line by line
    std::string err;
};

// The command goes through the shell. Single quotes keep a FEN with spaces as one argument and let
// an empty string arrive as an empty argument, so an argument must not itself contain a single
// quote.
ToolRun run_tool(const std::vector<std::string>& args) {
    // Named after the running test, so that different tests run in parallel do not write to the
    // same file. It also means this may only be called while a test is running, as there is no
    // current test info otherwise.
    const std::string err_file = ::testing::TempDir() + "quellark_perft_stderr_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string command = QUELLARK_PERFT_TOOL;
    for (const std::string& arg : args) command += " '" + arg + "'";
    // popen captures standard output alone, so standard error goes through a file. Input from
    // /dev/null gives the tool an immediate end of file instead of the terminal.
    command += " 2>'" + err_file + "' </dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    char buffer[4096];
    // Reads until end of file before pclose, so the child can write all its output and never
    // blocks on a full pipe.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not an exit code; a child killed by a signal has no exit code
    // and is reported as -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.out.push_back(line);
    // getline yields the same lines with or without a final newline, so the raw text has to be
    // checked here.
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "stdout does not end with a newline";
    std::ifstream err(err_file);
    // The empty braces make a default-constructed iterator, which marks the end of the stream.
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    std::remove(err_file.c_str());
    return run;
}

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Splits on whitespace, to pass a FEN as one argument per field.
std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(PerftTool, CountsTheStartPositionByDefault) {
    const ToolRun run = run_tool({"3"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Comparing the whole vector also proves that nothing else is printed on standard output.
    EXPECT_EQ(run.out, std::vector<std::string>{"Nodes searched: 8902"});
    EXPECT_NE(run.err, "");  // timing goes to standard error
    EXPECT_EQ(run_tool({"0"}).out, std::vector<std::string>{"Nodes searched: 1"});
}

TEST(PerftTool, DivideListsRootMovesInGenerationOrder) {
    const ToolRun run = run_tool({"--divide", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected;
    // The order is part of the check: double pawn pushes from a to h, then single pushes, then
    // knight moves. Each of the 20 moves leaves 20 replies, hence the 400 below.
    for (const char* move : {"a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "a2a3", "b2b3", "c2c3",
                             "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3"})
        expected.push_back(std::string(move) + ": 20");
    expected.push_back("Nodes searched: 400");
    EXPECT_EQ(run.out, expected);
}

TEST(PerftTool, DivideAgreesWithTheLibrary) {
    // Captures before quiet moves, only legal ones, each with the count below it.
    Position pos = from_fen(KIWIPETE);
    std::vector<std::string> expected;
    std::uint64_t total = 0;
    for (Move m : legal_moves(pos)) {
        // The move is made on a copy, so pos stays at the root and nothing has to be unmade.
        Position child = pos;
        UndoRecord undo;
        make_move(child, m, undo);
        // The root move uses up one ply, so depth 2 here corresponds to --divide 3.
        const std::uint64_t count = perft(child, 2);
        total += count;
        const std::string text = describe(m);
        // Keeps the four characters of the from and to squares, skips the fifth and takes the
        // sixth as the promotion letter, which gives text such as "a7a8q" for a promotion.
        expected.push_back(text.substr(0, 4) + (is_promotion(m) ? text.substr(5, 1) : "") + ": " +
                           std::to_string(count));
    }
    expected.push_back("Nodes searched: " + std::to_string(total));
    // Ties the library's total to a fixed number, so that the tool and the library cannot pass
    // merely by agreeing with each other.
    EXPECT_EQ(total, 97862u);

    const ToolRun one_argument = run_tool({"--divide", "3", KIWIPETE});
    EXPECT_EQ(one_argument.status, 0) << one_argument.err;
    EXPECT_EQ(one_argument.out, expected);

    // The same FEN again, now as six separate arguments, must print exactly the same lines.
    std::vector<std::string> args{"--divide", "3"};
    for (const std::string& w : words(KIWIPETE)) args.push_back(w);
    EXPECT_EQ(run_tool(args).out, expected);
}

TEST(PerftTool, FenAsSeveralArgumentsWithOrWithoutCounters) {
    std::vector<std::string> args{"2"};
    // This FEN stops after the en passant field, so it splits into four words and the tool has to
    // accept it without the two counters.
    for (const std::string& w : words("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"))
        args.push_back(w);
    const ToolRun run = run_tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::vector<std::string>{"Nodes searched: 2039"});

    // Black is to move with pawns one step from promotion, here with the whole FEN as one
    // argument.
    const ToolRun promotions = run_tool({"3", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"});
    EXPECT_EQ(promotions.out, std::vector<std::string>{"Nodes searched: 9483"});
}

struct BadCall {
    std::vector<std::string> args;
    const char* message;  // part of the text on standard error
};

TEST(PerftTool, RejectsMalformedInputWithStatusTwo) {
    // The table below keeps pointers into this string, so it must outlive the table and stay
    // unmodified.
    const std::string depth_range = "depth must be a number from 0 to " + std::to_string(MAX_PERFT_DEPTH);
    // The depth cases cover text, a sign, an empty argument, trailing characters, one past the
    // maximum and a number too large for 64 bits. An option placed after the depth is taken as FEN
    // text, which is why the last call expects an invalid FEN.
    const BadCall calls[] = {
        {{}, "missing depth"},
        {{"--divide"}, "missing depth"},
        {{"x"}, depth_range.c_str()},
        {{"-1"}, depth_range.c_str()},
        {{""}, depth_range.c_str()},
        {{"3x"}, depth_range.c_str()},
        {{std::to_string(MAX_PERFT_DEPTH + 1)}, depth_range.c_str()},
        {{"100"}, depth_range.c_str()},
        {{"99999999999999999999"}, depth_range.c_str()},
        {{"3", "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"}, "invalid FEN: rank 7 has 9 squares"},
        {{"3", "4k3/8/8/8/8/8/8/4R1K1 w - -"}, "invalid FEN: the side not to move is in check"},
        {{"3", "8/8/8/8/8/8/8/8"}, "invalid FEN: missing side to move"},
        {{"--divide", "3", "nonsense"}, "invalid FEN: missing side to move"},
        {{"3", "nonsense", "w", "-", "-"}, "invalid FEN: expected 8 ranks, found 1"},
        {{"3", "--divide"}, "invalid FEN"},
    };
    for (const auto& call : calls) {
        std::string shown;
        for (const auto& a : call.args) shown += " '" + a + "'";
        const ToolRun run = run_tool(call.args);
        EXPECT_EQ(run.status, 2) << shown;
        // Only part of the message is compared, so the tool may print more around it.
        EXPECT_NE(run.err.find(call.message), std::string::npos) << shown << ": stderr was " << run.err;
        // A rejected call must leave standard output empty, so that no partial result can be read
        // from it.
        EXPECT_EQ(run.out, std::vector<std::string>{}) << shown;
    }
}

}  // namespace
}  // namespace quellark::test
