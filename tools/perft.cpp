// quellark-perft [--divide] DEPTH [FEN]: counts the leaves of the legal-move tree.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/notation.h"

using namespace quellark;

namespace {

// Returns 2 so that main can hand the result straight back as the exit status; the text goes to
// stderr, leaving stdout for counts.
int usage(const char* reason) {
    std::fprintf(stderr, "quellark-perft: %s\nusage: quellark-perft [--divide] DEPTH [FEN]\n", reason);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    init_tables();
    int arg = 1;
    const bool divide = arg < argc && std::strcmp(argv[arg], "--divide") == 0;
    if (divide) ++arg;
    if (arg >= argc) return usage("missing depth");

    const std::string depth_text = argv[arg++];
    int depth = 0;
    // The length and digit tests run before std::stoi, so it never sees text that would make it
    // throw. "-1" and "007" are both rejected here.
    if (depth_text.empty() || depth_text.size() > 2 || depth_text.find_first_not_of("0123456789") != std::string::npos ||
        (depth = std::stoi(depth_text)) > MAX_PERFT_DEPTH)
        return usage(("depth must be a number from 0 to " + std::to_string(MAX_PERFT_DEPTH)).c_str());

    std::string fen;
    // An unquoted FEN arrives as several arguments, so they are rejoined with spaces; with none
    // left, fen stays empty and START_FEN is used.
    for (; arg < argc; ++arg) fen += std::string(argv[arg]) + " ";
    Position pos;
    std::string error;
    if (!parse_fen(fen.empty() ? START_FEN : fen, pos, error)) return usage(error.c_str());

    const auto start = std::chrono::steady_clock::now();
    std::uint64_t total = 0;
    // Depth 0 takes the plain branch even with --divide, since depth - 1 would be negative.
    if (divide && depth > 0) {
        Move moves[2 * MAX_MOVES];
        // Quiet moves are appended where the captures end, giving one contiguous list.
        Move* end = generate_quiet(pos, generate_captures(pos, moves));
        char text[6];
        for (Move* m = moves; m != end; ++m) {
            UndoRecord undo;
            make_move(pos, *m, undo);
            // Legality is tested only after the move is made, so rejected moves must also reach
            // unmake_move.
            if (!left_in_check(pos)) {
                const std::uint64_t count = perft(pos, depth - 1);
                total += count;
                move_to_text(*m, text);
                std::printf("%s: %llu\n", text, static_cast<unsigned long long>(count));
            }
            unmake_move(pos, *m, undo);
        }
    } else {
        total = perft(pos, depth);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(total));
    // Timing varies between runs, so it is kept off stdout.
    std::fprintf(stderr, "Time: %.3f s, %.0f nodes/second\n", seconds, seconds > 0 ? total / seconds : 0.0);
    return 0;
}
