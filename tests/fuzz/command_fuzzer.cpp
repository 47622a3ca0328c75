// Coverage-guided fuzzing of the command loop: the input is a whole command stream, split into
// lines and dispatched as the loop does, with "go" skipped (a search per input would make each
// run take seconds). After every command the position must still satisfy its invariants, and
// make/unmake of every generated move must restore it bit for bit; any breach aborts, which
// libFuzzer records as a crash together with the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/position.h"
#include "board/tables.h"
#include "support/position_check.h"
#include "uci/uci.h"

namespace {

using namespace quellark;

[[noreturn]] void fail(const std::string& problem, std::string_view line) {
    std::fprintf(stderr, "position invariant broken: %s\nafter the command: %.*s\n", problem.c_str(),
                 static_cast<int>(line.size() < 300 ? line.size() : 300), line.data());
    std::abort();
}

// What the position command promises on top of the record's own invariants: every accepted
// position is one that a game can reach, so the search never captures a king, never castles
// with a missing rook and never takes en passant a pawn that is not there.
std::string playability_problem(const Position& pos) {
    if (left_in_check(pos)) return "the side not to move is in check";
    struct Right {
        int flag, king, rook, colour;
    };
    static constexpr Right rights[] = {
        {CASTLE_WK, 4, 7, WHITE}, {CASTLE_WQ, 4, 0, WHITE}, {CASTLE_BK, 60, 63, BLACK}, {CASTLE_BQ, 60, 56, BLACK}};
    for (const Right& r : rights)
        if ((pos.castle_flags & r.flag) &&
            (pos.board[r.king] != make_piece(KING, r.colour) || pos.board[r.rook] != make_piece(ROOK, r.colour)))
            return "castling right " + std::to_string(r.flag) + " without its king and rook at home";
    if (pos.ep_square != NO_SQUARE) {
        const int ep = pos.ep_square, them = pos.side ^ 1;
        const int expected_rank = pos.side == WHITE ? 5 : 2;
        const int pawn_square = pos.side == WHITE ? ep - 8 : ep + 8;
        const int origin = pos.side == WHITE ? ep + 8 : ep - 8;
        if (ep >> 3 != expected_rank || pos.board[ep] != EMPTY || pos.board[origin] != EMPTY ||
            pos.board[pawn_square] != make_piece(PAWN, them))
            return "en-passant square " + std::to_string(ep) + " that no double step explains";
    }
    return {};
}

void check(Position& pos, std::string_view line) {
    std::string problem = position_problem(pos);
    if (problem.empty()) problem = playability_problem(pos);
    if (problem.empty()) problem = round_trip_problem(pos);
    if (!problem.empty()) fail(problem, line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Replies are not examined here; keep them out of the fuzzer's own report on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    init_tables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Position pos;
    set_position(pos, START_FEN);
    Position checked = pos;
    check(pos, "(start position)");

    std::size_t start = 0;
    while (start < input.size()) {
        // Lines as the input reader hands them out: cut at '\n', a '\r' before it removed, and a
        // last line without a newline still counted.
        std::size_t end = input.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? input.size() : end + 1;
        if (end == std::string_view::npos) end = input.size();
        if (end > start && input[end - 1] == '\r') --end;
        const std::string_view line = input.substr(start, end - start);
        start = next;

        // Every command as the loop runs it, but for the search of "go".
        std::string_view rest = line;
        if (read_token(rest) == "go") continue;
        if (!execute_command(pos, line)) break;
        // The checks depend on the position alone: one that passed them need not be checked again.
        if (!(pos == checked)) {
            check(pos, line);
            checked = pos;
        }
    }
    return 0;
}
