// The command interface: command loop, position and go commands, and the input poll.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/position.h"

namespace quellark {

// Milliseconds of wall-clock time since the program started, from a monotonic clock.
std::int64_t now_ms();

// Takes the next word of `rest` (words are separated by spaces only) and advances past it.
std::string_view read_token(std::string_view& rest);

// A number word read like atol: optional sign, digits up to the first other character, 0
// without digits; clamped to the 32-bit range so that budget arithmetic cannot overflow.
std::int64_t read_number(std::string_view word);

// The time budget of a go command for the side to move (remaining time not 0).
std::int64_t move_budget(std::int64_t remaining, std::int64_t increment, std::int64_t moves_to_go);

// Replaces `pos` only when the FEN and every move are valid; otherwise prints one
// "info string" line with the reason and leaves `pos` as it was.
void parse_position(Position& pos, std::string_view text);

void parse_go(Position& pos, std::string_view text);

// Called by the search every POLL_INTERVAL nodes: reads "stop" and "ponderhit", checks the budget.
void poll_input();

// Writes one reply line and flushes it at once.
void emit(const char* line);

// Carries out one command line read while idle; false for "quit".
bool execute_command(Position& pos, std::string_view line);

// Reads commands until "quit" or the end of input; returns the exit status.
int uci_loop();

}  // namespace quellark
