// The operating-system calls behind standard input and the clock, one source file per platform.
#pragma once

#include <cstdint>

namespace quellark {

// Reads up to `capacity` bytes from standard input, waiting for at least one; 0 at the end of
// input, negative on an error.
long platform_read(char* buffer, unsigned long capacity);

// Whether standard input holds bytes not yet read, without waiting and without consuming them.
// True also when the input has ended, so that the next read finds out.
bool platform_input_waiting();

}  // namespace quellark
