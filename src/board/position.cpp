// FEN set-up of a position, read strictly from left to right.
#include "board/position.h"

#include <cstring>

namespace quellark {

void set_position(Position& pos, const char* text) {
    // toggle flips bits with XOR, so the sets must start empty.
    for (Bitboard& set : pos.colour_bb) set = 0;
    for (Bitboard& set : pos.type_bb) set = 0;
    pos.material[WHITE] = pos.material[BLACK] = 0;
    pos.pst_mg = pos.pst_eg = 0;
    pos.castle_flags = 0;

    const char* c = text;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8;) {
            const char ch = *c++;
            if (ch >= '1' && ch <= '8') {
                for (int n = 0; n < ch - '0' && file < 8; ++n) pos.board[rank * 8 + file++] = EMPTY;
                continue;
            }
            // A zero byte matches the end of PIECE_LETTERS, hence the test of `ch` below. A
            // character that is no piece letter takes up one empty square.
            const char* letter = std::strchr(PIECE_LETTERS, ch);
            const int p = letter && ch ? static_cast<int>(letter - PIECE_LETTERS) : EMPTY;
            const int s = rank * 8 + file++;
            pos.board[s] = p;
            if (p == EMPTY) continue;
            detail::toggle(pos, colour_of(p), type_of(p), s);
            if (type_of(p) == KING) pos.king_square[colour_of(p)] = s;
            pos.material[colour_of(p)] += piece_value[type_of(p)];
            detail::add_pst(pos, p, s, 1);
        }
        ++c;  // the '/' between ranks, or the space before the side
    }

    pos.side = *c == 'w' ? WHITE : BLACK;
    // Skips the side letter and exactly one space.
    c += 2;

    if (*c == '-') {
        ++c;
    } else {
        // Letters are matched in this order only: after "k" a "K" would not be consumed, and the
        // en-passant field would be read from the wrong place. parse_fen writes them in this
        // order.
        const char letters[] = {'K', 'Q', 'k', 'q'};
        for (int i = 0; i < 4; ++i) {
            if (*c == letters[i]) {
                pos.castle_flags |= 1 << i;
                ++c;
            }
        }
    }
    ++c;

    // c[1] is read only once c[0] has proved to be a file letter.
    if (c[0] >= 'a' && c[0] <= 'h' && c[1] >= '1' && c[1] <= '8')
        pos.ep_square = (c[1] - '1') * 8 + (c[0] - 'a');
    else
        pos.ep_square = NO_SQUARE;
}

}  // namespace quellark
