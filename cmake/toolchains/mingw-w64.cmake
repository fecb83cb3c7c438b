# Cross-building for Windows with Debian's MinGW-w64 compilers (the posix
# thread model, for std::thread and std::mutex). Included by the toolchain
# file of each target, which sets CORALBEAM_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)

set(CMAKE_C_COMPILER ${CORALBEAM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORALBEAM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORALBEAM_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CORALBEAM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: the compiler's runtime, the thread library and
# zlib linked in, so an .exe runs without MinGW's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs (and GoogleTest's discovery of their cases) run under wine,
# in a wine prefix of the build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
