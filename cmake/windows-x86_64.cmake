# Cross-building native Windows programs (x86_64) with Debian's mingw-w64.
# Give this file to CMake by its absolute path.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QXTXT_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
