# What both Windows toolchain files share: Debian's mingw-w64 compilers of
# the posix thread model (for std::thread), named by QXTXT_MINGW_TRIPLE, and
# static programs (one .exe, no DLLs to ship). Included by
# windows-x86_64.cmake and windows-i686.cmake after they name the processor.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${QXTXT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXTXT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QXTXT_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QXTXT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests run under Wine, with the loader of the program's architecture (see
# scripts/wine-run); whether this machine runs the i686 ones is asked only
# when they are run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
