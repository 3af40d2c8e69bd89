# Cross-compiling for aarch64 Linux with Debian's g++-aarch64-linux-gnu. CTest runs the programs
# through qemu-user (Debian's qemu-user), which finds the target's loader and libraries under
# /usr/aarch64-linux-gnu; GoogleTest is built for the target from Debian's own sources.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's libraries come from the cross toolchain's folder first: with the target's own libc6
# installed through multiarch (for the package's dependencies), the loader of one and the C
# library of the other would otherwise meet, and a forked program spins before it can exec.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
