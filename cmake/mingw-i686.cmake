# Cross-compiling the Windows saver with Debian's mingw-w64 for 32-bit
# Windows: `cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake`. The posix
# thread model is the one whose libstdc++ has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file each, nothing to install beside it: the C and C++ runtimes and
# winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The Win32 backends of every platform subsystem.
set(SLIDESAVER_PLATFORM win32 CACHE STRING "" FORCE)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
