// Input no interface should send, sent anyway: the engine must survive it, keep its position
// sound, and still answer "isready" and exit 0 on "quit" afterwards.
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_helpers.h"

namespace engine_test {
namespace {

// Throws malformed and oversized input at real engine processes: random bytes, NUL bytes, lines of
// megabytes, mixes of accepted and rejected position commands, extreme clock numbers and floods of
// stop and ponderhit. A test sends its input, reads the replies against a limit or an exact count,
// and finishes by checking that the engine still quits with status 0. Where the position matters,
// a second engine that saw none of the hostile input gives the fingerprint to compare with.
// Replies must be drained before a fingerprint is taken, or they would mix with the search output.
// The generated input comes from one fixed seed, so a failing run can be repeated.
constexpr unsigned SEED = 20240607;

// Every line up to the "readyok" that answers an "isready" must be an "info string" reply.
// Returns the number of those lines.
int reports_until_ready(EngineProcess& engine) {
    int reports = 0;
    EXPECT_TRUE(engine.send_line("isready"));
    while (true) {
        // The 20 seconds apply to each line anew, so a long run of reports does not use up one
        // shared deadline.
        const std::optional<std::string> line = engine.read_line(milliseconds(20000));
        if (!line) {
            ADD_FAILURE() << "no readyok";
            return reports;
        }
        if (*line == "readyok") return reports;
        // A wrong line is recorded without leaving the loop, so the stream is still drained up to
        // "readyok". Only 200 characters are shown, because a reply might echo a huge input line.
        EXPECT_TRUE(line->starts_with("info string ")) << line->substr(0, 200);
        ++reports;
    }
}

void expect_quits(EngineProcess& engine) {
    // An empty line must bring no reply, so output left over from the test shows up here, before
    // the process is told to end.
    EXPECT_EQ(answer_to(engine, ""), std::vector<std::string>{});
    EXPECT_TRUE(engine.send_line("quit"));
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Commands that answer or search are kept out of generated noise, so that everything the noise
// may make the engine say is an "info string" line.
bool harmless(const std::string& line) {
    // Only spaces are skipped, because the engine counts a tab as part of a word: "\tgo" is not
    // the command "go".
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return true;
    // This compares prefixes, which drops more than it must: "gogo" goes because of "go", and
    // "ucinewgame" because of "uci". A line shorter than the word, such as "g", does not match and
    // is kept.
    for (const char* word : {"go", "quit", "uci", "isready"})
        if (line.compare(start, std::char_traits<char>::length(word), word) == 0) return false;
    return true;
}

// A position that the noise left behind is still a sound one: it plays like a fresh engine's.
void expect_sound_position(EngineProcess& engine) {
    ReadyEngine fresh;
    const std::string command = "position startpos moves e2e4 c7c5 g1f3 d7d6";
    // Both engines get the same full command, so what is compared is whether the used engine still
    // sets up and searches a position as a new one does. A failed assertion leaves only this
    // helper; the calling test carries on.
    ASSERT_TRUE(fresh.send_line(command));
    ASSERT_TRUE(engine.send_line(command));
    EXPECT_EQ(fingerprint(engine), fingerprint(fresh));
}

TEST(EngineHostile, RandomBytes) {
    std::mt19937 random(SEED);
    const std::vector<std::string> vocabulary = {
        "position", "fen", "startpos", "moves", "e2e4", "e7e5", "e1g1", "a7a8q", "8/8/8/8/8/8/8/8", "w", "b",
        "KQkq", "-", "e3", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "4k3/8/8/8/8/8/8/4K3", "stop",
        "ponderhit", "\r", "\t", "0", "1"};
    std::string input;
    int lines = 0;
    // Runs until at least 2 MiB (2097152 bytes) are collected. Lines that are filtered out add
    // nothing, and the last one may overshoot.
    while (input.size() < (2u << 20)) {
        std::string line;
        // Zero words is a wanted case: it leaves a bare prefix such as "position fen ", or an
        // empty line.
        const int words = std::uniform_int_distribution<int>(0, 12)(random);
        for (int w = 0; w < words; ++w) {
            // About one word in three is a real token, so that some lines get past the first
            // checks of the parser; the others are raw bytes.
            if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
                line += vocabulary[std::uniform_int_distribution<std::size_t>(0, vocabulary.size() - 1)(random)];
            } else {
                const int length = std::uniform_int_distribution<int>(0, 40)(random);
                for (int i = 0; i < length; ++i) {
                    // Drawn as int and then cast, since the standard does not allow char as the
                    // type of this distribution.
                    char c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
                    // A newline inside a word would split the line in two, and the second half
                    // would escape both the filter and the line count.
                    line += c == '\n' ? ' ' : c;
                }
            }
            line += ' ';
        }
        static const char* const prefixes[] = {"", "position ", "position fen ", "position startpos moves ",
                                               "position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves "};
        // The range 0 to 4 must match the five prefixes; a new prefix needs a new upper bound.
        line = prefixes[std::uniform_int_distribution<int>(0, 4)(random)] + line;
        // One of 201 values triggers this, so roughly one line in 200 grows by 100000 characters.
        if (std::uniform_int_distribution<int>(0, 200)(random) == 0) line += std::string(100000, 'x');
        // The engine removes one carriage return before the newline; judge the line as it will.
        std::string seen = line;
        if (!seen.empty() && seen.back() == '\r') seen.pop_back();
        if (!harmless(seen)) continue;
        input += line + "\n";
        ++lines;
    }
    ReadyEngine engine;
    ASSERT_TRUE(engine.send(input, milliseconds(30000)));
    // An upper bound only: a line causes at most one report, and ignored or accepted lines cause
    // none.
    EXPECT_LE(reports_until_ready(engine), lines);
    expect_sound_position(engine);
    expect_quits(engine);
}

TEST(EngineHostile, NulBytes) {
    using namespace std::string_literals;
    ReadyEngine engine;
    // The s suffix keeps the length of each literal, so bytes after a NUL survive; a plain literal
    // would be cut at the first one.
    const std::string lines[] = {
        "\0"s,
        "\0\0\0\0 \0"s,
        "position startpos moves e2e4\0e7e5"s,
        "position \0 moves e2e4"s,
        "position fen \0"s,
        "position fen 4k3/8/8/8/8/8/8/4K3\0 w - -"s,
        "position startpos moves \0\0"s,
        std::string(100000, '\0'),
        "stop\0"s,
    };
    for (const std::string& line : lines) ASSERT_TRUE(engine.send(line + "\n"));
    // Five of the nine lines begin with "position" and may each be rejected once; the other four
    // must stay silent.
    EXPECT_LE(reports_until_ready(engine), 5);
    expect_sound_position(engine);
    expect_quits(engine);
}

TEST(EngineHostile, LinesOfSeveralMegabytes) {
    std::string repeated_move = "position startpos moves", knights = "position startpos moves";
    // Five bytes per move make a line of about 2.5 million bytes.
    for (int i = 0; i < 500000; ++i) repeated_move += " e2e4";
    // Each round of four knight moves restores the starting placement, so the line can be of any
    // length and still be legal.
    for (int i = 0; i < 100000; ++i) knights += " g1f3 g8f6 f3g1 f6g8";
    struct Case {
        std::string line;
        std::size_t reports;
    };
    const Case cases[] = {
        {std::string(4u << 20, 'a'), 0},
        {std::string(4u << 20, ' '), 0},
        {std::string(3u << 20, '\t'), 0},
        {repeated_move, 1},  // the second e2e4 is illegal
        {"position fen " + std::string(3u << 20, 'x'), 1},
        {"position fen " + std::string(3u << 20, '8'), 1},
        {knights, 0},  // 400000 legal moves, back at the start
    };
    ReadyEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 30) + "... of " + std::to_string(c.line.size()) + " bytes");
        const std::vector<std::string> answer = answer_to(engine, c.line);
        // Exact, not a limit: a huge line must be neither cut into several commands nor reported
        // twice.
        ASSERT_EQ(answer.size(), c.reports);
        for (const std::string& line : answer) EXPECT_TRUE(line.starts_with("info string ")) << line.substr(0, 200);
    }
    ReadyEngine fresh;
    EXPECT_EQ(fingerprint(engine), fingerprint(fresh));  // the last line left the start position
    expect_quits(engine);
}

