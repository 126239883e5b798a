# The protections that distributions give every program they build
# (Debian's dpkg-buildflags with hardening=+all, Fedora's redhat-rpm-config),
# for every build of this project, tests included, in this one place and per
# toolchain. They are added to whatever CXXFLAGS and LDFLAGS hold, never in
# place of it: a distribution's own choice of a flag stands.
# doc/piattaforme.md says what each build has, and what its toolchain cannot give.
include(CheckCXXSourceCompiles)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(spesa_protezioni)

# spesa_gia_detto(FLAGS PATTERN OUT): whether the distribution's FLAGS
# (CXXFLAGS, LDFLAGS) already name the protection PATTERN stands for, on or
# off (-fno-...): either way the choice is theirs.
function(spesa_gia_detto flag schema uscita)
    if(" ${flag} " MATCHES "[ ,]${schema}[ ,=]")
        set(${uscita} TRUE PARENT_SCOPE)
    else()
        set(${uscita} FALSE PARENT_SCOPE)
    endif()
endfunction()

# spesa_protezione(ACCETTA|COLLEGA FLAG PATTERN): FLAG is added where the
# compiler (ACCETTA) or the linker (COLLEGA) takes it, and not where the
# distribution's CXXFLAGS or LDFLAGS already name it (PATTERN, a regular
# expression).
function(spesa_protezione modo flag schema)
    if(modo STREQUAL "ACCETTA")
        set(gia "${CMAKE_CXX_FLAGS}")
    else()
        set(gia "${CMAKE_EXE_LINKER_FLAGS}")
    endif()
    spesa_gia_detto("${gia}" "${schema}" detto)
    if(detto)
        return()
    endif()
    string(MAKE_C_IDENTIFIER "SPESA_${modo}${flag}" variabile)
    if(modo STREQUAL "ACCETTA")
        check_cxx_compiler_flag("${flag}" ${variabile})
    else()
        check_linker_flag(CXX "${flag}" ${variabile})
    endif()
    if(${variabile})
        if(modo STREQUAL "ACCETTA")
            add_compile_options(${flag})
        else()
            add_link_options(${flag})
        endif()
        list(APPEND spesa_protezioni ${flag})
        set(spesa_protezioni ${spesa_protezioni} PARENT_SCOPE)
    endif()
endfunction()
macro(spesa_se_accetta flag schema)
    spesa_protezione(ACCETTA ${flag} ${schema})
endmacro()
macro(spesa_se_collega flag schema)
    spesa_protezione(COLLEGA ${flag} ${schema})
endmacro()

if(MSVC)
    return()
endif()

# Canaries in every function with a local array or an address taken. MinGW
# links libssp for them, statically as the rest.
spesa_se_accetta(-fstack-protector-strong "-f(no-)?stack-protector(-strong|-all)?")
if(WIN32)
    add_link_options(-fstack-protector-strong)
endif()

# The C library's checked copies of memcpy, read and the like, where it has
# them (glibc; not musl, not macOS's through zig, not MinGW's without
# libssp's headers). They need the optimizer: a Debug build goes without.
check_cxx_source_compiles("#include <cstring>\n#ifndef __GLIBC__\n#error no glibc\n#endif\nint main() {}"
    SPESA_GLIBC)
if(SPESA_GLIBC AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=3>)
    list(APPEND spesa_protezioni -D_FORTIFY_SOURCE=3)
endif()

# The C++ library's own checks of indices and preconditions: libstdc++'s
# assertions; libc++'s hardening mode from LLVM 18 on, its assertions before.
check_cxx_source_compiles("#include <version>\n#ifndef __GLIBCXX__\n#error no libstdc++\n#endif\nint main() {}"
    SPESA_LIBSTDCXX)
