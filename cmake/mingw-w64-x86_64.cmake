# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64); what is built runs here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(spesa_mingw x86_64-w64-mingw32)
# The compilers of the posix thread model: the win32 one's C++ library has
# no std::mutex, which GoogleTest needs. The program uses no thread.
set(CMAKE_C_COMPILER ${spesa_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${spesa_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${spesa_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${spesa_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# CTest runs the tests' programs through Wine (Debian's wine), quietly.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
