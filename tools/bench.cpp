// quellark-bench [DEPTH]: searches a fixed list of positions to a fixed depth, without a clock
// or input, and prints the node total, the engine's signature.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "search/search.h"
#include "uci/uci.h"

using namespace quellark;

namespace {

// Used when no argument is given; another depth gives another node total, so totals compare only
// at equal depth.
constexpr int DEFAULT_DEPTH = 7;

// Adding, removing or editing an entry changes the node total, and with it the signature.
constexpr const char* BENCH_POSITIONS[] = {
    START_FEN,
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq -",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
    "8/8/8/4k3/8/8/4P3/4K3 w - -",
    "k7/6P1/8/8/8/8/1p6/7K w - -",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq -",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP1b1/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
    "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq -",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - -",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq -",
    "3r1rk1/p4ppp/1qp1b3/2p5/4P3/1PNQ4/1PP2PPP/R4RK1 w - -",
    "2r3k1/1q3pp1/p3p2p/1p6/3Pn3/P1Q1B3/1P3PPP/2R3K1 w - -",
    "5k2/ppp5/4P3/3R3p/6P1/1K2Nr2/PP3P2/8 b - -",
    "8/8/1p1k4/p1p5/P1P1K3/1P6/8/8 w - -",
};

// Holds the latest info line of the running search; each new one overwrites it, so one line per
// position is printed instead of one per iteration.
char last_info[1024];

// Other output, such as a bestmove line, is dropped. The text is copied because it is printed
// after the search has returned, and snprintf cuts it to 1023 characters if it is longer.
void keep_info_line(const char* line) {
    if (std::strncmp(line, "info ", 5) == 0) std::snprintf(last_info, sizeof last_info, "%s", line);
}

// Fills the first two hooks with a function that does nothing, so standard input is not read and
// no stop comes from there.
void never_stop() {}

}  // namespace

int main(int argc, char** argv) {
    init_tables();
    int depth = DEFAULT_DEPTH;
    if (argc > 1) {
        const std::string text = argv[1];
        // The length and digit tests come before stoi, so it cannot throw or overflow: "-3" and
        // "abc" fail on their characters, "100" on its length. "07" is read as 7, while "0" gets
        // as far as the range test and fails there.
        if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
            (depth = std::stoi(text)) < 1 || depth > MAX_DEPTH) {
            std::fprintf(stderr, "quellark-bench: depth must be a number from 1 to %d\n", MAX_DEPTH);
            return 2;
        }
    }

    // The hooks and the cleared flags must be in place before the first search, so that depth
    // alone ends it.
    hooks = {never_stop, never_stop, now_ms, keep_info_line};
    control.timed_search = 0;
    control.pondering = 0;
    std::uint64_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const char* fen : BENCH_POSITIONS) {
        Position pos;
        std::string error;
        if (!parse_fen(fen, pos, error)) {
            std::fprintf(stderr, "quellark-bench: %s: %s\n", fen, error.c_str());
            return 1;
        }
        think(pos, depth);
        // Relies on control.nodes holding the count of the search that has just ended.
        total += control.nodes;
        std::fputs(last_info, stdout);
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(total));
    // A run shorter than one millisecond would divide by zero, so the plain total is printed
    // instead. Otherwise 500000 nodes in 250 ms give 2000000.
    std::printf("Nodes/second: %llu\n",
                static_cast<unsigned long long>(elapsed > 0 ? total * 1000 / static_cast<std::uint64_t>(elapsed) : total));
    std::printf("Time (ms): %lld\n", static_cast<long long>(elapsed));
    return 0;
}
