# 32-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUELLARK_MINGW_PACKAGE g++-mingw-w64-i686-posix)
set(QUELLARK_MINGW_TRIPLE i686-w64-mingw32)
# clang's code for 32-bit x86 takes fewer instructions per node than GCC's (468 against 547, -m32
# at a fixed address) and runs about 1.08 times as fast under Wine; the 64-bit build gains
# nothing measurable from it and stays with GCC.
set(QUELLARK_MINGW_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
