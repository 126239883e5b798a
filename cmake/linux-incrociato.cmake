# Cross-compiles for Linux on another processor with Debian's cross
# compiler (g++-TRIPLET); what is built runs here under qemu-user (Debian's
# qemu-user). The preset sets three cache variables:
#   SPESA_TRIPLET     the GNU triplet: aarch64-linux-gnu, arm-linux-gnueabihf, s390x-linux-gnu
#   SPESA_PROCESSORE  the processor, as uname -m names it: aarch64, armv7l, s390x
#   SPESA_QEMU        the emulator's suffix: aarch64, arm, s390x
if(NOT SPESA_TRIPLET OR NOT SPESA_PROCESSORE OR NOT SPESA_QEMU)
    message(FATAL_ERROR "linux-incrociato.cmake needs SPESA_TRIPLET, SPESA_PROCESSORE and SPESA_QEMU")
endif()
# The checks that CMake compiles on the side read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPESA_TRIPLET SPESA_PROCESSORE SPESA_QEMU)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${SPESA_PROCESSORE})

set(CMAKE_C_COMPILER ${SPESA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SPESA_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SPESA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and gtest_discover_tests run the target's programs through this;
# -L finds the target's C and C++ libraries for the dynamically linked tests.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${SPESA_QEMU} -L /usr/${SPESA_TRIPLET})
