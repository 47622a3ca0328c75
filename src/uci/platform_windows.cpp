// Windows input: ReadFile on the standard input handle, and a pending test that asks the pipe or
// the console queue without waiting. Anything that is not a console is treated as a pipe; for a
// file PeekNamedPipe fails, so every poll reads its next line.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "uci/platform.h"

namespace quellark {

namespace {

HANDLE input_handle = nullptr;
bool input_initialised = false;
bool input_is_pipe = false;

HANDLE standard_input() {
    if (!input_handle) input_handle = GetStdHandle(STD_INPUT_HANDLE);
    return input_handle;
}

// At the first pending test, that is during the first search: window-size and mouse events
// would otherwise fill the console queue and look like typed input, and whatever was typed
// before the search is discarded.
void initialise_input() {
    input_initialised = true;
    const HANDLE handle = standard_input();
    DWORD mode = 0;
    input_is_pipe = !GetConsoleMode(handle, &mode);
    if (!input_is_pipe) {
        SetConsoleMode(handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(handle);
    }
}

}  // namespace

long platform_read(char* buffer, unsigned long capacity) {
    DWORD got = 0;
    if (ReadFile(standard_input(), buffer, static_cast<DWORD>(capacity), &got, nullptr)) return static_cast<long>(got);
    // The writer closing its end of the pipe is the end of input, not an error.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool platform_input_waiting() {
    if (!input_initialised) initialise_input();
    if (input_is_pipe) {
        // A failed peek (not a pipe, or the writer has gone) also sends the poll to read: the
        // read then returns the next line of a file or finds the end of input.
        DWORD available = 0;
        return !PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr) || available > 0;
    }
    // A typed line is at least a key press and its release; a single event is a leftover such
    // as the release of the last Enter.
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(input_handle, &events);
    return events > 1;
}

}  // namespace quellark
