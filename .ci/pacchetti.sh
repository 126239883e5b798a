# Sourced by .ci/run: installa_mancanti installs, with apt-get, every Debian
# package that the run needs and this machine lacks. Each package is named
# with the command or file that shows it is there, so that a machine that
# has everything installs nothing.
installa_mancanti() {
    local mancanti=()
    serve() { [ -e "$1" ] || command -v "$1" >/dev/null 2>&1 || mancanti+=("$2"); }
    # compila PACKAGE PROGRAM FLAGS...: clang++ links the program with them.
    compila() {
        local pacchetto=$1 programma=$2
        shift 2
        echo "$programma" | clang++ "$@" -x c++ - -o /dev/null >/dev/null 2>&1 || mancanti+=("$pacchetto")
    }
    serve cmake cmake
    serve ninja ninja-build
    serve g++ g++
    serve clang++ clang
    serve /usr/include/gtest/gtest.h libgtest-dev
    serve /usr/include/benchmark/benchmark.h libbenchmark-dev
    serve npm npm
    serve clang-tidy clang-tidy
    serve cppcheck cppcheck
    serve valgrind valgrind
    serve man man-db
    serve groff groff-base
    serve dpkg-deb dpkg
    serve perl perl
    serve x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
    serve wine wine
    serve /usr/lib/wine/wine64 wine64
    serve /usr/bin/time time
    serve python3 python3
    serve /usr/lib/python3/dist-packages/pyte python3-pyte
    serve aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
    serve arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
    serve s390x-linux-gnu-g++ g++-s390x-linux-gnu
    serve qemu-aarch64 qemu-user
    serve file file
    serve lintian lintian
    serve blhc blhc
    serve localedef locales
    serve gzip gzip
    serve strace strace
    serve tmux tmux
    serve zsh zsh
    serve fish fish
    serve rpmbuild rpm
    serve dh debhelper
    serve find-debuginfo debugedit
    serve eu-strip elfutils
    serve rpmlint rpmlint
    serve mmdebstrap mmdebstrap
    serve cpio cpio
    serve llvm-readobj-14 llvm-14
    serve clang-format clang-format
    if command -v clang++ >/dev/null 2>&1; then
        compila libclang-rt-14-dev 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
            -fsanitize=fuzzer
        compila libc++-dev '#include <vector>
int main() { return std::vector<int>(1)[0]; }' -stdlib=libc++
        compila libc++abi-dev 'int main() { try { throw 1; } catch (int) {} }' -stdlib=libc++ -static
    else
        mancanti+=(libclang-rt-14-dev libc++-dev libc++abi-dev)
    fi
    if [ "${#mancanti[@]}" -gt 0 ]; then
        passo "installing ${mancanti[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update
        apt-get install -y --no-install-recommends "${mancanti[@]}"
    fi
}