TEST(EngineHostile, ThousandsOfPositionCommands) {
    const std::vector<std::string> valid = {
        "position startpos",
        "position startpos moves e2e4 e7e5 g1f3",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 moves e1g1",
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - moves e2e4",
        "position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8q",
        "position moves",
    };
    const std::vector<std::string> invalid = {
        "position fen",
        "position fen 8/8/8/8/8/8/8/8 w - -",
        "position startpos moves e2e5",
        "position startpos moves e2e4 e7e5 g1f3 g1f3",
        "position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves e1g1",
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - moves e2e4 f4e3",  // exposes the king
    };
    std::mt19937 random(SEED);
    std::string input;
    int rejected = 0;
    // Covers the case that no valid command is drawn, when the engine would still be at the start
    // position.
    std::string last_valid = "position startpos";
    for (int i = 0; i < 5000; ++i) {
        if (std::uniform_int_distribution<int>(0, 1)(random)) {
            // Rejected commands change nothing, so the last valid one alone determines the final
            // position, however many invalid ones follow it.
            last_valid = valid[std::uniform_int_distribution<std::size_t>(0, valid.size() - 1)(random)];
            input += last_valid + "\n";
        } else {
            input += invalid[std::uniform_int_distribution<std::size_t>(0, invalid.size() - 1)(random)] + "\n";
            ++rejected;
        }
    }
    ReadyEngine engine, reference;
    ASSERT_TRUE(engine.send(input, milliseconds(30000)));
    ASSERT_TRUE(reference.send_line(last_valid));
    // Each invalid command answers exactly once and each valid one not at all, so the count must
    // match exactly. This also drains the reports before the fingerprint is taken.
    EXPECT_EQ(reports_until_ready(engine), rejected);
    EXPECT_EQ(fingerprint(engine), fingerprint(reference));
    expect_quits(engine);
}

