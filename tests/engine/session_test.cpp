// One short session the way an interface plays a move. It is also the session that runs under
// valgrind (engine_valgrind), hence the long deadlines.
#include <string>
#include <vector>

#include "engine_helpers.h"

namespace engine_test {
namespace {

TEST(EngineSession, ScriptedSession) {
    const milliseconds slow(60000);
    EngineProcess engine;
    ASSERT_TRUE(engine.send_line("uci"));
    for (const std::string& expected : HANDSHAKE) ASSERT_EQ(engine.read_line(slow), expected);
    ASSERT_TRUE(engine.send_line("isready"));
    ASSERT_EQ(engine.read_line(slow), "readyok");

    ASSERT_TRUE(engine.send_line("ucinewgame"));
    ASSERT_TRUE(engine.send_line("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1"));
    ASSERT_TRUE(engine.send_line("go wtime 1000 btime 1000 winc 10 binc 10"));
    expect_well_formed(read_search(engine, slow));

    ASSERT_TRUE(engine.send("go infinite\nstop\n"));
    expect_well_formed(read_search(engine, slow));

    for (const char* rejected : {"position fen 8/8/8/8/8/8/8/8 w - -", "position startpos moves e2e4 e7e5 e1g1"}) {
        ASSERT_TRUE(engine.send_line(rejected));
        const std::optional<std::string> line = engine.read_line(slow);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->starts_with("info string ")) << *line;
    }
    ASSERT_TRUE(engine.send_line("isready"));
    ASSERT_EQ(engine.read_line(slow), "readyok");
    ASSERT_TRUE(engine.send_line("quit"));
    EXPECT_EQ(engine.wait_exit(slow), 0);  // a wrapper's own error status shows up here
}

}  // namespace
}  // namespace engine_test
