# Cross-compiling for Windows with Debian's MinGW-w64 toolchain; included by the per-architecture
# toolchain files, which set QUELLARK_MINGW_TRIPLE, QUELLARK_MINGW_PACKAGE, CMAKE_SYSTEM_PROCESSOR
# and QUELLARK_MINGW_CLANG first. The C++ runtime, headers and libraries are always MinGW-w64
# GCC's; with QUELLARK_MINGW_CLANG, clang compiles and lld links against them.
set(CMAKE_SYSTEM_NAME Windows)

function(quellark_mingw_missing what packages)
    # Without a build program found first, CMake would follow with a misleading complaint that
    # none can be found.
    if(CMAKE_GENERATOR MATCHES "Ninja")
        find_program(CMAKE_MAKE_PROGRAM NAMES ninja-build ninja)
    else()
        find_program(CMAKE_MAKE_PROGRAM NAMES gmake make)
    endif()
    message(FATAL_ERROR "${what} not found: install ${packages} from Debian "
                        "(as root: apt-get install ${packages})")
endfunction()

# The posix thread model's runtime gives std::chrono::steady_clock a monotonic source
# (QueryPerformanceCounter); the win32 model's falls back to the system time, which can jump.
find_program(QUELLARK_MINGW_GXX NAMES ${QUELLARK_MINGW_TRIPLE}-g++-posix)
if(NOT QUELLARK_MINGW_GXX)
    quellark_mingw_missing(${QUELLARK_MINGW_TRIPLE}-g++-posix ${QUELLARK_MINGW_PACKAGE})
endif()

if(QUELLARK_MINGW_CLANG)
    find_program(QUELLARK_CLANG NAMES clang++ clang++-14)
    find_program(QUELLARK_LLD NAMES ld.lld ld.lld-14)
    # LTO objects are LLVM bitcode, which only LLVM's archiver indexes.
    find_program(QUELLARK_LLVM_AR NAMES llvm-ar llvm-ar-14)
    find_program(QUELLARK_LLVM_RANLIB NAMES llvm-ranlib llvm-ranlib-14)
    if(NOT QUELLARK_CLANG OR NOT QUELLARK_LLD OR NOT QUELLARK_LLVM_AR OR NOT QUELLARK_LLVM_RANLIB)
        quellark_mingw_missing("clang++, ld.lld or llvm-ar" "clang lld llvm")
    endif()
    set(CMAKE_CXX_COMPILER ${QUELLARK_CLANG})
    set(CMAKE_CXX_COMPILER_TARGET ${QUELLARK_MINGW_TRIPLE})
    set(CMAKE_AR ${QUELLARK_LLVM_AR} CACHE FILEPATH "")
    set(CMAKE_RANLIB ${QUELLARK_LLVM_RANLIB} CACHE FILEPATH "")
    # clang does not find Debian's MinGW-w64 GCC on its own (the version directory is named
    # 12-posix), so it is given the C++ headers and the runtime libraries of GCC's posix model.
    execute_process(COMMAND ${QUELLARK_MINGW_GXX} -print-libgcc-file-name OUTPUT_VARIABLE libgcc
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(gcc_dir ${libgcc} DIRECTORY)
    set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${gcc_dir}/include/c++
        ${gcc_dir}/include/c++/${QUELLARK_MINGW_TRIPLE} ${gcc_dir}/include/c++/backward)
    # GCC's posix driver links the threads library itself; libstdc++'s clocks need it.
    set(CMAKE_CXX_STANDARD_LIBRARIES "-lpthread")
    # lld marks its programs for Windows Vista and later; GNU ld's mark, kept here, lets the
    # Windows versions before it start them too.
    set(quellark_mingw_link "-fuse-ld=lld -L${gcc_dir} \
-Wl,--major-os-version,4 -Wl,--minor-os-version,0 \
-Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0 ")
    # Compile options only: clang's driver would warn of them as unused on every link line.
    # - As in the WebAssembly build, clang's default inlining leaves calls on the hot path that
    #   cost 32-bit x86 more, with its few registers: 5% fewer instructions per node (-m32, 494
    #   to 468), 1.035 times as fast under Wine.
    # - 32-bit Windows promises only a 4-byte aligned stack, so clang would realign every frame
    #   that holds a 64-bit value, the search's among them, and give up a register to it. GCC
    #   assumes an aligned stack here; so does this, 8 bytes (1.035 times as fast under Wine). The
    #   engine's code is entered only from MinGW-w64's start-up code (main and the static
    #   initialisers), and the build uses no SSE, so a caller's smaller alignment could only slow
    #   those accesses, never break them.
    add_compile_options(-mllvm -inline-threshold=1000 -mstack-alignment=8)
else()
    set(CMAKE_CXX_COMPILER ${QUELLARK_MINGW_GXX})
    set(quellark_mingw_link "")
endif()
# A build directory keeps the compiler it was first configured with (earlier versions of this file
# left GCC's in the cache), and would then pass it the other compiler's options.
if(DEFINED CACHE{CMAKE_CXX_COMPILER}
   AND NOT "$CACHE{CMAKE_CXX_COMPILER}" STREQUAL CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "This build directory was configured with $CACHE{CMAKE_CXX_COMPILER}; "
                        "this build now compiles with ${CMAKE_CXX_COMPILER}. "
                        "Delete the directory and configure again.")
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
# the frames of clang 14 on 32 bits (from its code: search 3440 bytes, quiesce 3000) and GCC 12
# on 64 (-Wstack-usage: search 3536, quiesce 3072) that is about 0.45 MB on either, counting
# 16 KB for the system's read. The 1 MB that Windows programs usually get would leave only a 2.2x
# margin, so reserve 4 MB (about 9x); only address space is reserved, pages are committed as the
# stack grows.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${quellark_mingw_link}-static -static-libgcc -static-libstdc++ -Wl,--stack,4194304")

