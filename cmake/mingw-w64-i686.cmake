# 32-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUELLARK_MINGW_PACKAGE g++-mingw-w64-i686-posix)
set(QUELLARK_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
