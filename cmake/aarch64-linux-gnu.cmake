# Cross-compiling for linux-aarch64 with Debian's packaged cross toolchain
# against the arm64 multiarch libraries (scripts/install-aarch64.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr/lib/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config reads the arm64 .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Tests run under user-mode emulation, on the arm64 multiarch C and C++
# libraries in /lib/aarch64-linux-gnu. Not with -L /usr/aarch64-linux-gnu:
# the cross toolchain's own copy of the dynamic loader there, mixed with the
# multiarch C library, leaves every new thread hanging.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
