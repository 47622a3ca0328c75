/*
 * Checks the helpers that turn command text into words, numbers and a time budget, by calling them
 * directly without a position or a search. The word reader shortens the view it is given, so its
 * tests look at the rest of the text as well as at the word. The number and budget tests walk
 * tables, and a failing row prints its inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/uci.h"

namespace quellark {
namespace {

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    // Each word is a view, so it is copied into a string of its own; the first empty word ends the
    // loop.
    for (std::string_view w; !(w = read_token(text)).empty();) words.emplace_back(w);
    // The end of the text keeps yielding the empty word.
    EXPECT_TRUE(read_token(text).empty());
    EXPECT_TRUE(text.empty());
    return words;
}

using Words = std::vector<std::string>;

// A tab, a control byte or a byte above 127 belongs to the word it stands in.
TEST(ReadToken, SpacesAloneSeparateWords) {
    EXPECT_EQ(words_of("go infinite"), (Words{"go", "infinite"}));
    EXPECT_EQ(words_of("   isready   now  "), (Words{"isready", "now"}));
    EXPECT_EQ(words_of("\tgo"), (Words{"\tgo"}));
    EXPECT_EQ(words_of("a\tb  c"), (Words{"a\tb", "c"}));
    EXPECT_EQ(words_of("position\xff\x01 x"), (Words{"position\xff\x01", "x"}));
    EXPECT_EQ(words_of(""), Words{});
    EXPECT_EQ(words_of("     "), Words{});
}

// Leading spaces are skipped, but the spaces after the word stay in the text for the next call to
// skip.
TEST(ReadToken, StopsAtTheSpaceThatEndsTheWord) {
    std::string_view rest = "  go  wtime 5";
    EXPECT_EQ(read_token(rest), "go");
    EXPECT_EQ(rest, "  wtime 5");
    EXPECT_EQ(read_token(rest), "wtime");
    EXPECT_EQ(read_token(rest), "5");
    EXPECT_EQ(rest, "");
}

struct NumberCase {
    const char* word;
    std::int64_t expected;
};

TEST(ReadNumber, ReadsLikeAtolClampedTo32Bits) {
    // One sign is accepted and reading ends at the first other character, so "1-2" gives 1 and
    // "--5" has no digits and gives 0. Numbers too long even for 64 bits still end at the nearest
    // 32-bit limit.
    const NumberCase cases[] = {
        {"60000", 60000},
        {"-45", -45},
        {"+7", 7},
        {"007", 7},
        {"12abc", 12},
        {"1-2", 1},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"--5", 0},
        {"+-5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999999", 2147483647},
        {"-99999999999999999999999999", -2147483647 - 1},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(read_number(c.word), c.expected) << "[" << c.word << "]";
}

struct BudgetCase {
    std::int64_t remaining, increment, moves_to_go;
    std::int64_t expected;
};

TEST(MoveBudget, WorkedValues) {
    constexpr std::int64_t MAX = 2147483647;
    // The values fit a base of 95% of the clock and a share of (base + increment * (moves - 1)) /
    // moves, with 30 moves when none are given; the smaller of the two is the budget. For 60000
    // and 1000 that is (57000 + 29000) / 30 = 2866.
    const BudgetCase cases[] = {
        {60000, 0, 0, 1900},
        {60000, 1000, 0, 2866},
        {30000, 500, 10, 3300},
        {10000, 0, 1, 9500},
        {10000, 20000, 0, 9500},  // the share is 19650, but one move never gets more than the base
        {1, 0, 0, 0},
        {-1000, 0, 0, -950},  // a negative clock gives a negative budget
        // Moves to go of 0 or below counts as absent.
        {60000, 0, -5, 1900},
        {60000, 1000, -1, 2866},
        // 64-bit arithmetic: no product overflows for any 32-bit clock value.
        {MAX, 0, 0, 2040109464 / 30},
        {MAX, MAX, 0, 2040109464},
        {MAX, MAX, MAX, 2040109464},
        {100000, MAX, 2, 95000},
        {MAX, 0, MAX, 0},
    };
    for (const BudgetCase& c : cases)
        EXPECT_EQ(move_budget(c.remaining, c.increment, c.moves_to_go), c.expected)
            << c.remaining << " " << c.increment << " " << c.moves_to_go;
}

}  // namespace
}  // namespace quellark
