# Cross-building native Windows programs (i686) with Debian's mingw-w64
# (the posix thread model, for std::thread). Programs link statically: one
# .exe, no DLLs to ship. Give this file to CMake by its absolute path.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QXTXT_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QXTXT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXTXT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QXTXT_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QXTXT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
