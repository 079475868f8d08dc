# Cross-building for 32-bit x86 with Debian's cross compiler and the i386
# libraries of a multiarch system: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake
# The project itself makes the compiler use SSE2 arithmetic, not x87.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config reads the target's own .pc files, not this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
