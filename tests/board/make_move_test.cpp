// make_move and unmake_move: worked cases, and exact restoration along random games.
#include <gtest/gtest.h>

#include <random>

#include "board_support.h"
#include "support/position_check.h"

namespace quellark::test {
namespace {

// Makes `move`, checks the invariants, and checks that unmaking restores `pos` bit for bit.
// Returns the position after the move.
Position make_checked(const Position& pos, Move move, UndoRecord* record = nullptr) {
    // Works on copies throughout, so `pos` stays the reference for the comparison and a caller can
    // reuse one position for several moves.
    Position after = pos;
    UndoRecord undo;
    make_move(after, move, undo);
    // The checks here are EXPECT rather than ASSERT, so a mismatch is reported and the helper
    // still runs on to return a position the caller can examine.
    EXPECT_EQ(position_problem(after), "") << describe(move);
    EXPECT_EQ(undo.castle_flags, pos.castle_flags) << describe(move);
    EXPECT_EQ(undo.ep_square, pos.ep_square) << describe(move);
    // Unmakes on a second copy because `after` is the return value and must keep the move applied.
    Position back = after;
    unmake_move(back, move, undo);
    EXPECT_EQ(back, pos) << "unmake of " << describe(move);
    if (record) *record = undo;
    return after;
}

TEST(MakeMove, PawnDoubleStepFromTheStart) {
    const Position start = from_fen(START_FEN);
    UndoRecord undo;
    const Position after = make_checked(start, code("e2e4", MT_PAWN_DOUBLE), &undo);
    EXPECT_EQ(after.board[sq("e2")], EMPTY);
    EXPECT_EQ(after.board[sq("e4")], make_piece(PAWN, WHITE));
    EXPECT_EQ(after.ep_square, sq("e3"));
    EXPECT_EQ(after.side, BLACK);
    // All four rights are still held: 1 + 2 + 4 + 8 = 15. A pawn step touches no king or rook
    // square.
    EXPECT_EQ(after.castle_flags, 15);
    EXPECT_EQ(after.pst_mg, 15);
    EXPECT_EQ(after.pst_eg, 10);
    // Eight pawns at 100, two rooks at 500, four minor pieces at 325 and a queen at 1000 make
    // 4100. The king adds nothing.
    EXPECT_EQ(after.material[WHITE], 4100);
    EXPECT_EQ(after.material[BLACK], 4100);
    EXPECT_EQ(undo.captured_type, NO_TYPE);

    // The same step as a plain move sets no en-passant square but is otherwise the same.
    Position plain = make_checked(start, code("e2e4", MT_NORMAL));
    EXPECT_EQ(plain.ep_square, NO_SQUARE);
    // Copies over the one field expected to differ, so a single whole-position comparison can
    // cover everything else.
    plain.ep_square = after.ep_square;
    EXPECT_EQ(plain, after);
}

// `after_e4` carries e3 as its en-passant square, so each reply must either clear it or, for d7d5,
// replace it with d6. In the second position the d4 pawn could take on e3; pushing it to d3
// instead gives up that chance just as a king move does.
TEST(MakeMove, EveryMoveButADoubleStepClearsTheEnPassantSquare) {
    const Position after_e4 = make_checked(from_fen(START_FEN), code("e2e4", MT_PAWN_DOUBLE));
    EXPECT_EQ(make_checked(after_e4, code("g8f6", MT_NORMAL)).ep_square, NO_SQUARE);
    EXPECT_EQ(make_checked(after_e4, code("e7e6", MT_NORMAL)).ep_square, NO_SQUARE);
    EXPECT_EQ(make_checked(after_e4, code("d7d5", MT_PAWN_DOUBLE)).ep_square, sq("d6"));
    const Position ep = from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    EXPECT_EQ(make_checked(ep, code("e8d7", MT_NORMAL)).ep_square, NO_SQUARE);
    EXPECT_EQ(make_checked(ep, code("d4d3", MT_NORMAL)).ep_square, NO_SQUARE);
}

// The deltas are after minus before and count in white's favour, so the mirrored black castle has
// the same numbers with the signs reversed. Each covers the king's and the rook's change of square
// together.
struct CastleCase {
    const char* fen;
    const char* move;
    const char* king_to;
    const char* rook_from;
    const char* rook_to;
    int flags_after;
    int mg_delta, eg_delta;
};

TEST(MakeMove, Castling) {
    // Castling on either side drops both of the mover's rights: white goes from 15 to 12, black
    // from 15 to 3. The last case starts with white's king-side right alone and ends at 0.
    const CastleCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "g1", "h1", "f1", 12, 34, -36},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", "c1", "a1", "d1", 12, 15, -12},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", "g8", "h8", "f8", 3, -34, 36},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "c8", "a8", "d8", 3, -15, 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w K -", "e1g1", "g1", "h1", "f1", 0, 34, -36},
    };
    for (const auto& c : cases) {
        const Position before = from_fen(c.fen);
        // Taken from the position before the move, since making the move passes the turn to the
        // other side.
        const int us = before.side;
        const Position after = make_checked(before, code(c.move, MT_CASTLE));
        EXPECT_EQ(after.board[sq(c.king_to)], make_piece(KING, us)) << c.move;
        EXPECT_EQ(after.king_square[us], sq(c.king_to)) << c.move;
        EXPECT_EQ(after.board[sq(std::string_view(c.move).substr(0, 2))], EMPTY) << c.move;
        EXPECT_EQ(after.board[sq(c.rook_from)], EMPTY) << c.move;
        EXPECT_EQ(after.board[sq(c.rook_to)], make_piece(ROOK, us)) << c.move;
        EXPECT_EQ(after.castle_flags, c.flags_after) << c.move;
        EXPECT_EQ(after.pst_mg - before.pst_mg, c.mg_delta) << c.move;
        EXPECT_EQ(after.pst_eg - before.pst_eg, c.eg_delta) << c.move;
        EXPECT_EQ(after.material[WHITE], before.material[WHITE]) << c.move;
        EXPECT_EQ(after.material[BLACK], before.material[BLACK]) << c.move;
    }
}

