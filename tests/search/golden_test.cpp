// Every line that think prints for a few positions, recorded from the engine: the node counts,
// scores and lines of every iteration are its signature, so any change to the search or to move
// ordering shows up here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fake_hooks.h"
#include "search/search.h"

namespace quellark {
namespace {

struct Golden {
    std::string fen;
    int depth = 0;
    std::vector<std::string> lines;
};

// Blocks of "position FEN", "depth N", the printed lines (without their newline) and "end".
std::vector<Golden> load(const char* path) {
    std::ifstream in(path);
    std::vector<Golden> cases;
    Golden current;
    bool open = false;
    for (std::string line; std::getline(in, line);) {
        if (!open && (line.empty() || line[0] == '#')) continue;
        if (!open && line.rfind("position ", 0) == 0) {
            current = Golden{line.substr(9), 0, {}};
            open = true;
        } else if (open && line.rfind("depth ", 0) == 0 && current.depth == 0) {
            current.depth = std::stoi(line.substr(6));
        } else if (open && line == "end") {
            cases.push_back(current);
            open = false;
        } else if (open) {
            current.lines.push_back(line + "\n");
        } else {
            ADD_FAILURE() << "unexpected line in " << path << ": " << line;
        }
    }
    EXPECT_FALSE(open) << "last block of " << path << " has no end";
    return cases;
}

TEST(Golden, IterationLinesMatchTheRecording) {
    const std::vector<Golden> cases = load(QUELLARK_GOLDEN_LINES);
    ASSERT_GE(cases.size(), 4u);
    for (const Golden& c : cases) {
        fake::install();
        Position pos = fake::position(c.fen.c_str());
        think(pos, c.depth);
        EXPECT_EQ(fake::lines, c.lines) << c.fen << " to depth " << c.depth;
    }
}

}  // namespace
}  // namespace quellark
