#include "board/perft.h"

#include "board/movegen.h"

namespace quellark {

std::uint64_t perft(Position& pos, int depth) {
    if (depth == 0) return 1;
    Move moves[2 * MAX_MOVES];
    Move* end = generate_quiet(pos, generate_captures(pos, moves));
    std::uint64_t total = 0;
    for (Move* m = moves; m != end; ++m) {
        UndoRecord undo;
        make_move(pos, *m, undo);
        if (!left_in_check(pos)) total += depth == 1 ? 1 : perft(pos, depth - 1);
        unmake_move(pos, *m, undo);
    }
    return total;
}

}  // namespace quellark