// The rights are bits: 1 and 2 for white's king and queen side, 4 and 8 for black's. An expected
// value is the starting set less the bits lost, so h1h8 gives 15 - 1 - 4 = 10, and in the last
// case a8a4 takes 8 from 9 and leaves 1.
struct RightsCase {
    const char* fen;
    const char* move;
    int flags_after;
};

TEST(MakeMove, CastleRightsLostThroughTheSquaresMovedFromOrTo) {
    const RightsCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h5", 14},   // h1 rook: king side only
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1b1", 13},   // a1 rook: queen side only
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1f1", 12},   // king: both
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1d2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", 10},   // rook takes rook: one right each
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", 5},
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq -", "g2a8", 7},  // capture on a8: only black's queen side
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq -", "g2f3", 15},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8e7", 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h1", 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -", "a8a4", 1},
    };
    // Captures go in as MT_NORMAL too; the move carries no capture mark, and what stood on the
    // target square is found from the board.
    for (const auto& c : cases)
        EXPECT_EQ(make_checked(from_fen(c.fen), code(c.move, MT_NORMAL)).castle_flags, c.flags_after)
            << c.fen << " " << c.move;
}

TEST(MakeMove, EnPassantCaptures) {
    {
        const Position before = from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
        UndoRecord undo;
        const Position after = make_checked(before, code("e5d6", MT_EP_CAPTURE), &undo);
        // The captured pawn stands beside the mover on d5, not on the target square d6, so three
        // squares change and not two.
        EXPECT_EQ(after.board[sq("d5")], EMPTY);
        EXPECT_EQ(after.board[sq("e5")], EMPTY);
        EXPECT_EQ(after.board[sq("d6")], make_piece(PAWN, WHITE));
        EXPECT_EQ(after.material[BLACK], before.material[BLACK] - 100);
        // `type_bb` holds both colours together, so a single d6 bit shows that the pawn left e5
        // and that the black pawn is gone as well.
        EXPECT_EQ(after.type_bb[PAWN], set_of({"d6"}));
        EXPECT_EQ(after.colour_bb[BLACK], set_of({"e8"}));
        EXPECT_EQ(after.ep_square, NO_SQUARE);
        // Nothing stood on d6, so the record names no captured type. `unmake_move` therefore
        // cannot rely on this field to know that a pawn has to return to d5.
        EXPECT_EQ(undo.captured_type, NO_TYPE);
        EXPECT_EQ(undo.ep_square, sq("d6"));
    }
    {
        // For black the captured pawn is one rank above the target square: d4 when the capture
        // lands on d3.
        const Position before = from_fen("4k3/8/8/8/3Pp3/8/8/4K3 b - d3");
        const Position after = make_checked(before, code("e4d3", MT_EP_CAPTURE));
        EXPECT_EQ(after.board[sq("d4")], EMPTY);
        EXPECT_EQ(after.board[sq("d3")], make_piece(PAWN, BLACK));
        EXPECT_EQ(after.material[WHITE], before.material[WHITE] - 100);
        EXPECT_EQ(after.colour_bb[WHITE], set_of({"e1"}));
    }
}

