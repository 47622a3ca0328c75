// POSIX input: read(2) on descriptor 0, and poll(2) with a zero timeout as the pending test. A
// regular file is always readable, so every poll reads its next line, as for any non-pipe input.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "uci/platform.h"

namespace quellark {

long platform_read(char* buffer, unsigned long capacity) {
    while (true) {
        const ssize_t got = ::read(0, buffer, capacity);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

bool platform_input_waiting() {
    pollfd request{0, POLLIN, 0};
    // An error or hang-up also counts: the read that follows reports it.
    return ::poll(&request, 1, 0) > 0;
}

}  // namespace quellark
