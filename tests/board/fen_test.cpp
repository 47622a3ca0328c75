// FEN set-up: set_position on trusted text, parse_fen on text from outside.
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board_support.h"
#include "support/position_check.h"

namespace quellark::test {
namespace {

// A record whose every byte is garbage, so that a field left unwritten shows.
Position garbage() {
    Position pos;
    std::memset(&pos, 0xA5, sizeof pos);
    return pos;
}

// Starting from garbage makes each check below also prove that set_position writes the field,
// including those whose expected value is 0.
TEST(SetPosition, StartPosition) {
    Position pos = garbage();
    set_position(pos, START_FEN);
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_EQ(pos.castle_flags, 15);
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
    EXPECT_EQ(pos.king_square[WHITE], sq("e1"));
    EXPECT_EQ(pos.king_square[BLACK], sq("e8"));
    EXPECT_EQ(pos.material[WHITE], 4100);
    EXPECT_EQ(pos.material[BLACK], 4100);
    EXPECT_EQ(pos.pst_mg, 0);
    EXPECT_EQ(pos.pst_eg, 0);
    EXPECT_EQ(pos.board[sq("e2")], make_piece(PAWN, WHITE));
    EXPECT_EQ(pos.board[sq("d4")], EMPTY);
    EXPECT_EQ(pos.board[sq("d8")], make_piece(QUEEN, BLACK));
    // The low 16 bits are ranks 1 and 2; shifted by 48 they become ranks 7 and 8.
    EXPECT_EQ(pos.colour_bb[WHITE], 0xFFFFULL);
    EXPECT_EQ(pos.colour_bb[BLACK], 0xFFFFULL << 48);
    // Type sets hold both colours together, so the pawns of both sides appear in one set.
    EXPECT_EQ(pos.type_bb[PAWN], RANK_2 | RANK_7);
    EXPECT_EQ(pos.type_bb[KING], set_of({"e1", "e8"}));
    EXPECT_EQ(position_problem(pos), "");
}

TEST(SetPosition, EnPassantFieldAndIgnoredCounters) {
    // White is to move, so e6 is the square a black pawn passed on its way from e7 to e5. The move
    // counters and a trailing space must make no difference to the record.
    const Position with = from_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(with.ep_square, sq("e6"));
    EXPECT_EQ(with.side, WHITE);
    EXPECT_EQ(with, from_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6"));
    EXPECT_EQ(with, from_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 "));
    // e3 is (3 - 1) * 8 + 4 = 20, spelt as a number so that this check does not lean on sq().
    EXPECT_EQ(from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3").ep_square, 20);
}

TEST(SetPosition, SideLetter) {
    EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4K3 b - -").side, BLACK);
    EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4K3 w - -").side, WHITE);
    // set_position does not validate: a letter that is neither w nor b is set as black here, while
    // parse_fen refuses the same text.
    EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4K3 x - -").side, BLACK);
}

TEST(SetPosition, CastlingFieldInTheFixedOrder) {
    // The flags are K = 1, Q = 2, k = 4 and q = 8, so "Kq" gives 9 and "Qk" gives 6. Kings and
    // rooks all stand at home, so the board supports each right named.
    const struct {
        const char* field;
        int flags;
    } cases[] = {{"KQkq", 15}, {"Kq", 9}, {"Qk", 6}, {"K", 1}, {"q", 8}, {"-", 0}};
    for (const auto& c : cases) {
        const std::string fen = std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.field + " - 0 1";
        const Position pos = from_fen(fen.c_str());
        EXPECT_EQ(pos.castle_flags, c.flags) << c.field;
        EXPECT_EQ(pos.ep_square, NO_SQUARE) << c.field;
    }
}

TEST(SetPosition, CarriesNothingOverFromTheOldPosition) {
    // The first position has many pieces and all castling rights, the second few pieces, no rights
    // and an en-passant square, so anything left over shows in the comparison.
    Position pos = from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    set_position(pos, "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    EXPECT_EQ(pos, from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3"));

    // Twice the same text gives the same record whatever the record held before.
    Position a = garbage(), b{};
    set_position(a, START_FEN);
    set_position(b, START_FEN);
    EXPECT_EQ(a, b);
}

// Pins down a behaviour callers must know: with no black king in the text, black's king square
// stays at e8 from the earlier position although black's set is now empty. A record never set
// before would keep whatever value it held.
TEST(SetPosition, TextWithoutAKingKeepsThatKingSquare) {
    Position pos = from_fen(START_FEN);
    set_position(pos, "8/8/8/8/8/8/8/6K1 w - -");
    EXPECT_EQ(pos.king_square[WHITE], sq("g1"));
    EXPECT_EQ(pos.king_square[BLACK], sq("e8"));
    EXPECT_EQ(pos.colour_bb[BLACK], 0u);
}

// parse_fen ------------------------------------------------------------------------------------

TEST(ParseFen, AcceptsEverySuitePositionAsSetPositionWouldSetIt) {
    for (const PerftCase& entry : perft_suite()) {
        Position pos = garbage();
        std::string error;
        // An assertion, because the comparisons after it mean nothing once parsing has failed.
        ASSERT_TRUE(parse_fen(entry.fen, pos, error)) << entry.fen << ": " << error;
        EXPECT_EQ(error, "");
        // from_fen runs set_position on the same text, so both readers are held to one result on
        // valid input.
        EXPECT_EQ(pos, from_fen(entry.fen.c_str())) << entry.fen;
        EXPECT_EQ(position_problem(pos), "") << entry.fen;
    }
}

TEST(ParseFen, CountersAndSpacingAreOptional) {
    const Position start = from_fen(START_FEN);
    // The last text adds leading and doubled spaces and counters of 17 and 99, yet must equal the
    // start position, since the counters are not part of the record.
    for (const char* text : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0",
                             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ",
                             "  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   w  KQkq -  17 99"}) {
        Position pos = garbage();
        std::string error;
        ASSERT_TRUE(parse_fen(text, pos, error)) << text << ": " << error;
        EXPECT_EQ(pos, start) << text;
    }
}

// The error is given without the "invalid FEN: " prefix that the test adds to each row.
struct RejectedFen {
    const char* fen;
    const char* error;
};

TEST(ParseFen, RejectsWithTheReasonAndLeavesThePositionAlone) {
    // Ranks count down from 8, so the second field is rank 7. Digits add up within a rank: "54"
    // makes 5 + 4 = 9 squares. Promotions are bounded by missing pawns: four knights beside seven
    // pawns are two extra pieces for one missing pawn, and five bishops beside six pawns are three
    // for two. In the last five rows the side to move could capture the king, so the position
    // cannot arise in play.
    const RejectedFen cases[] = {
        {"", "missing piece placement"},
        {"   ", "missing piece placement"},
        {"4k3/8/8/8/8/8/8/4K3", "missing side to move"},
        {"4k3/8/8/8/8/8/8/4K3 w", "missing castling field"},
        {"4k3/8/8/8/8/8/8/4K3 w -", "missing en-passant field"},
        {"4k3/8/8/8/8/8/4K3 w - -", "expected 8 ranks, found 7"},
        {"4k3/8/8/8/8/8/8/8/4K3 w - -", "expected 8 ranks, found 9"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "rank 7 has 9 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w KQkq -", "rank 2 has 7 squares"},
        {"rnbqkbnr/pppppppp/8/8/54/8/PPPPPPPP/RNBQKBNR w KQkq -", "rank 4 has 9 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq -", "rank 1 has 9 squares"},
        {"rnbqkbnr/pppppppp//8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "rank 6 has 0 squares"},
        {"rnbqkbnr/pppppppp/8/8/4X3/8/PPPPPPPP/RNBQKBNR w KQkq -", "bad character 'X' in rank 4"},
        {"4k3/8/8/08/8/8/8/4K3 w - -", "bad character '0' in rank 5"},
        {"4k3/9/8/8/8/8/8/4K3 w - -", "bad character '9' in rank 7"},
        {"4k3/8/8/8/8/8/8/4K2\x01 w - -", "bad character '\\x01' in rank 1"},
        {"4k3/8/8/8/8/8/8/4K3 x - -", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3 W - -", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3 white - -", "side to move must be w or b"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqK -", "bad castling field 'KQkqK'"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KK -", "bad castling field 'KK'"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KX -", "bad castling field 'KX'"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w -- -", "bad castling field '--'"},
        {"4k3/8/8/8/8/8/8/4K3 w - e9", "bad en-passant field 'e9'"},
        {"4k3/8/8/8/8/8/8/4K3 w - i6", "bad en-passant field 'i6'"},
        {"4k3/8/8/8/8/8/8/4K3 w - E6", "bad en-passant field 'E6'"},
        {"4k3/8/8/8/8/8/8/4K3 w - e", "bad en-passant field 'e'"},
        {"4k3/8/8/8/8/8/8/4K3 w - e66", "bad en-passant field 'e66'"},
        {"P3k3/8/8/8/8/8/8/4K3 w - -", "pawn on the first or last rank"},
        {"4k3/8/8/8/8/8/8/p3K3 w - -", "pawn on the first or last rank"},
        {"4k3/8/8/8/8/8/8/8 w - -", "white has 0 kings"},
        {"8/8/8/8/8/8/8/4K3 w - -", "black has 0 kings"},
        {"4k3/8/8/8/8/8/8/3KK3 w - -", "white has 2 kings"},
        {"k6k/8/8/8/8/8/8/4K3 w - -", "black has 2 kings"},
        {"4k3/8/8/8/8/N7/PPPPPPPP/RNBQKBNR w - -", "white has more than 16 pieces"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", "white has more than 8 pawns"},
        {"4k3/8/8/8/8/8/PPPPPPPP/3QKQ2 w - -", "white has more promoted pieces than missing pawns"},
        {"4k3/8/8/8/8/8/PPPPPPP1/NNNNK3 w - -", "white has more promoted pieces than missing pawns"},
        {"rrr1k3/pppppppp/8/8/8/8/8/4K3 w - -", "black has more promoted pieces than missing pawns"},
        {"bbb1k1bb/pppppp2/8/8/8/8/8/4K3 w - -", "black has more promoted pieces than missing pawns"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", "the side not to move is in check"},
        {"4k3/3P4/8/8/8/8/8/4K3 w - -", "the side not to move is in check"},
        {"4k3/8/8/8/8/8/8/r3K3 b - -", "the side not to move is in check"},
        {"8/8/8/3kK3/8/8/8/8 w - -", "the side not to move is in check"},
        {"4k3/8/5N2/8/8/8/8/4K3 w - -", "the side not to move is in check"},
    };
    // A crowded position with all four castling rights, so that a parser writing into pos before
    // it has checked everything would be noticed.
    const Position before = from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (const auto& c : cases) {
        Position pos = before;
        std::string error;
        // A failed expectation does not end the loop, so one run reports every row that goes
        // wrong.
        EXPECT_FALSE(parse_fen(c.fen, pos, error)) << c.fen;
        EXPECT_EQ(error, std::string("invalid FEN: ") + c.error) << printable(c.fen, 80);
        // The FEN is shown through printable because one row holds a raw control byte; the limit
        // of 80 replaces the default cut at 40.
        EXPECT_EQ(pos, before) << printable(c.fen, 80);
    }
}

TEST(ParseFen, AcceptsTheMaterialLimitsExactly) {
    // Each row sits on the permitted side of a limit that the rejection table crosses. Nine queens
    // without pawns are eight extra pieces for eight missing pawns, and with the other seven
    // pieces they make exactly 16.
    for (const char* fen : {
             "4k3/8/8/8/8/8/PPPPPPP1/3QKQ2 w - -",                  // one promoted queen, one missing pawn
             "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",               // 16 pieces
             "QQQQQQQk/QQ6/8/8/8/8/8/RRBBNNK1 b - -",               // nine queens, no pawns
             "rrbbnnk1/8/8/8/8/8/qq6/qqqqqqqK w - -",
             "4k3/8/8/8/8/8/8/r3K3 w - -",                          // the side to move may be in check
         }) {
        Position pos{};
        std::string error;
        EXPECT_TRUE(parse_fen(fen, pos, error)) << fen << ": " << error;
        EXPECT_EQ(position_problem(pos), "") << fen;
    }
}

// What parse_fen should keep of a castling and an en-passant field that are well spelt but may not
// fit the board; such text is accepted and corrected, not refused.
struct Normalised {
    const char* fen;
    int castle_flags;
    const char* ep;  // "-" for NO_SQUARE
};

TEST(ParseFen, DropsRightsAndEnPassantSquaresTheBoardDoesNotExplain) {
    // A right survives only with the king and that side's own rook at home: with rooks left on h1
    // and a8 only, KQkq shrinks to 1 + 8 = 9. An en-passant square survives only if a double step
    // explains it: with white to move it lies on rank 6, a black pawn stands on rank 5 in front of
    // it, and both the square and the one behind it on rank 7 are empty. For black to move the
    // ranks are mirrored, as with e3 and a white pawn on e4.
    const Normalised cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 15, "-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK -", 15, "-"},  // any order
        {"r3k2r/8/8/8/8/8/8/R3K2R w kQ -", 6, "-"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq -", 0, "-"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", 9, "-"},     // only the h1 and a8 rooks are home
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", 12, "-"},  // white king off e1
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq -", 3, "-"},   // black king off e8
        {"r3k2r/8/8/8/8/8/8/r3K2R w KQkq -", 13, "-"},  // a black rook on a1 is no white rook
        {"r3k2r/8/8/8/8/8/8/R3K2B w KQkq -", 14, "-"},  // a bishop on h1
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6", 0, "e6"},      // kept although nothing can capture
        {"4k3/8/8/p7/8/8/8/4K3 w - a6", 0, "a6"},
        {"4k3/8/8/8/7P/8/8/4K3 b - h3", 0, "h3"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3", 0, "e3"},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 15, "e6"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6", 0, "-"},         // no pawn in front
        {"4k3/8/8/4P3/8/8/8/4K3 w - e6", 0, "-"},       // the mover's own pawn in front
        {"4k3/8/8/4n3/8/8/8/4K3 w - e6", 0, "-"},       // a knight in front
        {"4k3/4p3/8/4p3/8/8/8/4K3 w - e6", 0, "-"},     // the square behind is occupied
        {"4k3/8/4n3/4p3/8/8/8/4K3 w - e6", 0, "-"},     // the square itself is occupied
        {"4k3/8/8/8/4p3/8/8/4K3 w - e3", 0, "-"},       // wrong rank for white to move
        {"4k3/8/8/8/4P3/8/8/4K3 w - e3", 0, "-"},
        {"4k3/8/8/4p3/8/8/8/4K3 b - e6", 0, "-"},       // wrong rank for black to move
        {"4k3/8/8/8/8/8/4P3/4K3 b - e2", 0, "-"},
        {"4k3/8/8/8/8/4P3/8/4K3 w - e4", 0, "-"},
    };
    for (const auto& c : cases) {
        Position pos{};
        std::string error;
        ASSERT_TRUE(parse_fen(c.fen, pos, error)) << c.fen << ": " << error;
        EXPECT_EQ(pos.castle_flags, c.castle_flags) << c.fen;
        // "-" has to be singled out before sq() is called, which needs a two-character square
        // name.
        EXPECT_EQ(pos.ep_square, std::string(c.ep) == "-" ? NO_SQUARE : sq(c.ep)) << c.fen;
        // Everything else is as the text says.
        Position expected = from_fen(c.fen);
        // The two fields just checked are copied over, so that the comparison covers the rest of
        // the record and shows that dropping a right or a square alters nothing else.
        expected.castle_flags = pos.castle_flags;
        expected.ep_square = pos.ep_square;
        EXPECT_EQ(pos, expected) << c.fen;
        EXPECT_EQ(position_problem(pos), "") << c.fen;
    }
}

TEST(Printable, EscapesControlBytesAndCuts) {
    EXPECT_EQ(printable("e2e4"), "e2e4");
    // The explicit length of 7 is needed because the text contains a zero byte, at which a plain C
    // string would end after three characters. The last byte must come out as two hex digits even
    // where char is signed.
    EXPECT_EQ(printable(std::string_view("a\tb\0c\x7f\xff", 7)), "a\\x09b\\x00c\\x7f\\xff");
    // The default limit is 40 characters, and the dots come on top of it, so the result is 43
    // long.
    EXPECT_EQ(printable(std::string(50, 'x')), std::string(40, 'x') + "...");
    EXPECT_EQ(printable("abcdef", 3), "abc...");
}

}  // namespace
}  // namespace quellark::test
