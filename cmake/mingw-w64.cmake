# Cross-compiling for Windows with Debian's MinGW-w64 GCC; included by the per-architecture
# toolchain files, which set QUELLARK_MINGW_TRIPLE, QUELLARK_MINGW_PACKAGE and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model's runtime gives std::chrono::steady_clock a monotonic source
# (QueryPerformanceCounter); the win32 model's falls back to the system time, which can jump.
find_program(CMAKE_CXX_COMPILER NAMES ${QUELLARK_MINGW_TRIPLE}-g++-posix)
if(NOT CMAKE_CXX_COMPILER)
    # Without a build program found first, CMake would follow with a misleading complaint
    # that none can be found.
    if(CMAKE_GENERATOR MATCHES "Ninja")
        find_program(CMAKE_MAKE_PROGRAM NAMES ninja-build ninja)
    else()
        find_program(CMAKE_MAKE_PROGRAM NAMES gmake make)
    endif()
    message(FATAL_ERROR "${QUELLARK_MINGW_TRIPLE}-g++-posix not found: install the Debian package "
                        "${QUELLARK_MINGW_PACKAGE} (as root: apt-get install ${QUELLARK_MINGW_PACKAGE})")
endif()
find_program(CMAKE_RC_COMPILER NAMES ${QUELLARK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLARK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs to ship: the programs run on a bare Windows as they are.
#
# Main-thread stack: the deepest call chain is the command loop and think (under 13 KB), 64
# search frames (iterative deepening stops at depth 64), then the quiescence chain, at most 47
# frames because each of its moves captures (at most 30 pieces can go) or promotes (at most 16
# pawns), and at the deepest node a poll into the line reader (64 KB buffer) and ReadFile. With
# GCC 12's frames (-Wstack-usage: search 3488 / 3536 bytes, quiesce 3056 / 3072 on 32 / 64 bits)
# that is about 0.45 MB on either, counting 16 KB for the system's read. The 1 MB that Windows
# programs usually get would leave only a 2.2x margin, so reserve 4 MB (about 9x); only address
# space is reserved, pages are committed as the stack grows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,4194304")

