// Command loop, position and go commands, and the poll that decides when a search stops.
#include "uci/uci.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "board/fen.h"
#include "board/notation.h"
#include "search/search.h"
#include "uci/input.h"

namespace quellark {

namespace {

// Set during static initialisation and used as the zero point of now_ms; a steady clock keeps
// elapsed times from jumping when the system time is changed.
const auto program_start = std::chrono::steady_clock::now();

// Persists across the polls of one go command, so that a "stop" read while the first iteration
// runs is honoured once it completes instead of being lost.
bool stop_requested = false;

void report(const std::string& text) { emit(("info string " + text + "\n").c_str()); }

// At the depth cap: wait, without using the processor, for what ends the search.
void wait_for_release() {
    // poll_input may already have consumed the "stop", or seen the input end, while the search
    // ran; waiting for another line could then block with nothing left to release it.
    if (stop_requested || input_closed()) return;
    std::string line;
    while (read_line(line)) {
        if (line == "stop") return;
        if (line == "ponderhit") {
            control.pondering = 0;
            // With a budget, "ponderhit" ends the wait; without one, as after "go infinite", the
            // loop goes on until "stop" or the end of input.
            if (control.timed_search) return;
        }
    }
}

}  // namespace

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - program_start)
        .count();
}

void emit(const char* line) {
    // fputs adds no newline, so callers supply it. Output to a pipe is normally block buffered,
    // and without the flush a reply could sit there while the other side waits for it.
    std::fputs(line, stdout);
    std::fflush(stdout);
}

std::string_view read_token(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    // For the last word find returns npos, which min turns into the length. With " go x" start is
    // 1 and end is 3, leaving " x" for the next call.
    const std::size_t end = std::min(rest.find(' ', start), rest.size());
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

std::int64_t read_number(std::string_view word) {
    constexpr std::int64_t low = INT32_MIN, high = INT32_MAX;
    std::size_t i = 0;
    while (i < word.size() && (word[i] == '\t' || word[i] == '\v' || word[i] == '\f' || word[i] == '\r' || word[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    std::int64_t value = 0;
    // Digits past the range are still consumed but no longer added, so value stays below 2.2e10
    // and cannot overflow: "99999999999" stops at 9999999999 and returns 2147483647.
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
        if (value <= high) value = value * 10 + (word[i] - '0');
    if (negative) value = -value;
    return value < low ? low : value > high ? high : value;
}

std::int64_t move_budget(std::int64_t remaining, std::int64_t increment, std::int64_t moves_to_go) {
    const std::int64_t base = remaining * 95 / 100;
    // Without movestogo the clock is spread over 30 moves: 60000 ms with a 1000 ms increment gives
    // base 57000 and (57000 + 29000) / 30 = 2866 ms. A large increment can lift the share above
    // the clock, as 1000 ms with 2000 gives 1965, so base then caps it at 950.
    const std::int64_t share =
        moves_to_go > 0 ? (base + increment * (moves_to_go - 1)) / moves_to_go : (base + increment * 29) / 30;
    return base < share ? base : share;
}

void parse_position(Position& pos, std::string_view text) {
    Position candidate;
    std::string_view word = read_token(text);
    std::string_view decider;
    if (word == "fen") {
        std::string fen;
        // Ends with word either "moves" or empty, which then becomes the decider.
        while (!(word = read_token(text)).empty() && word != "moves") {
            fen += word;
            fen += ' ';
        }
        std::string error;
        if (!parse_fen(fen, candidate, error)) return report(error);
        decider = word;
    } else {
        // The first word is not compared with "startpos": whatever is not "fen" selects the
        // starting position.
        decider = read_token(text);
        set_position(candidate, START_FEN);
    }
    if (decider == "moves") {
        while (!(word = read_token(text)).empty()) {
            const Move move = parse_move_word(candidate, word);
            if (!move) return report("illegal move " + printable(word));
            UndoRecord undo;
            make_move(candidate, move, undo);
        }
    }
    pos = candidate;
}

void parse_go(Position& pos, std::string_view text) {
    control.pondering = 0;
    control.timed_search = 0;
    std::int64_t remaining = 0, increment = 0, moves_to_go = 0;
    // Words not listed are skipped one at a time, so "depth 6" passes as two unknown words, and
    // the opponent's clock is ignored the same way.
    for (std::string_view word; !(word = read_token(text)).empty();) {
        const bool white = pos.side == WHITE;
        if (word == "infinite" || word == "ponder")
            control.pondering = 1;
        else if ((word == "wtime" && white) || (word == "btime" && !white))
            remaining = read_number(read_token(text));
        else if ((word == "winc" && white) || (word == "binc" && !white))
            increment = read_number(read_token(text));
        else if (word == "movestogo")
            moves_to_go = read_number(read_token(text));
    }
    // A clock of 0, or none given, leaves the search untimed.
    if (remaining != 0) {
        control.timed_search = 1;
        control.move_time = move_budget(remaining, increment, moves_to_go);
    }
    // Clears a stop left by the previous go, which would otherwise end this search as soon as
    // root_depth passes 1.
    stop_requested = false;
    hooks = {poll_input, wait_for_release, now_ms, emit};
    think(pos);
}

void poll_input() {
    if (!input_closed() && input_waiting()) {
        std::string line;
        if (read_line(line)) {
            if (line == "stop")
                stop_requested = true;
            else if (line == "ponderhit")
                control.pondering = 0;
        }
    }
    // A closed input can send no "stop" any more; it ends the search unless a running budget will.
    if (input_closed() && !(control.timed_search && !control.pondering)) stop_requested = true;
    const bool out_of_time = control.timed_search && now_ms() - control.start_time >= control.move_time;
    // An earlier stop stays in stop_requested until root_depth passes 1. A used-up budget counts
    // only once pondering has ended, so a late "ponderhit" can abort the search in this same poll.
    if (control.root_depth > 1 && (stop_requested || (out_of_time && !control.pondering))) control.abort_search = 1;
}

bool execute_command(Position& pos, std::string_view line) {
    const std::string_view word = read_token(line);
    if (word == "uci") {
        emit("id name Quellark 1.0 QZ\n");
        emit("id author Dorvanek\n");
        emit("uciok\n");
    } else if (word == "isready") {
        emit("readyok\n");
    } else if (word == "position") {
        parse_position(pos, line);
    } else if (word == "go") {
        parse_go(pos, line);
    } else if (word == "quit") {
        return false;
    }
    return true;
}

int uci_loop() {
    Position pos;
    // Gives a "go" sent before any "position" a board to search.
    set_position(pos, START_FEN);
    std::string line;
    while (read_line(line))
        if (!execute_command(pos, line)) break;
    return 0;
}

}  // namespace quellark
