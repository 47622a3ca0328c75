// Move generators. Pawn moves are formed for a whole group at once by shifting the pawn set;
// pieces are visited one by one, and every set is walked in ascending square order.
#include "board/movegen.h"

namespace quellark {

namespace {

// A negative shift count is undefined in C++, so downward offsets become a right shift by their
// size. Squares pushed past the first or last rank drop out of the word, but a diagonal step over
// a side edge would wrap round, so callers mask off the edge file first.
constexpr Bitboard shift(Bitboard set, int offset) {
    return offset > 0 ? set << offset : set >> -offset;
}

// The origin is not stored in the set but recovered as to - offset, so `offset` must be the total
// distance the pawns were shifted: target 28 with offset 16 gives origin 12.
INLINE_ON_X86_32 inline Move* emit_pawn_targets(Bitboard targets, int offset, int type, Move* list) {
    for_each_square(targets, [&](int to) { *list++ = make_move_code(to - offset, to, type); });
    return list;
}

// Each target square yields four moves, queen first, so the list grows by four per square.
inline Move* emit_promotions(Bitboard targets, int offset, Move* list) {
    for_each_square(targets, [&](int to) {
        const int from = to - offset;
        *list++ = make_move_code(from, to, MT_PROMO_Q);
        *list++ = make_move_code(from, to, MT_PROMO_R);
        *list++ = make_move_code(from, to, MT_PROMO_B);
        *list++ = make_move_code(from, to, MT_PROMO_N);
    });
    return list;
}

// Calls visit(from, attacks) for the knights, bishops, rooks, queens, then the king.
template <int Us, class Visit>
[[gnu::always_inline]] inline void for_each_piece_attack(const Position& pos, Visit visit) {
    constexpr int us = Us;
    const Bitboard occ = pos.occupancy();
    for_each_square(pos.pieces(us, KNIGHT), [&](int s) { visit(s, knight_attacks[s]); });
    for_each_square(pos.pieces(us, BISHOP), [&](int s) { visit(s, bishop_attacks(s, occ)); });
    for_each_square(pos.pieces(us, ROOK), [&](int s) { visit(s, rook_attacks(s, occ)); });
    for_each_square(pos.pieces(us, QUEEN), [&](int s) { visit(s, queen_attacks(s, occ)); });
    // The king comes from king_square, not from a set, so both sides must have a king on the
    // board. The attack sets still hold squares of own pieces; callers mask them out.
    const int k = pos.king_square[us];
    visit(k, king_attacks[k]);
}

// The pieces' moves onto the given target set.
template <int Us>
inline Move* piece_moves(const Position& pos, Bitboard target_set, Move* list) {
    for_each_piece_attack<Us>(pos, [&](int from, Bitboard attacks) { list = emit_targets(from, attacks & target_set, list); });
    return list;
}

}  // namespace

// Order of the list: promotions (toward the a-file, toward the h-file, straight), other pawn
// captures, en passant, then pieces. Moves may leave the own king attacked; the caller tests that
// after making them.
template <int Us>
Move* generate_captures_for(const Position& pos, Move* list) {
    constexpr int us = Us, them = us ^ 1;
    const Bitboard enemy = pos.colour_bb[them];
    const Bitboard empty = ~pos.occupancy();
    const Bitboard pawns = pos.pieces(us, PAWN);
    constexpr Bitboard promo_rank = us == WHITE ? RANK_7 : RANK_2;
    constexpr int toward_a = us == WHITE ? 7 : -9;
    constexpr int toward_h = us == WHITE ? 9 : -7;
    constexpr int forward = us == WHITE ? 8 : -8;

    const Bitboard promoting = pawns & promo_rank;
    // Without the file mask a white pawn on a7 (48) would shift by 7 to h7 (55) and appear to
    // capture there.
    list = emit_promotions(shift(promoting & ~FILE_A, toward_a) & enemy, toward_a, list);
    list = emit_promotions(shift(promoting & ~FILE_H, toward_h) & enemy, toward_h, list);
    // Straight promotions are listed here although they capture nothing; the quiet generator
    // leaves them out in turn.
    list = emit_promotions(shift(promoting, forward) & empty, forward, list);

    const Bitboard others = pawns & ~promo_rank;
    list = emit_pawn_targets(shift(others & ~FILE_A, toward_a) & enemy, toward_a, MT_NORMAL, list);
    list = emit_pawn_targets(shift(others & ~FILE_H, toward_h) & enemy, toward_h, MT_NORMAL, list);

    const int ep = pos.ep_square;
    if (ep != NO_SQUARE) {
        // The pawn capturing toward the a-file comes first, as in the groups above.
        const int pawn = make_piece(PAWN, us);
        // For white with ep on d6 (43), first is e5 (36) and second is c5 (34); for black with ep
        // on d3 (19) they are e4 (28) and c4 (26).
        const int first = us == WHITE ? ep - 7 : ep + 9;
        const int second = us == WHITE ? ep - 9 : ep + 7;
        // make_move sets ep_square after every double step, whether or not a pawn can capture, so
        // the board decides. The file tests stop wrapped neighbours: for h6 (47), 47 - 7 is a6
        // (40).
        if (file_of(ep) != 7 && pos.board[first] == pawn) *list++ = make_move_code(first, ep, MT_EP_CAPTURE);
        if (file_of(ep) != 0 && pos.board[second] == pawn) *list++ = make_move_code(second, ep, MT_EP_CAPTURE);
    }

    return piece_moves<Us>(pos, enemy, list);
}

template <int Us>
Move* generate_castles_and_pawn_steps_for(const Position& pos, Move* list) {
    constexpr int us = Us, them = us ^ 1;
    const Bitboard occ = pos.occupancy();
    const Bitboard empty = ~occ;

    // Castling: the landing square is left to the legality test after the move is made.
    if constexpr (us == WHITE) {
        // 0x60 covers f1 and g1, which must be empty. The king may not castle out of check (4) or
        // across an attacked square (5).
        if ((pos.castle_flags & CASTLE_WK) && !(occ & 0x60ULL) && !square_attacked(pos, them, 4) &&
            !square_attacked(pos, them, 5))
            *list++ = make_move_code(4, 6, MT_CASTLE);
        // 0x0E covers b1, c1 and d1: b1 must be empty for the rook to pass, but it may be
        // attacked, since the king never crosses it.
        if ((pos.castle_flags & CASTLE_WQ) && !(occ & 0x0EULL) && !square_attacked(pos, them, 4) &&
            !square_attacked(pos, them, 3))
            *list++ = make_move_code(4, 2, MT_CASTLE);
    } else {
        // The same masks moved up by 56 bits cover the same files on the eighth rank.
        if ((pos.castle_flags & CASTLE_BK) && !(occ & (0x60ULL << 56)) && !square_attacked(pos, them, 60) &&
            !square_attacked(pos, them, 61))
            *list++ = make_move_code(60, 62, MT_CASTLE);
        if ((pos.castle_flags & CASTLE_BQ) && !(occ & (0x0EULL << 56)) && !square_attacked(pos, them, 60) &&
            !square_attacked(pos, them, 59))
            *list++ = make_move_code(60, 58, MT_CASTLE);
    }

    const Bitboard pawns = pos.pieces(us, PAWN);
    constexpr int forward = us == WHITE ? 8 : -8;
    constexpr Bitboard start_rank = us == WHITE ? RANK_2 : RANK_7;
    constexpr Bitboard promo_rank = us == WHITE ? RANK_7 : RANK_2;

    // Masking with the empty squares after each step keeps a pawn from jumping over a piece: e2
    // (12) reaches e4 (28) only if e3 (20) is empty too.
    const Bitboard doubles = shift(shift(pawns & start_rank, forward) & empty, forward) & empty;
    list = emit_pawn_targets(doubles, 2 * forward, MT_PAWN_DOUBLE, list);
    // Pawns one step from promotion are excluded, as generate_captures_for already lists their
    // steps as promotions.
    return emit_pawn_targets(shift(pawns & ~promo_rank, forward) & empty, forward, MT_NORMAL, list);
}

template <int Us>
int quiet_piece_targets_for(const Position& pos, PieceTargets* pieces) {
    const Bitboard empty = ~pos.occupancy();
    int count = 0;
    for_each_piece_attack<Us>(pos, [&](int from, Bitboard attacks) {
        // The entry is written first and kept only if count advances; an empty one is overwritten
        // by the next piece. The write itself always happens, so the array needs room for a slot
        // even when the last set turns out empty.
        pieces[count] = {from, attacks & empty};
        count += pieces[count].targets != 0;
    });
    return count;
}

template <int Us>
Move* generate_quiet_for(const Position& pos, Move* list) {
    // The inner call runs first and returns the end of its list, where the piece moves are then
    // appended.
    return piece_moves<Us>(pos, ~pos.occupancy(), generate_castles_and_pawn_steps_for<Us>(pos, list));
}

// The header only declares these templates, so the instantiations here are what other source files
// link against.
template Move* generate_captures_for<WHITE>(const Position&, Move*);
template Move* generate_captures_for<BLACK>(const Position&, Move*);
template Move* generate_castles_and_pawn_steps_for<WHITE>(const Position&, Move*);
template Move* generate_castles_and_pawn_steps_for<BLACK>(const Position&, Move*);
template int quiet_piece_targets_for<WHITE>(const Position&, PieceTargets*);
template int quiet_piece_targets_for<BLACK>(const Position&, PieceTargets*);
template Move* generate_quiet_for<WHITE>(const Position&, Move*);
template Move* generate_quiet_for<BLACK>(const Position&, Move*);

Move* generate_captures(const Position& pos, Move* list) {
    return pos.side == WHITE ? generate_captures_for<WHITE>(pos, list) : generate_captures_for<BLACK>(pos, list);
}

Move* generate_quiet(const Position& pos, Move* list) {
    return pos.side == WHITE ? generate_quiet_for<WHITE>(pos, list) : generate_quiet_for<BLACK>(pos, list);
}

}  // namespace quellark
