# 32-bit Windows, MinGW-w64 with posix threads.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CORALBEAM_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
