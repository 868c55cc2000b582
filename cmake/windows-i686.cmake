# Cross-building native Windows programs (i686) with Debian's mingw-w64.
# Give this file to CMake by its absolute path.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QXTXT_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
