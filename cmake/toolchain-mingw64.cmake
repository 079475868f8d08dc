# Cross-building the Windows programs (64-bit) with Debian's mingw-w64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The posix-threads compilers, because GoogleTest needs std::thread and
# std::mutex; everything linked statically, so that each .exe imports only
# Windows' own DLLs. Tests run under wine, with the address space laid out
# without randomisation (setarch -R): Debian's wine64 has no preloader to
# keep 0x7ff00000-0x7fff0000 free, and its loader sits at 0x7d000000, so a
# randomised heap start (up to 1 GB above it) now and then covers
# 0x7ffe0000, where wine must put Windows' shared user data; that run of
# wine then ends with exit code 1 before the program starts, silently
# under WINEDEBUG=-all (about 1 start in 7000).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R wine)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
