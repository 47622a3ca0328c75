// The platform-independent half of the line reader.
#include "uci/input.h"

#include "uci/platform.h"

namespace quellark {

namespace {

std::string pending;  // characters read from the system but not yet handed out
bool closed = false;

}  // namespace

bool read_line(std::string& line) {
    while (true) {
        const std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::size_t end = newline;
            if (end > 0 && pending[end - 1] == '\r') --end;
            line.assign(pending, 0, end);
            pending.erase(0, newline + 1);
            return true;
        }
        if (closed) {
            // A last line without a newline still counts as a line.
            if (pending.empty()) return false;
            line.swap(pending);
            pending.clear();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        char chunk[4096];
        const long got = platform_read(chunk, sizeof chunk);
        if (got <= 0)
            closed = true;
        else
            pending.append(chunk, static_cast<std::size_t>(got));
    }
}

bool input_waiting() { return !pending.empty() || closed || platform_input_waiting(); }

bool input_closed() { return closed && pending.empty(); }

}  // namespace quellark
