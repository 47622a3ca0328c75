// FEN checking: everything set_position trusts is verified here first.
#include "board/fen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quellark {

// `limit` counts input bytes, not output characters: an escaped byte grows to four, so the default
// of 40 can yield 163 characters with the dots.
std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        // Where char is signed, bytes from 128 up would be negative and index `hex` out of range.
        // A line feed comes out as \x0a.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

namespace {

// Keeps empty parts, so "8//8" gives three and an empty text gives one. The parts are views into
// `text` and must not outlive its characters.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Runs of spaces count as one separator because empty parts are dropped. Only the space separates;
// a tab stays inside its word.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::string_view word : split(text, ' '))
        if (!word.empty()) out.push_back(word);
    return out;
}

bool fail(std::string& error, const std::string& reason) {
    error = "invalid FEN: " + reason;
    return false;
}

const char* colour_name(int colour) { return colour == WHITE ? "white" : "black"; }

}  // namespace

// Works on local copies throughout and assigns `pos` only in the last step, which is how a failure
// leaves it untouched. Fields after the fourth are not looked at. init_tables must have run, since
// the final check uses the attack tables.
bool parse_fen(std::string_view text, Position& pos, std::string& error) {
    const std::vector<std::string_view> fields = words(text);
    if (fields.empty()) return fail(error, "missing piece placement");
    if (fields.size() < 2) return fail(error, "missing side to move");
    if (fields.size() < 3) return fail(error, "missing castling field");
    if (fields.size() < 4) return fail(error, "missing en-passant field");

    const std::vector<std::string_view> ranks = split(fields[0], '/');
    if (ranks.size() != 8) return fail(error, "expected 8 ranks, found " + std::to_string(ranks.size()));
    // Left uninitialised: a rank passes only with exactly 8 squares, so all 64 entries are written
    // before anything reads them.
    int board[64];
    for (int i = 0; i < 8; ++i) {
        // FEN lists rank 8 first, so part 0 fills squares 56 to 63.
        const int rank = 7 - i;
        int squares = 0;
        for (char c : ranks[i]) {
            if (c >= '1' && c <= '8') {
                // Counting goes on past 8 while writing stops, so the message can report the real
                // width: "pppp5" gives 9 squares and no write outside the rank.
                for (int n = 0; n < c - '0'; ++n, ++squares)
                    if (squares < 8) board[rank * 8 + squares] = EMPTY;
                continue;
            }
            // strchr also matches the terminating zero, so a zero byte in the text has to be
            // excluded before the search.
            const char* letter = c ? std::strchr(PIECE_LETTERS, c) : nullptr;
            if (!letter)
                return fail(error, "bad character '" + printable(std::string_view(&c, 1)) + "' in rank " +
                                       std::to_string(rank + 1));
            if (squares < 8) board[rank * 8 + squares] = static_cast<int>(letter - PIECE_LETTERS);
            ++squares;
        }
        if (squares != 8)
            return fail(error, "rank " + std::to_string(rank + 1) + " has " + std::to_string(squares) + " squares");
    }

    if (fields[1] != "w" && fields[1] != "b") return fail(error, "side to move must be w or b");
    const int side = fields[1] == "w" ? WHITE : BLACK;

    int rights = 0;
    if (fields[2] != "-") {
        for (char c : fields[2]) {
            const char* letter = c ? std::strchr("KQkq", c) : nullptr;
            const int flag = letter ? 1 << (letter - "KQkq") : 0;
            // A repeated letter such as "KK" is refused, but the order is free: "qK" passes here
            // and is written in standard order below.
            if (!flag || (rights & flag)) return fail(error, "bad castling field '" + printable(fields[2]) + "'");
            rights |= flag;
        }
    }

    int ep = NO_SQUARE;
    const std::string_view ep_field = fields[3];
    if (ep_field != "-") {
        if (ep_field.size() != 2 || ep_field[0] < 'a' || ep_field[0] > 'h' || ep_field[1] < '1' || ep_field[1] > '8')
            return fail(error, "bad en-passant field '" + printable(ep_field) + "'");
        // Squares count from a1 = 0 along the ranks, so "e6" becomes 5 * 8 + 4 = 44.
        ep = (ep_field[1] - '1') * 8 + (ep_field[0] - 'a');
    }

    int count[12] = {};
    for (int s = 0; s < 64; ++s) {
        if (board[s] == EMPTY) continue;
        ++count[board[s]];
        if (type_of(board[s]) == PAWN && (rank_of(s) == 0 || rank_of(s) == 7))
            return fail(error, "pawn on the first or last rank");
    }
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        const std::string name = colour_name(colour);
        // king_square holds one square per side, and the check test at the end reads it, so
        // exactly one king each is required.
        const int kings = count[make_piece(KING, colour)];
        if (kings != 1) return fail(error, name + " has " + std::to_string(kings) + " kings");
        int pieces = 0;
        for (int type = PAWN; type <= KING; ++type) pieces += count[make_piece(type, colour)];
        if (pieces > 16) return fail(error, name + " has more than 16 pieces");
        const int pawns = count[make_piece(PAWN, colour)];
        if (pawns > 8) return fail(error, name + " has more than 8 pawns");
        auto beyond = [&](int type, int usual) { return std::max(0, count[make_piece(type, colour)] - usual); };
        // Each piece beyond the starting set must have used up a pawn. Three queens beside seven
        // pawns need two promotions with one pawn gone, so they are refused. Clamping at zero in
        // `beyond` keeps a lost rook from paying for an extra queen.
        const int promoted = beyond(QUEEN, 1) + beyond(ROOK, 2) + beyond(BISHOP, 2) + beyond(KNIGHT, 2);
        if (promoted > 8 - pawns) return fail(error, name + " has more promoted pieces than missing pawns");
    }

    // A right is kept only while its king and rook stand on their home squares, or make_move
    // would conjure a rook.
    const struct { int flag, king, rook, colour; } homes[4] = {
        {CASTLE_WK, 4, 7, WHITE}, {CASTLE_WQ, 4, 0, WHITE}, {CASTLE_BK, 60, 63, BLACK}, {CASTLE_BQ, 60, 56, BLACK}};
    for (const auto& home : homes)
        if (board[home.king] != make_piece(KING, home.colour) || board[home.rook] != make_piece(ROOK, home.colour))
            rights &= ~home.flag;

    // An en-passant square is kept only when a double step of the side not to move explains it.
    if (ep != NO_SQUARE) {
        // With White to move and ep = 44 (e6), the black pawn came from 52 (e7), now `behind`, and
        // stands on 36 (e5), now `front`.
        const int behind = side == WHITE ? ep + 8 : ep - 8;
        const int front = side == WHITE ? ep - 8 : ep + 8;
        // The rank test must stay first: it keeps `behind` and `front` on the board before they
        // are used as indexes.
        const bool explained = rank_of(ep) == (side == WHITE ? 5 : 2) && board[ep] == EMPTY &&
                               board[behind] == EMPTY && board[front] == make_piece(PAWN, side ^ 1);
        if (!explained) ep = NO_SQUARE;
    }

    // set_position expects single spaces and castling letters in KQkq order, so the text is
    // rebuilt from the checked values instead of being passed on as it came.
    std::string normal(fields[0]);
    normal += side == WHITE ? " w " : " b ";
    if (!rights) normal += '-';
    for (int i = 0; i < 4; ++i)
        if (rights & (1 << i)) normal += "KQkq"[i];
    normal += ' ';
    if (ep == NO_SQUARE) {
        normal += '-';
    } else {
        normal += static_cast<char>('a' + file_of(ep));
        normal += static_cast<char>('1' + rank_of(ep));
    }

    Position candidate;
    set_position(candidate, normal.c_str());
    // If the side to move already attacks the other king, the previous move left that king in
    // check, so the position cannot arise in play.
    if (square_attacked(candidate, candidate.side, candidate.king_square[candidate.side ^ 1]))
        return fail(error, "the side not to move is in check");
    pos = candidate;
    return true;
}

}  // namespace quellark
