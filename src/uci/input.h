// Standard input, read whole lines at a time through one buffered reader. The reader's buffer
// counts as waiting input, so nothing read ahead can hide a "stop" from the poll.
#pragma once

#include <string>

namespace quellark {

// Blocks until a whole line (without its newline and a carriage return before it) is read.
// False at the end of input or on a read error; from then on input counts as closed.
bool read_line(std::string& line);

// True when read_line would find characters without the operating system having to wait for
// them to arrive (the end of input counts too). Never blocks.
bool input_waiting();

bool input_closed();

}  // namespace quellark