TEST(EngineHostile, AbsurdGoNumbers) {
    struct Case {
        std::string go;
        bool ends_by_itself;  // the numbers, read like atol and never overflowing, give a tiny budget
    };
    // Reading stops at the first character that is not a digit: "12abc" gives 12 and "1e9" gives
    // 1, both tiny budgets. "abc", "--5" and "0x7fffffff" give 0, which sets no limit that ends
    // the search.
    const Case cases[] = {
        {"go wtime -1 btime -1", true},
        {"go wtime -99999999999999999999", true},
        {"go wtime -2147483649", true},
        {"go wtime 12abc", true},
        {"go wtime 1e9", true},
        {"go wtime +2000", true},
        {"go movestogo -5 wtime 1000", true},
        {"go movestogo 99999999999999999999 wtime 1000", true},
        {"go movestogo 1 wtime -1", true},
        {"go wtime 2147483647 btime 2147483647", false},
        {"go wtime 99999999999999999999 btime 99999999999999999999", false},
        {"go wtime 2147483648", false},
        {"go wtime 60000 winc 99999999999999999999", false},
        {"go wtime 60000 winc -99999999999999999999", true},  // a negative share is the budget
        {"go wtime abc btime abc", false},
        {"go wtime 0x7fffffff", false},
        {"go wtime --5", false},
        {"go wtime", false},
        {"go wtime btime winc binc movestogo", false},
        {"go ponder wtime 99999999999999999999 btime 99999999999999999999", false},
        {"go infinite ponder infinite wtime -1", false},
    };
    ReadyEngine engine;
    ASSERT_EQ(answer_to(engine, "position startpos"), std::vector<std::string>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        ASSERT_TRUE(engine.send_line(c.go));
        SearchOutput search;
        if (c.ends_by_itself) {
            search = read_search(engine, milliseconds(3000));
        } else {
            // Silence for 200 ms is taken as proof that the search goes on; a bestmove within that
            // time is a failure.
            search = read_search(engine, milliseconds(200));
            EXPECT_FALSE(search.bestmove_line) << "ended by itself";
            // The search is already over, so waiting for another bestmove after a stop would only
            // add a second, misleading failure.
            if (search.bestmove_line) continue;
            const std::vector<std::string> before = search.lines;
            ASSERT_TRUE(engine.send_line("stop"));
            search = read_search(engine, milliseconds(3000));
            // The second read holds only what came after the stop. The earlier lines go back in
            // front so that the check sees the whole search in order.
            search.lines.insert(search.lines.begin(), before.begin(), before.end());
        }
        expect_well_formed(search);
    }
    expect_quits(engine);
}

TEST(EngineHostile, StopAndPonderhitStorms) {
    ReadyEngine engine;
    std::string storm;
    // Starts with "ponderhit" and alternates, 5000 of each, all while no search is running.
    for (int i = 0; i < 10000; ++i) storm += i % 2 ? "stop\n" : "ponderhit\n";
    ASSERT_TRUE(engine.send(storm));
    EXPECT_EQ(answer_to(engine, ""), std::vector<std::string>{});

    // During a search each poll takes one line: the stop after the ponderhits ends it, and the
    // stops after that reach the idle loop, which ignores them.
    std::string during = "go infinite\n";
    for (int i = 0; i < 300; ++i) during += "ponderhit\n";
    for (int i = 0; i < 300; ++i) during += "stop\n";
    ASSERT_TRUE(engine.send(during));
    expect_well_formed(read_search(engine, milliseconds(20000)));
    // The stops left over after the search ended must not produce a second bestmove or any other
    // line.
    EXPECT_EQ(answer_to(engine, ""), std::vector<std::string>{});

    ASSERT_TRUE(engine.send_line("go infinite"));
    // Gives the search time to get going, so this stop arrives in the middle of it and is not
    // already queued behind "go".
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_TRUE(engine.send_line("stop"));
    expect_well_formed(read_search(engine));
    expect_quits(engine);
}

}  // namespace
}  // namespace engine_test
