# Cross-building for another Debian architecture with Debian's cross
# compiler and that architecture's libraries on a multiarch system:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-debian.cmake -DDEBIAN_ARCH=s390x \
#         "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-s390x;-L;ROOT"
# where ROOT holds that architecture's own loader and libraries (see
# scripts/cross-test.sh): with the cross toolchain's loader (/usr/TRIPLET)
# beside the multiarch C library, two builds of the C library would meet in
# one program.
set(CMAKE_SYSTEM_NAME Linux)
# try_compile reads this file again, with these.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEBIAN_ARCH)
foreach(variable GNU_TYPE MULTIARCH GNU_CPU)
  execute_process(COMMAND dpkg-architecture -a${DEBIAN_ARCH} -qDEB_HOST_${variable}
                  OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_SYSTEM_PROCESSOR ${GNU_CPU})
set(CMAKE_C_COMPILER ${GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${GNU_TYPE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MULTIARCH})
# pkg-config reads the target's own .pc files, not this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
