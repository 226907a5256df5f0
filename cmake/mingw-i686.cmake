# The Windows saver as it ships: 32-bit, cross-compiled with Debian's
# mingw-w64 (`make windows`).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
