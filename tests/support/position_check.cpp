/*
 * Recounts a position square by square from its board array and compares the sets, king squares
 * and running sums with that recount, giving the first mismatch as text. The round trip plays each
 * generated move on the caller's own position, checks the result the same way, takes the move back
 * and compares with a saved copy. Neither check asks whether a king is attacked.
 */
#include "support/position_check.h"

#include <cstring>
#include <initializer_list>

#include "board/movegen.h"
#include "board/notation.h"

namespace quellark {

std::string position_problem(const Position& pos) {
    if (pos.colour_bb[WHITE] & pos.colour_bb[BLACK]) return "colour sets overlap";
    Bitboard types = 0;
    for (int t = PAWN; t <= KING; ++t) {
        if (types & pos.type_bb[t]) return "type sets overlap";
        types |= pos.type_bb[t];
    }
    // The types are known to be disjoint by now, as are the colours, so equal unions mean one type
    // and one colour for each occupied square.
    if (types != pos.occupancy()) return "type sets and colour sets differ";
    int material[2] = {0, 0}, mg = 0, eg = 0, kings[2] = {0, 0};
    for (int s = 0; s < 64; ++s) {
        const int p = pos.board[s];
        const Bitboard bit = square_bb(s);
        if (p == EMPTY) {
            if (pos.occupancy() & bit) return "board is empty on an occupied square " + std::to_string(s);
            continue;
        }
        // This must come before colour_of, type_of and the pst lookup, which take the code as it
        // is.
        if (p < 0 || p > EMPTY) return "bad piece code on square " + std::to_string(s);
        if (!(pos.colour_bb[colour_of(p)] & bit) || !(pos.type_bb[type_of(p)] & bit))
            return "board and sets disagree on square " + std::to_string(s);
        material[colour_of(p)] += piece_value[type_of(p)];
        mg += pst[p][s].mg;
        eg += pst[p][s].eg;
        if (type_of(p) == KING) {
            ++kings[colour_of(p)];
            if (pos.king_square[colour_of(p)] != s) return "king_square is wrong";
        }
    }
    // What is left to catch here is a missing king: of two kings of one colour, at least one has
    // already failed the king_square comparison.
    if (kings[WHITE] != 1 || kings[BLACK] != 1) return "not one king per colour";
    if (material[WHITE] != pos.material[WHITE] || material[BLACK] != pos.material[BLACK]) return "material is wrong";
    if (mg != pos.pst_mg || eg != pos.pst_eg) return "piece-square sums are wrong";
    if (pos.side != WHITE && pos.side != BLACK) return "bad side";
    if (pos.castle_flags < 0 || pos.castle_flags > 15) return "bad castle flags";
    if (pos.ep_square < 0 || pos.ep_square > NO_SQUARE) return "bad en-passant square";
    return {};
}

std::string round_trip_problem(Position& pos) {
    const Position before = pos;
    Move moves[MAX_MOVES];
    for (auto generate : {generate_captures, generate_quiet}) {
        const Move* end = generate(pos, moves);
        for (const Move* m = moves; m != end; ++m) {
            UndoRecord undo;
            make_move(pos, *m, undo);
            // The text is held back until the move is unmade, so a broken position is not what the
            // caller gets back.
            std::string problem = position_problem(pos);
            unmake_move(pos, *m, undo);
            char text[6];
            move_to_text(*m, text);
            if (!problem.empty()) return std::string("after ") + text + ": " + problem;
            if (!(pos == before)) return std::string("make/unmake of ") + text + " did not restore the position";
        }
    }
    return {};
}

}  // namespace quellark
