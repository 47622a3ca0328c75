// The position record, FEN set-up, making and unmaking moves, and the attack test.
#pragma once

#include "board/tables.h"

namespace quellark {

struct Position {
    Bitboard colour_bb[2];
    Bitboard type_bb[6];
    std::int32_t board[64];
    std::int32_t side;
    std::int32_t castle_flags;
    std::int32_t ep_square;
    std::int32_t king_square[2];
    std::int32_t material[2];
    std::int32_t pst_mg;
    std::int32_t pst_eg;

    bool operator==(const Position&) const = default;

    Bitboard occupancy() const { return colour_bb[WHITE] | colour_bb[BLACK]; }
    Bitboard pieces(int colour, int type) const { return colour_bb[colour] & type_bb[type]; }
};

// What make_move cannot recompute, and the piece-square sums as they were, which unmake_move
// restores instead of updating them back.
struct UndoRecord {
    std::int32_t captured_type;
    std::int32_t castle_flags;
    std::int32_t ep_square;
    std::int32_t pst_mg;
    std::int32_t pst_eg;
};

// Builds the position from a well-formed FEN text (the command interface checks texts from
// outside first). Half-move clock, move number and anything after them are ignored.
void set_position(Position& pos, const char* text);

namespace detail {

inline void toggle(Position& pos, int colour, int type, int square) {
    const Bitboard bit = square_bb(square);
    pos.colour_bb[colour] ^= bit;
    pos.type_bb[type] ^= bit;
}

inline void add_pst(Position& pos, int piece, int square, int sign) {
    pos.pst_mg += sign * pst[piece][square].mg;
    pos.pst_eg += sign * pst[piece][square].eg;
}

// Moves a castling rook on the board and in the sets; unmake_move calls it with the squares
// exchanged.
inline void shift_rook(Position& pos, int colour, int from, int to) {
    pos.board[from] = EMPTY;
    pos.board[to] = make_piece(ROOK, colour);
    pos.colour_bb[colour] ^= square_bb(from) | square_bb(to);
    pos.type_bb[ROOK] ^= square_bb(from) | square_bb(to);
}

// The castling rook's squares follow from the king's move alone.
inline int castle_rook_from(int from, int to) { return to > from ? from + 3 : from - 4; }
inline int castle_rook_to(int from, int to) { return to > from ? to - 1 : to + 1; }

}  // namespace detail

// The side to move is a template parameter on the hot path, so that every colour-dependent
// index and offset is a constant; the plain forms below dispatch on pos.side.
template <int Us>
inline void make_move(Position& pos, Move move, UndoRecord& undo) {
    using namespace detail;
    constexpr int them = Us ^ 1;
    const int from = move_from(move), to = move_to(move);
    const int p = pos.board[from];
    const int mt = type_of(p);
    const int ct = type_of(pos.board[to]);

    undo.captured_type = ct;
    undo.castle_flags = pos.castle_flags;
    undo.ep_square = pos.ep_square;
    undo.pst_mg = pos.pst_mg;
    undo.pst_eg = pos.pst_eg;

    pos.castle_flags &= castle_mask[from] & castle_mask[to];
    pos.ep_square = NO_SQUARE;

    pos.board[from] = EMPTY;
    pos.board[to] = p;
    pos.colour_bb[Us] ^= square_bb(from) | square_bb(to);
    pos.type_bb[mt] ^= square_bb(from) | square_bb(to);
    pos.pst_mg += pst[p][to].mg - pst[p][from].mg;
    pos.pst_eg += pst[p][to].eg - pst[p][from].eg;
    if (mt == KING) pos.king_square[Us] = to;

    if (ct != NO_TYPE) {
        toggle(pos, them, ct, to);
        pos.material[them] -= piece_value[ct];
        add_pst(pos, make_piece(ct, them), to, -1);
    }

    // Most moves are normal ones; only the others go through the switch.
    if (move_type(move) != MT_NORMAL) {
        switch (move_type(move)) {
            case MT_CASTLE: {
                const int rook_from = castle_rook_from(from, to), rook_to = castle_rook_to(from, to);
                shift_rook(pos, Us, rook_from, rook_to);
                add_pst(pos, make_piece(ROOK, Us), rook_to, 1);
                add_pst(pos, make_piece(ROOK, Us), rook_from, -1);
                break;
            }
            case MT_EP_CAPTURE: {
                const int e = to ^ 8;
                pos.board[e] = EMPTY;
                toggle(pos, them, PAWN, e);
                pos.material[them] -= 100;
                add_pst(pos, make_piece(PAWN, them), e, -1);
                break;
            }
            case MT_PAWN_DOUBLE:
                pos.ep_square = to ^ 8;
                break;
            default: {  // promotions
                const int nt = move_type(move) - 3;
                const int q = make_piece(nt, Us);
                pos.board[to] = q;
                pos.type_bb[PAWN] ^= square_bb(to);
                pos.type_bb[nt] ^= square_bb(to);
                pos.material[Us] += piece_value[nt] - 100;
                add_pst(pos, q, to, 1);
                add_pst(pos, make_piece(PAWN, Us), to, -1);
                break;
            }
        }
    }
    pos.side = them;
}

// Mover is the side that made the move, the side not to move now.
template <int Mover>
inline void unmake_move(Position& pos, Move move, const UndoRecord& undo) {
    using namespace detail;
    constexpr int other = Mover ^ 1;
    const int from = move_from(move), to = move_to(move);
    const int p = pos.board[to];
    const int mt = type_of(p);

    pos.castle_flags = undo.castle_flags;
    pos.ep_square = undo.ep_square;
    pos.pst_mg = undo.pst_mg;
    pos.pst_eg = undo.pst_eg;

    pos.board[from] = p;
    pos.board[to] = EMPTY;
    pos.colour_bb[Mover] ^= square_bb(from) | square_bb(to);
    pos.type_bb[mt] ^= square_bb(from) | square_bb(to);
    if (mt == KING) pos.king_square[Mover] = from;

    const int ct = undo.captured_type;
    if (ct != NO_TYPE) {
        pos.board[to] = make_piece(ct, other);
        toggle(pos, other, ct, to);
        pos.material[other] += piece_value[ct];
    }

    if (move_type(move) != MT_NORMAL) {
        switch (move_type(move)) {
            case MT_PAWN_DOUBLE:
                break;
            case MT_CASTLE:
                shift_rook(pos, Mover, castle_rook_to(from, to), castle_rook_from(from, to));
                break;
            case MT_EP_CAPTURE: {
                const int e = to ^ 8;
                pos.board[e] = make_piece(PAWN, other);
                toggle(pos, other, PAWN, e);
                pos.material[other] += 100;
                break;
            }
            default:  // promotions: the promoted piece becomes a pawn again
                pos.board[from] = make_piece(PAWN, Mover);
                pos.type_bb[PAWN] ^= square_bb(from);
                pos.type_bb[mt] ^= square_bb(from);
                pos.material[Mover] += 100 - piece_value[mt];
                break;
        }
    }
    pos.side = Mover;
}

inline void make_move(Position& pos, Move move, UndoRecord& undo) {
    pos.side == WHITE ? make_move<WHITE>(pos, move, undo) : make_move<BLACK>(pos, move, undo);
}

inline void unmake_move(Position& pos, Move move, const UndoRecord& undo) {
    pos.side == BLACK ? unmake_move<WHITE>(pos, move, undo) : unmake_move<BLACK>(pos, move, undo);
}

// The sliders of a colour on the empty-board lines through a square: rooks and queens on its rank
// and file, bishops and queens on its diagonals.
inline Bitboard line_sliders(const Position& pos, int colour, int square) {
    const Bitboard queens = pos.type_bb[QUEEN];
    return ((rook_rays[square] & (pos.type_bb[ROOK] | queens)) | (bishop_rays[square] & (pos.type_bb[BISHOP] | queens))) &
           pos.colour_bb[colour];
}

// A slider on one of the square's empty-board lines attacks it when nothing stands between: one
// table read per such slider, where most squares have none or one, instead of four line lookups.
inline bool square_attacked(const Position& pos, int colour, int square) {
    const Bitboard attackers = pos.colour_bb[colour];
    if (pawn_attacks[colour ^ 1][square] & attackers & pos.type_bb[PAWN]) return true;
    if (knight_attacks[square] & attackers & pos.type_bb[KNIGHT]) return true;
    if (king_attacks[square] & attackers & pos.type_bb[KING]) return true;
    const Bitboard snipers = line_sliders(pos, colour, square);
    if (!snipers) return false;
    const Bitboard occ = pos.occupancy();
    // The first slider before the loop: there is mostly one, and WebAssembly's code checks the
    // stack at every loop head it reaches.
    if (!(squares_between[square][lowest_square(snipers)] & occ)) return true;
    for (Bitboard set = snipers & (snipers - 1); set; set &= set - 1)
        if (!(squares_between[square][lowest_square(set)] & occ)) return true;
    return false;
}

template <int Us>
inline bool in_check(const Position& pos) {
    return square_attacked(pos, Us ^ 1, pos.king_square[Us]);
}

inline bool in_check(const Position& pos) {
    return square_attacked(pos, pos.side ^ 1, pos.king_square[pos.side]);
}

// Called right after make_move: is the king of the side that just moved attacked?
template <int Mover>
inline bool left_in_check(const Position& pos) {
    return square_attacked(pos, Mover ^ 1, pos.king_square[Mover]);
}

inline bool left_in_check(const Position& pos) {
    return square_attacked(pos, pos.side, pos.king_square[pos.side ^ 1]);
}

// Our pieces that are the only piece between our king and an enemy slider on its line.
template <int Us>
inline Bitboard pinned_pieces(const Position& pos) {
    const int king = pos.king_square[Us];
    const Bitboard occ = pos.occupancy();
    Bitboard pinned = 0;
    for_each_square(line_sliders(pos, Us ^ 1, king), [&](int s) {
        const Bitboard between = squares_between[king][s] & occ;
        if (!(between & (between - 1))) pinned |= between;
    });
    return pinned & pos.colour_bb[Us];
}

inline Bitboard pinned_pieces(const Position& pos) {
    return pos.side == WHITE ? pinned_pieces<WHITE>(pos) : pinned_pieces<BLACK>(pos);
}

// in_check of a node, and the from-squares whose moves may leave the own king attacked: every
// square while in check, otherwise the king's square and the pinned pieces. Any other move that
// does not capture en passant can uncover no attack on the king, so left_in_check is known to be
// false after it. One pass over the enemy sliders on the king's lines gives both the checks along
// a line (nothing between) and the pins (one own piece between).
struct Exposure {
    bool checked;
    Bitboard exposing;
};

template <int Us>
inline Exposure exposure(const Position& pos) {
    const int king = pos.king_square[Us];
    const Bitboard occ = pos.occupancy();
    bool checked = ((pawn_attacks[Us][king] & pos.type_bb[PAWN]) | (knight_attacks[king] & pos.type_bb[KNIGHT]) |
                    (king_attacks[king] & pos.type_bb[KING])) & pos.colour_bb[Us ^ 1];
    Bitboard pinned = 0;
    for_each_square(line_sliders(pos, Us ^ 1, king), [&](int s) {
        const Bitboard between = squares_between[king][s] & occ;
        if (!between) checked = true;
        else if (!(between & (between - 1))) pinned |= between;
    });
    if (checked) return {true, ~Bitboard{0}};
    return {false, (pinned & pos.colour_bb[Us]) | square_bb(king)};
}

inline Exposure exposure(const Position& pos) {
    return pos.side == WHITE ? exposure<WHITE>(pos) : exposure<BLACK>(pos);
}

inline bool needs_legality_test(Move move, Bitboard exposing) {
    return (exposing & square_bb(move_from(move))) || move_type(move) == MT_EP_CAPTURE;
}

}  // namespace quellark
