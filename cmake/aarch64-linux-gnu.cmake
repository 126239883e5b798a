# Cross-compiles for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu;
# what is built runs here under qemu-user (Debian's qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(spesa_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${spesa_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${spesa_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${spesa_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and gtest_discover_tests run the target's programs through this;
# -L finds the target's C and C++ libraries for the dynamically linked tests.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${spesa_triplet})