// `type` is the move type, `piece_after` a coloured piece and `captured` a piece type without
// colour. The mover's delta is the new piece less the pawn: 1000 - 100 = 900 for a queen, 500 -
// 100 = 400 for a rook, 325 - 100 = 225 for a minor piece.
struct PromotionCase {
    const char* fen;
    const char* move;
    int type;
    int piece_after;
    int white_delta, black_delta;
    int flags_after;
    int captured;
};

TEST(MakeMove, Promotions) {
    const char* capture = "r3k3/1P6/8/8/8/8/8/4K3 w q -";
    // Taking the rook on a8 or a1 also removes the right tied to that corner (8 or 2), while a
    // push to b8 or b1 leaves it in place.
    const PromotionCase cases[] = {
        {capture, "b7a8", MT_PROMO_Q, make_piece(QUEEN, WHITE), 900, -500, 0, ROOK},
        {capture, "b7a8", MT_PROMO_R, make_piece(ROOK, WHITE), 400, -500, 0, ROOK},
        {capture, "b7a8", MT_PROMO_B, make_piece(BISHOP, WHITE), 225, -500, 0, ROOK},
        {capture, "b7a8", MT_PROMO_N, make_piece(KNIGHT, WHITE), 225, -500, 0, ROOK},
        {capture, "b7b8", MT_PROMO_Q, make_piece(QUEEN, WHITE), 900, 0, 8, NO_TYPE},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", "b2a1", MT_PROMO_Q, make_piece(QUEEN, BLACK), -500, 900, 0, ROOK},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", "b2a1", MT_PROMO_N, make_piece(KNIGHT, BLACK), -500, 225, 0, ROOK},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", "b2b1", MT_PROMO_R, make_piece(ROOK, BLACK), 0, 400, 2, NO_TYPE},
    };
    for (const auto& c : cases) {
        const Position before = from_fen(c.fen);
        UndoRecord undo;
        const Move move = code(c.move, c.type);
        const Position after = make_checked(before, move, &undo);
        const int to = sq(std::string_view(c.move).substr(2, 2));
        EXPECT_EQ(after.board[to], c.piece_after) << describe(move);
        EXPECT_EQ(after.material[WHITE] - before.material[WHITE], c.white_delta) << describe(move);
        EXPECT_EQ(after.material[BLACK] - before.material[BLACK], c.black_delta) << describe(move);
        // Each position has a single pawn, so none may remain once it has promoted.
        EXPECT_EQ(after.type_bb[PAWN], 0u) << describe(move);
        // Tests just the target's bit because another piece of that type may be on the board:
        // after b2b1 to a rook, white's rook is still on a1.
        EXPECT_EQ(after.type_bb[type_of(c.piece_after)] & square_bb(to), square_bb(to)) << describe(move);
        EXPECT_EQ(after.castle_flags, c.flags_after) << describe(move);
        EXPECT_EQ(undo.captured_type, c.captured) << describe(move);
    }
}

// Make and unmake along random games from every suite position: every generated move restores the
// position exactly at every step, and unwinding the whole line gives back every earlier position.
TEST(MakeMove, RoundTripsAlongRandomGames) {
    for (const PerftCase& entry : perft_suite()) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            // The engine's output is fixed by the standard and reduced with a plain modulo, so the
            // seed in a failure message is enough to replay the same game.
            std::mt19937 rng(seed);
            Position pos = from_fen(entry.fen.c_str());
            std::vector<Position> earlier;
            std::vector<std::pair<Move, UndoRecord>> played;
            for (int ply = 0; ply < 80; ++ply) {
                ASSERT_EQ(position_problem(pos), "") << entry.fen << " seed " << seed << " ply " << ply;
                // Tries the generated moves from this position, whereas the loop goes on to play
                // just one of them.
                ASSERT_EQ(round_trip_problem(pos), "") << entry.fen << " seed " << seed << " ply " << ply;
                const std::vector<Move> moves = legal_moves(pos);
                // Mate or stalemate ends the game before 80 plies; the shorter line is still
                // unwound below.
                if (moves.empty()) break;
                // Saved before the move is made, so `earlier[i]` is the position in which
                // `played[i]` was chosen, and the two vectors keep equal length.
                earlier.push_back(pos);
                // Stored with an empty record first, so that `make_move` can fill the record in
                // place.
                played.push_back({moves[rng() % moves.size()], {}});
                make_move(pos, played.back().first, played.back().second);
            }
            // Newest move first, because a record fits only the position reached directly by its
            // own move.
            while (!played.empty()) {
                unmake_move(pos, played.back().first, played.back().second);
                played.pop_back();
                // `played` is already one shorter here, so its size is the ply of the position
                // being compared.
                ASSERT_EQ(pos, earlier.back()) << entry.fen << " seed " << seed << " unwinding ply " << played.size();
                earlier.pop_back();
            }
        }
    }
}

}  // namespace
}  // namespace quellark::test
