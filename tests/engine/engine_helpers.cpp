/*
 * Turns the engine's output into values that tests can compare, and runs the short exchanges that
 * produce it. The parsers consume a string_view from the front and give nothing at the first
 * mismatch. read_search gathers raw lines up to the bestmove line and expect_well_formed parses
 * them later, so a malformed line surfaces there and not while reading. Failed exchanges yield
 * marker texts such as "<no readyok>", while ReadyEngine throws.
 */
#include "engine_helpers.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace engine_test {

namespace {

// Hand-written rather than std::regex, whose headers draw warnings from some compilers.
bool take(std::string_view& text, std::string_view literal) {
    // A mismatch leaves the text as it was; a match consumes the literal, so calls joined by &&
    // walk the line from left to right.
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

template <typename Number>
bool take_number(std::string_view& text, Number& value) {
    // from_chars skips no blanks, takes a minus only for signed types and reports a value out of
    // range as an error. So "-5" is refused for the unsigned depth and nodes but read for the
    // score.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Checks the shape alone, not legality: "e7e8q" passes and so does "a1a1", while "e7e8Q" fails
// because the promotion letter must be lower case.
bool is_move(std::string_view word) {
    const auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    return word.size() == 4 || std::string_view("nbrq").find(word[4]) != std::string_view::npos;
}

}  // namespace

std::optional<InfoLine> parse_info(const std::string& line) {
    std::string_view text = line;
    InfoLine info;
    unsigned depth = 0;
    if (!take(text, "info depth ") || !take_number(text, depth) || !take(text, " time ") ||
        !take_number(text, info.time) || !take(text, " nodes ") || !take_number(text, info.nodes) ||
        !take(text, " score cp ") || !take_number(text, info.score) || !take(text, " pv "))
        return std::nullopt;
    // time is signed, so take_number lets "-3" through and it has to be refused here.
    if (info.time < 0) return std::nullopt;
    info.depth = static_cast<int>(depth);
    // Every move is followed by one space, the last one too.
    while (!text.empty()) {
        // With "e2e4 e7e5 " left, two moves are stored; without the last space the result is
        // nothing. An empty rest gives an empty pv.
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos || !is_move(text.substr(0, space))) return std::nullopt;
        info.pv.emplace_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    return info;
}

std::optional<BestMove> parse_bestmove(const std::string& line) {
    std::string_view text = line;
    if (!take(text, "bestmove ")) return std::nullopt;
    const std::size_t space = text.find(' ');
    BestMove best{std::string(text.substr(0, space)), std::nullopt};
    if (!is_move(best.move)) return std::nullopt;
    if (space == std::string_view::npos) return best;
    // The space stays in the text because the next literal starts with it. What follows must be a
    // move up to the end, so a trailing space is refused.
    text.remove_prefix(space);
    if (!take(text, " ponder ") || !is_move(text)) return std::nullopt;
    best.ponder = std::string(text);
    return best;
}

std::string without_time(const std::string& line) {
    // Cuts from the blank before "time" up to the blank before "nodes": "info depth 3 time 12
    // nodes 400" becomes "info depth 3 nodes 400".
    const std::size_t time = line.find(" time "), nodes = line.find(" nodes ");
    if (time == std::string::npos || nodes == std::string::npos || nodes < time) return line;
    return line.substr(0, time) + line.substr(nodes);
}

SearchOutput read_search(EngineProcess& engine, milliseconds timeout) {
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    SearchOutput out;
    while (true) {
        // One deadline covers the whole search, so a stream of info lines cannot extend the wait.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        std::optional<std::string> line = engine.read_line(left);
        if (!line) break;
        if (line->starts_with("bestmove")) {
            out.bestmove_line = *line;
            break;
        }
        out.lines.push_back(*line);
    }
    out.elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return out;
}

void expect_well_formed(const SearchOutput& search) {
    ASSERT_TRUE(search.bestmove_line) << "no bestmove line";
    ASSERT_FALSE(search.lines.empty()) << "no info line before " << *search.bestmove_line;
    InfoLine last;
    for (std::size_t i = 0; i < search.lines.size(); ++i) {
        const std::optional<InfoLine> info = parse_info(search.lines[i]);
        ASSERT_TRUE(info) << "not an info line: '" << search.lines[i] << "'";
        EXPECT_EQ(info->depth, static_cast<int>(i) + 1) << search.lines[i];
        EXPECT_LE(info->pv.size(), 63u) << search.lines[i];
        if (i > 0) {
            EXPECT_GE(info->nodes, last.nodes) << search.lines[i];
            EXPECT_GE(info->time, last.time) << search.lines[i];
        }
        last = *info;
    }
    const std::optional<BestMove> best = parse_bestmove(*search.bestmove_line);
    ASSERT_TRUE(best) << *search.bestmove_line;
    // Without a move in the last pv, the bestmove line must be exactly this one, with no ponder
    // move.
    if (last.pv.empty()) {
        EXPECT_EQ(*search.bestmove_line, "bestmove a1a1");
        return;
    }
    EXPECT_EQ(best->move, last.pv[0]) << *search.bestmove_line << " after " << search.lines.back();
    if (last.pv.size() >= 2)
        EXPECT_EQ(best->ponder, last.pv[1]) << *search.bestmove_line << " after " << search.lines.back();
    else
        EXPECT_FALSE(best->ponder) << *search.bestmove_line << " after " << search.lines.back();
}

std::vector<std::string> answer_to(EngineProcess& engine, const std::string& command, std::size_t expected_lines) {
    std::vector<std::string> lines;
    if (!engine.send(command + "\nisready\n")) return {"<engine stopped reading>"};
    while (true) {
        std::optional<std::string> line = engine.read_line(milliseconds(5000));
        if (!line) {
            lines.push_back("<no readyok>");
            return lines;
        }
        // For the command "isready" itself with expected_lines 1, the first readyok is stored as
        // the answer and the second one ends the reading.
        if (*line == "readyok" && lines.size() >= expected_lines) return lines;
        lines.push_back(*line);
    }
}

std::string fingerprint(EngineProcess& engine) {
    if (!engine.send_line("go wtime 1 btime 1")) return "<engine stopped reading>";
    const SearchOutput search = read_search(engine);
    std::string print;
    for (const std::string& line : search.lines) print += without_time(line) + "\n";
    return print + search.bestmove_line.value_or("<no bestmove>");
}

ReadyEngine::ReadyEngine() {
    // The base class has already started the process; if this constructor throws, the base
    // destructor still runs and kills it.
    if (!send_line("isready", FIRST_REPLY)) throw std::runtime_error("the engine did not take \"isready\"");
    const std::optional<std::string> reply = read_line(FIRST_REPLY);
    if (reply != "readyok")
        throw std::runtime_error("first reply to \"isready\": " +
                                 reply.value_or("none within " + std::to_string(FIRST_REPLY.count()) + " ms"));
}

}  // namespace engine_test
