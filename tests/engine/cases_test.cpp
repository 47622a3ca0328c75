// The shared behaviour cases (behaviour.cases, also run against the browser worker) through pipes.
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine_helpers.h"

namespace engine_test {
namespace {

struct Step {
    std::string op;    // the step's first word: ">", ">>", "<", "search", ...
    std::string text;  // the rest of the line, {spaces N} and escapes expanded where they apply
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

// Placeholders are replaced first, then escapes if asked for: "a{spaces 3}b" becomes a and b with
// three spaces between them. A missing closing brace or a count that is not a number throws
// instead of sending a wrong line.
std::string expand(std::string text, bool escapes) {
    const std::string marker = "{spaces ";
    // Each pass removes one marker and inserts nothing but spaces, so the loop must come to an
    // end.
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;) {
        const std::size_t end = text.find('}', at);
        if (end == std::string::npos) throw std::runtime_error("unclosed {spaces N} in " + text);
        const std::size_t count = std::stoul(text.substr(at + marker.size(), end - at - marker.size()));
        text.replace(at, end + 1 - at, std::string(count, ' '));
    }
    if (!escapes) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Besides n and r, the escaped character stands for itself, so a doubled backslash gives a
        // single one.
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<Case> load_cases() {
    std::ifstream file(QUELLARK_BEHAVIOUR_CASES);
    if (!file) throw std::runtime_error("cannot read " QUELLARK_BEHAVIOUR_CASES);
    std::vector<Case> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first space separates the two parts. Further spaces belong to the text, so a
        // step can send or expect a line with leading blanks.
        const std::size_t space = line.find(' ');
        Step step{line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)};
        if (step.op == "case") {
            cases.push_back({step.text, {}});
            continue;
        }
        if (cases.empty()) throw std::runtime_error("a step before the first case: " + line);
        // Text of other steps is kept literally, so an expected output line may contain braces and
        // backslashes.
        if (step.op == ">" || step.op == ">>") step.text = expand(step.text, step.op == ">>");
        cases.back().steps.push_back(step);
    }
    return cases;
}

// Loaded on first use and then shared, so an index from the Range below means the same case in the
// test body and in case_name.
const std::vector<Case>& all_cases() {
    static const std::vector<Case> cases = load_cases();
    return cases;
}

milliseconds number_or(const std::string& text, long fallback) {
    return milliseconds(text.empty() ? fallback : std::stol(text));
}

class BehaviourCase : public ::testing::TestWithParam<std::size_t> {};

// Each case gets an engine of its own and plays its steps in order. Queued lines, the last
// bestmove and the fingerprints carry over from step to step but not to another case.
TEST_P(BehaviourCase, Runs) {
    const Case& c = all_cases()[GetParam()];
    ReadyEngine engine;
    std::vector<std::string> pending;  // lines a "running" step read on behalf of the next search
    std::optional<std::string> last_bestmove;
    std::map<std::string, std::string> fingerprints;
    // Hands out queued lines before reading new ones, so output keeps its order after a "running"
    // step.
    auto next_line = [&](milliseconds timeout) -> std::optional<std::string> {
        if (!pending.empty()) {
            std::string line = pending.front();
            pending.erase(pending.begin());
            return line;
        }
        return engine.read_line(timeout);
    };
    for (const Step& step : c.steps) {
        SCOPED_TRACE(step.op + " " + step.text.substr(0, 80));
        if (step.op == ">") {
            ASSERT_TRUE(engine.send_line(step.text));
        } else if (step.op == ">>") {
            ASSERT_TRUE(engine.send(step.text));
        } else if (step.op == "<") {
            EXPECT_EQ(next_line(milliseconds(10000)).value_or("<nothing>"), step.text);
        } else if (step.op == "search") {
            SearchOutput search;
            search.lines = std::move(pending);
            // A moved-from vector is valid but its content is unspecified, so it has to be emptied
            // explicitly.
            pending.clear();
            const SearchOutput rest = read_search(engine, number_or(step.text, 20000));
            // The queued lines were read earlier and therefore come before the rest, which lets
            // expect_well_formed see the whole search.
            search.lines.insert(search.lines.end(), rest.lines.begin(), rest.lines.end());
            search.bestmove_line = rest.bestmove_line;
            expect_well_formed(search);
            last_bestmove = search.bestmove_line;
        } else if (step.op == "bestmove") {
            // Requires an earlier "search" step in the same case, since only that sets the value.
            ASSERT_TRUE(last_bestmove);
            EXPECT_EQ(*last_bestmove, step.text);
        } else if (step.op == "running") {
            const auto until = Clock::now() + number_or(step.text, 0);
            while (true) {
                // The remaining time is worked out again on each pass, so a steady flow of output
                // cannot extend the step past its deadline.
                const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
                if (left.count() <= 0) break;
                std::optional<std::string> line = engine.read_line(left);
                if (!line) continue;
                ASSERT_FALSE(line->starts_with("bestmove")) << "the search ended early: " << *line;
                pending.push_back(*line);
            }
        } else if (step.op == "wait") {
            std::this_thread::sleep_for(number_or(step.text, 0));
        } else if (step.op == "fingerprint") {
            const std::string print = fingerprint(engine);
            const auto [known, added] = fingerprints.emplace(step.text, print);
            // The first fingerprint under a label is stored; a later one with that label must
            // equal it. Different labels are never compared.
            if (!added) {
                EXPECT_EQ(print, known->second);
            }
        } else if (step.op == "close") {
            engine.close_input();
        } else if (step.op == "exit") {
            EXPECT_EQ(engine.wait_exit(milliseconds(10000)), std::stoi(step.text));
        } else {
            // An unknown or misspelt step fails the case instead of being skipped.
            FAIL() << "unknown step '" << step.op << "'";
        }
        // A fatal assertion inside a helper returns only from that helper, so the case has to stop
        // here before later steps run on a broken state.
        if (HasFatalFailure()) return;
    }
}

std::string case_name(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    // "go depth 1" becomes "go_depth_1". GoogleTest needs unique names, so two cases must differ
    // in more than punctuation. The cast matters because isalnum is undefined for negative char
    // values.
    for (const char c : all_cases()[info.param].name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shared, BehaviourCase, ::testing::Range<std::size_t>(0, all_cases().size()), case_name);

}  // namespace
}  // namespace engine_test