check_cxx_source_compiles("#include <version>\n#if !defined(_LIBCPP_VERSION) || _LIBCPP_VERSION < 180000\n#error old\n#endif
int main() {}" SPESA_LIBCXX_18)
# Before LLVM 18 the assertions need the library's own support, which not
# every libc++ build has (zig's for macOS hides std::span with them): they
# are asked for only where a program with them builds and links.
set(CMAKE_REQUIRED_DEFINITIONS -D_LIBCPP_ENABLE_ASSERTIONS=1)
check_cxx_source_compiles("#include <span>\n#include <vector>\n#ifndef _LIBCPP_VERSION\n#error no libc++\n#endif
int main() { std::vector<int> v(1); return std::span<int>(v)[0]; }" SPESA_LIBCXX)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(SPESA_LIBSTDCXX AND NOT CMAKE_CXX_FLAGS MATCHES "_GLIBCXX_ASSERTIONS")
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    list(APPEND spesa_protezioni -D_GLIBCXX_ASSERTIONS)
elseif(SPESA_LIBCXX_18)
    add_compile_definitions(_LIBCPP_HARDENING_MODE=_LIBCPP_HARDENING_MODE_FAST)
    list(APPEND spesa_protezioni -D_LIBCPP_HARDENING_MODE=_LIBCPP_HARDENING_MODE_FAST)
elseif(SPESA_LIBCXX)
    add_compile_definitions(_LIBCPP_ENABLE_ASSERTIONS=1)
    list(APPEND spesa_protezioni -D_LIBCPP_ENABLE_ASSERTIONS=1)
endif()

if(NOT WIN32 AND NOT APPLE)
    # Each page of a large stack frame probed, so that the stack cannot be
    # jumped past its guard page; control-flow marks (endbr64, PAC and BTI).
    spesa_se_accetta(-fstack-clash-protection "-f(no-)?stack-clash-protection")
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
        spesa_se_accetta(-fcf-protection "-fcf-protection")
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        spesa_se_accetta(-mbranch-protection=standard "-mbranch-protection")
    endif()
    # The relocations done at start and their table made read-only.
    spesa_se_collega(-Wl,-z,relro "(-z,)?(no)?relro")
    spesa_se_collega(-Wl,-z,now "(-z,)?(now|lazy)")
    # Position-independent code, for address randomisation: a static
    # program has it as static-pie (src/CMakeLists.txt), where the C
    # library ships its start-up for it.
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("int main() {}" SPESA_STATIC_PIE)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    # A compiler that makes position-independent programs by default
    # (Debian's and Ubuntu's gcc) is left to it: the flags again would
    # only say it twice, and Debian's build-log checker, blhc, then wants
    # -fPIE beside every -pie.
    check_cxx_source_compiles("#ifndef __PIE__\n#error not by default\n#endif\nint main() {}" SPESA_PIE_DI_SERIE)
    if(SPESA_PIE_DI_SERIE)
        list(APPEND spesa_protezioni "PIE (the compiler's default)")
    elseif(NOT SPESA_STATIC OR SPESA_STATIC_PIE)
        spesa_gia_detto("${CMAKE_CXX_FLAGS}" "-f(no-)?(PIE|pie|PIC|pic)" detto)
        if(NOT detto)
            add_compile_options(-fPIE)
        endif()
        # On programs only: a shared library (the tests' preload) is no
        # PIE. A static program links with -static-pie instead.
        spesa_gia_detto("${CMAKE_EXE_LINKER_FLAGS}" "-(no-)?pie" detto)
        if(NOT SPESA_STATIC AND NOT detto)
            add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
        endif()
        list(APPEND spesa_protezioni PIE)
    endif()
    spesa_se_collega(-Wl,-z,pack-relative-relocs "(-z,)?(no)?pack-relative-relocs")
elseif(WIN32)
    # Asked for, not left to the linker's default: address randomisation
    # with 64-bit entropy, and no execution of data.
    foreach(flag -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
        spesa_se_collega(${flag} "${flag}")
    endforeach()
endif()
# macOS: Apple's toolchain makes every program position-independent and
# puts the stack protector in by default; CI reads both on the links.

message(STATUS "spesa: protections ${spesa_protezioni}")
