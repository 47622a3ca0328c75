#include "board/perft.h"

#include "board/movegen.h"

namespace quellark {

std::uint64_t perft(Position& pos, int depth) {
    if (depth == 0) return 1;
    Move moves[2 * MAX_MOVES];
    Move* end = generate_quiet(pos, generate_captures(pos, moves));
    const Bitboard exposing = exposure(pos).exposing;
    std::uint64_t total = 0;
    for (Move* m = moves; m != end; ++m) {
        // At the last ply a move known to be legal is counted without being made.
        const bool test = needs_legality_test(*m, exposing);
        if (depth == 1 && !test) {
            ++total;
            continue;
        }
        UndoRecord undo;
        make_move(pos, *m, undo);
        if (!test || !left_in_check(pos)) total += depth == 1 ? 1 : perft(pos, depth - 1);
        unmake_move(pos, *m, undo);
    }
    return total;
}

}  // namespace quellark
