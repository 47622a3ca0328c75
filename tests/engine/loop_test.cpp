// The command loop through the real binary: handshake, ignored lines, line ends, long lines, exit.
#include <string>
#include <thread>
#include <vector>

#include "engine_helpers.h"

namespace engine_test {
namespace {

std::string normalised(std::string text) {
    // A wrapper such as wine turns "\n" into "\r\n"; the engine itself must write "\n" only.
    if (!engine_command_overridden()) return text;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

TEST(EngineLoop, HandshakeIsByteExactAndStartUpPrintsNothing) {
    EngineProcess engine;
    ASSERT_TRUE(engine.send("uci\n"));  // the first line it reads, so its answer includes start-up
    for (const std::string& expected : HANDSHAKE) ASSERT_EQ(engine.read_line(FIRST_REPLY), expected);
    ASSERT_TRUE(engine.send("isready\n"));
    ASSERT_EQ(engine.read_line(), "readyok");
    EXPECT_EQ(normalised(engine.transcript()), "id name Quellark 1.0 QZ\nid author Dorvanek\nuciok\nreadyok\n");
}

TEST_F(EngineTest, EachLineGetsExactlyItsAnswer) {
    const std::vector<std::string> none;
    const std::vector<std::string> ready = {"readyok"};
    struct Case {
        std::string line;
        std::vector<std::string> answer;
    };
    const Case cases[] = {
        {"uci", HANDSHAKE},
        {"", none},
        {"   ", none},
        {"ISREADY", none},
        {"Isready", none},
        {"gogo", none},
        {"GO infinite", none},
        {"go\tinfinite", none},  // tab is a word character, so the word is not "go"
        {"\tisready", none},
        {"isready\tnow", none},
        {"ucinewgame", none},
        {"setoption name Hash value 128", none},
        {"debug on", none},
        {"stop", none},
        {"ponderhit", none},
        {"uciok", none},
        {"quitnow", none},
        {"Quit", none},
        {"uci", HANDSHAKE},
        {"   isready", ready},
        {"isready foo", ready},
        {"isready ", ready},
        {"  uci   debug", HANDSHAKE},
        {"uci", HANDSHAKE},
    };
    ASSERT_TRUE(engine.send_line("position startpos moves e2e4 c7c5"));
    const std::string before = fingerprint(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE("line '" + c.line + "'");
        EXPECT_EQ(answer_to(engine, c.line, c.answer.size()), c.answer);
    }
    // None of them touched the position, "ucinewgame" included.
    EXPECT_EQ(fingerprint(engine), before);
}

TEST(EngineLoop, ExitsWithStatusZeroAndRunsNothingAfterQuit) {
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"", ""},
        {"quit\n", ""},
        {"quit\nisready\n", ""},
        {"  quit now\nisready\n", ""},
        {"quit\r\nisready\r\n", ""},
        {"isready", "readyok\n"},  // a last line without newline still counts
        {"isready\nquit", "readyok\n"},
        {"uci\r\n\r\nisready\r\n", "id name Quellark 1.0 QZ\nid author Dorvanek\nuciok\nreadyok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input '" + c.input + "'");
        EngineProcess engine;
        ASSERT_TRUE(engine.send(c.input));
        engine.close_input();
        EXPECT_EQ(engine.wait_exit(FIRST_REPLY), 0);  // start-up included
        EXPECT_EQ(normalised(engine.transcript()), c.output);
    }
}

TEST_F(EngineTest, CarriageReturnsBeforeNewlinesAreRemoved) {
    ASSERT_TRUE(engine.send_line("position startpos moves e2e4 e7e5 g1f3"));
    const std::string lf = fingerprint(engine);
    ASSERT_TRUE(engine.send_line("position startpos"));
    // A kept "\r" would make "g1f3\r" an illegal move and leave the start position.
    EXPECT_EQ(answer_to(engine, "position startpos moves e2e4 e7e5 g1f3\r"), std::vector<std::string>{});
    EXPECT_EQ(fingerprint(engine), lf);
    // "stop\r" kept whole would not be "stop", and the search would not end.
    ASSERT_TRUE(engine.send("go infinite\r\n"));
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_TRUE(engine.send("stop\r\n"));
    const SearchOutput search = read_search(engine, milliseconds(5000));
    expect_well_formed(search);
}

TEST_F(EngineTest, LongLinesAreHandledWhole) {
    ASSERT_TRUE(engine.send_line("position startpos moves e2e4 e7e5 g1f3"));
    const std::string expected = fingerprint(engine);
    // The last move word straddles every boundary a fixed buffer could cut at.
    for (const std::size_t length : {1023u, 1024u, 1025u, 4095u, 4096u, 4097u, 100000u, 3u << 20}) {
        SCOPED_TRACE("line of " + std::to_string(length) + " characters");
        const std::string head = "position startpos moves e2e4 e7e5", tail = " g1f3";
        const std::string line = head + std::string(length - head.size() - tail.size(), ' ') + tail;
        ASSERT_EQ(line.size(), length);
        ASSERT_TRUE(engine.send_line("position startpos"));
        EXPECT_EQ(answer_to(engine, line), std::vector<std::string>{});
        EXPECT_EQ(fingerprint(engine), expected);
    }
    for (const std::size_t length : {1023u, 1024u, 2u << 20}) {
        SCOPED_TRACE("isready padded to " + std::to_string(length) + " characters");
        const std::string line = "isready" + std::string(length - 7, ' ');
        EXPECT_EQ(answer_to(engine, line, 1), std::vector<std::string>{"readyok"});
    }
}

}  // namespace
}  // namespace engine_test
