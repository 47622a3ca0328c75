// The platform-independent half of the line reader.
#include "uci/input.h"

#include "uci/platform.h"

namespace quellark {

namespace {

// Characters read from the system but not yet handed out are pending[head, size). Lines are cut
// by moving `head`, so a chunk holding many short lines costs one pass, not one copy per line.
std::string pending;
std::size_t head = 0;
std::size_t scanned = 0;  // pending[head, scanned) is known to hold no newline
bool closed = false;

void take(std::string& line, std::size_t end, std::size_t next) {
    if (end > head && pending[end - 1] == '\r') --end;
    line.assign(pending, head, end - head);
    head = scanned = next;
}

}  // namespace

bool read_line(std::string& line) {
    while (true) {
        const std::size_t newline = pending.find('\n', scanned);
        if (newline != std::string::npos) {
            take(line, newline, newline + 1);
            return true;
        }
        scanned = pending.size();
        if (closed) {
            // A last line without a newline still counts as a line.
            if (head == pending.size()) return false;
            take(line, pending.size(), pending.size());
            return true;
        }
        pending.erase(0, head);
        scanned -= head;
        head = 0;
        char chunk[65536];
        const long got = platform_read(chunk, sizeof chunk);
        if (got <= 0)
            closed = true;
        else
            pending.append(chunk, static_cast<std::size_t>(got));
    }
}

bool input_waiting() { return head < pending.size() || closed || platform_input_waiting(); }

bool input_closed() { return closed && head == pending.size(); }

}  // namespace quellark
