// Checking FEN text from outside before it reaches set_position.
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"

namespace quellark {

// Sets `pos` from `text` when it describes a legal, playable position; otherwise leaves `pos`
// untouched, puts the reason into `error` and returns false. Castling rights without their king
// or rook, and an en-passant square that no double step explains, are dropped.
bool parse_fen(std::string_view text, Position& pos, std::string& error);

// `text` made safe to echo in a reply line: control bytes escaped, cut after `limit` bytes.
std::string printable(std::string_view text, std::size_t limit = 40);

}  // namespace quellark
