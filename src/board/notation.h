// Coordinate move notation in both directions.
#pragma once

#include <string_view>

#include "board/position.h"

namespace quellark {

using PvLine = Move[MAX_PV];

// Decodes a move word against the position it is played in; the word must have 4 or 5
// characters with squares a1 to h8 (see parse_move_word for checked input).
Move text_to_move(const Position& pos, std::string_view word);

// The move of `word` when it is a legal move of `pos`, else 0.
Move parse_move_word(const Position& pos, std::string_view word);

// Writes the 4 or 5 characters of `move` and a zero byte (6 bytes at most).
void move_to_text(Move move, char* text);

// Each move's text followed by one space, up to the line's terminating 0 (512 bytes suffice).
void pv_to_text(const Move* pv, char* text);

}  // namespace quellark
