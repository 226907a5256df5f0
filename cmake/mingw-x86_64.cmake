# The same sources for 64-bit Windows. The tests run this build under
# 64-bit Wine where the machine's kernel cannot run 32-bit programs, which
# 32-bit Wine needs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
