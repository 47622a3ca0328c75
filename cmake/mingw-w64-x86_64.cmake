# 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUELLARK_MINGW_PACKAGE g++-mingw-w64-x86-64-posix)
set(QUELLARK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
