/*
 * Converts between move codes and coordinate words such as e2e4 or e7e8q. A word names only
 * squares and perhaps a promotion piece, so text_to_move takes the remaining move type from the
 * position. parse_move_word checks the word's shape before decoding, then accepts the move only if
 * a generator produces the identical code and the mover's king is not attacked afterwards. In the
 * other direction, pv_to_text strings together the output of move_to_text in the caller's buffer.
 */
#include "board/notation.h"

#include <cstdlib>
#include <initializer_list>

#include "board/movegen.h"

namespace quellark {

Move text_to_move(const Position& pos, std::string_view word) {
    // The file fills the low three bits, so OR acts as addition: "e2" is 8 | 4 = 12.
    const int from = ((word[1] - '1') * 8) | (word[0] - 'a');
    const int to = ((word[3] - '1') * 8) | (word[2] - 'a');
    const char promo = word.size() > 4 ? word[4] : 0;
    const int distance = std::abs(from - to);
    int type = MT_NORMAL;
    switch (type_of(pos.board[from])) {
        case KING:
            // Ordinary king steps change the square number by 1, 7, 8 or 9, so 2 can only mean
            // castling.
            if (distance == 2) type = MT_CASTLE;
            break;
        case PAWN:
            if (to == pos.ep_square)
                type = MT_EP_CAPTURE;
            else if (distance == 16)
                type = MT_PAWN_DOUBLE;
            else if (promo == 'n')
                type = MT_PROMO_N;
            else if (promo == 'b')
                type = MT_PROMO_B;
            else if (promo == 'r')
                type = MT_PROMO_R;
            else if (promo == 'q')
                type = MT_PROMO_Q;
            break;
        default:
            break;
    }
    return make_move_code(from, to, type);
}

Move parse_move_word(const Position& pos, std::string_view word) {
    if (word.size() != 4 && word.size() != 5) return 0;
    for (int i : {0, 2})
        if (word[i] < 'a' || word[i] > 'h' || word[i + 1] < '1' || word[i + 1] > '8') return 0;
    const Move move = text_to_move(pos, word);
    // Decoding ignores a fifth character after a move that cannot promote; checked input does not.
    if (word.size() == 5 && !is_promotion(move)) return 0;
    Move moves[MAX_MOVES];
    // Both generators reuse `moves`; the first list is finished with before the second overwrites
    // it.
    for (auto generate : {generate_captures, generate_quiet}) {
        const Move* end = generate(pos, moves);
        for (const Move* m = moves; m != end; ++m) {
            if (*m != move) continue;
            // The trial move is made on a copy, so it needs no unmake and `pos` stays as it was.
            Position after = pos;
            UndoRecord undo;
            make_move(after, move, undo);
            return left_in_check(after) ? 0 : move;
        }
    }
    return 0;
}

void move_to_text(Move move, char* text) {
    const int from = move_from(move), to = move_to(move);
    *text++ = static_cast<char>('a' + file_of(from));
    *text++ = static_cast<char>('1' + rank_of(from));
    *text++ = static_cast<char>('a' + file_of(to));
    *text++ = static_cast<char>('1' + rank_of(to));
    // The low two bits of a promotion type select the letter, so the four types must run in the
    // order n, b, r, q.
    if (is_promotion(move)) *text++ = "nbrq"[move_type(move) & 3];
    *text = 0;
}

void pv_to_text(const Move* pv, char* text) {
    *text = 0;
    for (; *pv; ++pv) {
        move_to_text(*pv, text);
        while (*text) ++text;
        *text++ = ' ';
        *text = 0;
    }
}

}  // namespace quellark
