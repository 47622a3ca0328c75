// Coordinate move notation: decoding words, checked decoding, and writing moves and lines.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "board/movegen.h"
#include "board/notation.h"
#include "board_support.h"

namespace quellark::test {
namespace {

const char* const CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
const char* const BLACK_CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -";
const char* const EN_PASSANT = "4k3/8/8/8/3pP3/8/8/4K3 b - e3";
const char* const PROMOTION = "k7/4P3/8/8/8/8/8/4K3 w - -";

struct WordCase {
    const char* fen;
    const char* word;
    const char* move;  // as describe() writes it
};

TEST(TextToMove, DecodesByThePieceOnTheFromSquare) {
    const WordCase cases[] = {
        {START_FEN, "e2e4", "e2e4 double"},
        {START_FEN, "e2e3", "e2e3"},
        {START_FEN, "g1f3", "g1f3"},
        {START_FEN, "g1f3q", "g1f3"},  // a fifth character on a piece move is ignored
        {START_FEN, "e4e5", "e4e5"},   // empty from-square
        {CASTLES, "e1g1", "e1g1 castle"},
        {CASTLES, "e1c1", "e1c1 castle"},
        {CASTLES, "e1f1", "e1f1"},
        {CASTLES, "a1c1", "a1c1"},  // a rook moving two squares is no castle
        {BLACK_CASTLES, "e8g8", "e8g8 castle"},
        {BLACK_CASTLES, "e8c8", "e8c8 castle"},
        {EN_PASSANT, "d4e3", "d4e3 ep"},
        {EN_PASSANT, "d4d3", "d4d3"},
        {PROMOTION, "e7e8q", "e7e8 q"},
        {PROMOTION, "e7e8r", "e7e8 r"},
        {PROMOTION, "e7e8b", "e7e8 b"},
        {PROMOTION, "e7e8n", "e7e8 n"},
        {PROMOTION, "e7e8Q", "e7e8"},  // only lower-case letters promote
        {PROMOTION, "e7e8", "e7e8"},
        {"4k3/8/8/8/8/8/1p6/R3K3 b - -", "b2a1n", "b2a1 n"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - -", "b7a8q", "b7a8 q"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(text_to_move(from_fen(c.fen), c.word)), c.move) << c.word;
}

TEST(ParseMoveWord, AcceptsLegalMovesInLowerCaseCoordinates) {
    const WordCase cases[] = {
        {START_FEN, "e2e4", "e2e4 double"},
        {START_FEN, "e2e3", "e2e3"},
        {START_FEN, "g1f3", "g1f3"},
        {CASTLES, "e1g1", "e1g1 castle"},
        {CASTLES, "e1c1", "e1c1 castle"},
        {BLACK_CASTLES, "e8c8", "e8c8 castle"},
        {EN_PASSANT, "d4e3", "d4e3 ep"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "e5d6 ep"},
        {PROMOTION, "e7e8q", "e7e8 q"},
        {PROMOTION, "e7e8n", "e7e8 n"},
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e1d1", "e1d1"},
        {"4k3/8/8/8/8/8/8/4K2r w - -", "e1e2", "e1e2"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(parse_move_word(from_fen(c.fen), c.word)), c.move) << c.word;
}

struct RejectedWord {
    const char* fen;
    const char* word;
};

TEST(ParseMoveWord, RejectsIllegalAndMalformedWords) {
    const RejectedWord cases[] = {
        {START_FEN, "e2e5"},   // no such move
        {START_FEN, "e7e5"},   // the other side's pawn
        {START_FEN, "e1e2"},   // onto an own piece
        {START_FEN, "d1h5"},   // through a piece
        {START_FEN, "e1g1"},   // castle with pieces between
        {START_FEN, "e3e4"},   // empty from-square
        {START_FEN, "a1a1"},
        {START_FEN, ""},
        {START_FEN, "e2"},
        {START_FEN, "e2e"},
        {START_FEN, "e2e4e4"},
        {START_FEN, "e2e4  "},
        {START_FEN, "i2i4"},
        {START_FEN, "e0e1"},
        {START_FEN, "e2e9"},
        {START_FEN, "E2E4"},
        {START_FEN, "e2-e4"},
        {START_FEN, "`2e4"},
        {PROMOTION, "e7e8"},   // a pawn on the last rank must promote
        {PROMOTION, "e7e8Q"},
        {PROMOTION, "e7e8k"},
        {PROMOTION, "e7e8p"},
        {START_FEN, "e2e4q"},  // a fifth character names a promotion, nothing else
        {START_FEN, "g1f3x"},
        {CASTLES, "e1g1q"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6q"},
        {PROMOTION, "a8a7"},   // black's king, white to move
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e2d3"},     // pinned
        {"4k3/8/8/8/8/6n1/8/R3K2R w KQ -", "e1g1"},    // through an attacked square: not generated
        {"4k3/8/8/8/8/8/7b/R3K2R w KQ -", "e1g1"},     // into check: generated, then rejected
        {"4k3/8/8/8/8/8/8/4K2r w - -", "e1f1"},        // stays in check
        {"4k3/8/8/3pP3/8/8/8/4K3 w - -", "e5d6"},      // no en-passant square
        {"4k3/8/8/8/8/8/8/R3K2R w - -", "e1g1"},       // no right
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_move_word(from_fen(c.fen), c.word), 0u) << "'" << c.word << "' in " << c.fen;
}

// Along random games from every suite position: the text of every legal move reads back as that
// move, and every listed move that leaves the mover in check is refused.
TEST(ParseMoveWord, RoundTripsEveryGeneratedMoveAlongRandomGames) {
    for (const PerftCase& entry : perft_suite()) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            for (const Position& pos : random_line(entry.fen, seed, 40)) {
                Move list[MAX_MOVES];
                for (auto generate : {generate_captures, generate_quiet}) {
                    const Move* end = generate(pos, list);
                    for (const Move* m = list; m != end; ++m) {
                        char text[6];
                        move_to_text(*m, text);
                        EXPECT_EQ(text_to_move(pos, text), *m) << text << " in " << entry.fen;
                        Position after = pos;
                        UndoRecord undo;
                        make_move(after, *m, undo);
                        EXPECT_EQ(parse_move_word(pos, text), left_in_check(after) ? 0u : *m)
                            << text << " in " << entry.fen << " seed " << seed;
                    }
                }
            }
        }
    }
}

struct TextCase {
    Move move;
    const char* text;
};

TEST(MoveToText, WritesFourOrFiveCharacters) {
    const TextCase cases[] = {
        {code("e7e8", MT_PROMO_Q), "e7e8q"},
        {code("e7e8", MT_PROMO_R), "e7e8r"},
        {code("e7e8", MT_PROMO_B), "e7e8b"},
        {code("b2a1", MT_PROMO_N), "b2a1n"},
        {code("e1g1", MT_CASTLE), "e1g1"},
        {code("e8c8", MT_CASTLE), "e8c8"},
        {code("e5d6", MT_EP_CAPTURE), "e5d6"},
        {code("e2e4", MT_PAWN_DOUBLE), "e2e4"},
        {code("h7h8", MT_NORMAL), "h7h8"},
        {code("a8h1", MT_NORMAL), "a8h1"},
        {0, "a1a1"},  // the empty move
    };
    for (const auto& c : cases) {
        char text[16];
        std::memset(text, '#', sizeof text);
        move_to_text(c.move, text);
        EXPECT_STREQ(text, c.text);
        for (std::size_t i = std::strlen(c.text) + 1; i < sizeof text; ++i)
            EXPECT_EQ(text[i], '#') << c.text << ": byte " << i << " written";
    }
}

TEST(PvToText, EachMoveFollowedByASpace) {
    char text[512];
    const Move empty[] = {0};
    std::memset(text, '#', sizeof text);
    pv_to_text(empty, text);
    EXPECT_STREQ(text, "");

    const Move line[] = {code("e2e4", MT_PAWN_DOUBLE), code("e7e5", MT_PAWN_DOUBLE), code("g7h8", MT_PROMO_N), 0,
                         code("d2d4", MT_NORMAL)};
    pv_to_text(line, text);
    EXPECT_STREQ(text, "e2e4 e7e5 g7h8n ");
}

TEST(PvToText, AFullLineFitsTheBuffer) {
    std::array<Move, MAX_PV> line{};
    for (int i = 0; i < MAX_PV - 1; ++i) line[i] = code("a7a8", MT_PROMO_Q);
    std::array<char, 512 + 1> text;
    text.fill('#');
    pv_to_text(line.data(), text.data());
    std::string expected;
    for (int i = 0; i < MAX_PV - 1; ++i) expected += "a7a8q ";
    EXPECT_EQ(std::string(text.data()), expected);
    EXPECT_EQ(text.back(), '#');
}

}  // namespace
}  // namespace quellark::test
