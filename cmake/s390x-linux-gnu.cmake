# Cross-compiling for s390x Linux with Debian's g++-s390x-linux-gnu. CTest runs the programs
# through qemu-user (Debian's qemu-user), which finds the target's loader and libraries under
# /usr/s390x-linux-gnu; GoogleTest is built for the target from Debian's own sources.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's libraries come from the cross toolchain's folder first: with the target's own libc6
# installed through multiarch (for the package's dependencies), the loader of one and the C
# library of the other would otherwise meet, and a forked program spins before it can exec.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x -L /usr/s390x-linux-gnu -E LD_LIBRARY_PATH=/usr/s390x-linux-gnu/lib)
