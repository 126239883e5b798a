# Builds with zig's clang and libc++ for another system: the preset sets
#   SPESA_ZIG_TARGET  zig's target: x86_64-macos, aarch64-macos, x86_64-linux-musl,
#                     x86_64-windows-gnu, aarch64-windows-gnu
#   SPESA_ZIG_SISTEMA CMake's name of that system: Darwin, Linux or Windows
# The toolchain comes from cmake/zig/installa.sh, which installs it on first
# use. A musl build for this machine's processor runs here as it is, so it
# is not a cross build and every test runs; a Windows build for x86-64 runs
# its tests under Wine; a macOS build, and a Windows one for ARM64, are
# only linked.
if(NOT SPESA_ZIG_TARGET OR NOT SPESA_ZIG_SISTEMA)
    message(FATAL_ERROR "zig.cmake needs SPESA_ZIG_TARGET and SPESA_ZIG_SISTEMA")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPESA_ZIG_TARGET SPESA_ZIG_SISTEMA)

if(NOT SPESA_ZIG_SISTEMA STREQUAL CMAKE_HOST_SYSTEM_NAME)
    set(CMAKE_SYSTEM_NAME ${SPESA_ZIG_SISTEMA})
    string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${SPESA_ZIG_TARGET})
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64 AND SPESA_ZIG_SISTEMA STREQUAL Windows)
        set(CMAKE_SYSTEM_PROCESSOR ARM64)  # as Windows names it
    elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
        set(CMAKE_SYSTEM_PROCESSOR arm64)  # as macOS names it
    endif()
    # A Windows build for this machine's processor runs its tests under
    # Wine, as the MinGW-w64 one does.
    if(SPESA_ZIG_SISTEMA STREQUAL Windows AND CMAKE_SYSTEM_PROCESSOR STREQUAL x86_64)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine.sh)
    endif()
endif()

execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installa.sh
    OUTPUT_VARIABLE spesa_zig OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# CMake takes one program as the compiler: a script per tool and target
# beside zig itself puts the subcommand and the target in front.
get_filename_component(spesa_zig_cartella ${spesa_zig} DIRECTORY)
foreach(strumento cc c++ ar ranlib)
    set(spesa_involucro ${spesa_zig_cartella}/spesa-${strumento}-${SPESA_ZIG_TARGET})
    if(strumento MATCHES "^(cc|c\\+\\+)$")
        set(spesa_argomenti "${strumento} -target ${SPESA_ZIG_TARGET}")
    else()
        set(spesa_argomenti ${strumento})
    endif()
    if(NOT EXISTS ${spesa_involucro})
        file(WRITE ${spesa_involucro}.tmp "#!/bin/sh\nexec '${spesa_zig}' ${spesa_argomenti} \"$@\"\n")
        file(CHMOD ${spesa_involucro}.tmp PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
        file(RENAME ${spesa_involucro}.tmp ${spesa_involucro})
    endif()
endforeach()
set(CMAKE_C_COMPILER ${spesa_zig_cartella}/spesa-cc-${SPESA_ZIG_TARGET})
set(CMAKE_CXX_COMPILER ${spesa_zig_cartella}/spesa-c++-${SPESA_ZIG_TARGET})
set(CMAKE_AR ${spesa_zig_cartella}/spesa-ar-${SPESA_ZIG_TARGET} CACHE FILEPATH "")
set(CMAKE_RANLIB ${spesa_zig_cartella}/spesa-ranlib-${SPESA_ZIG_TARGET} CACHE FILEPATH "")
