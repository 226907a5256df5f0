# What both Windows toolchain files share; they set MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model is the one whose libstdc++ has std::thread and
# std::mutex.
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file each, nothing to install beside it: the C and C++ runtimes and
# winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The Win32 backends of every platform subsystem.
set(SLIDESAVER_PLATFORM win32 CACHE STRING "" FORCE)

# Test programs run under Wine; scripts/windows-tests.sh names the loader
# that runs here.
set(SLIDESAVER_WINE wine CACHE STRING "The Wine loader ctest runs the test programs with")
set(CMAKE_CROSSCOMPILING_EMULATOR ${SLIDESAVER_WINE})
