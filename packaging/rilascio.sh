#!/usr/bin/env bash
# packaging/rilascio.sh [OUT_DIR]: cuts a release of the commit checked out.
# packaging/rilascio.sh --sorgenti [OUT_DIR]: only the source archive and
# its SHA256SUMS, with git and gzip alone, for a distribution's build.
# Builds the release and runs its tests, those of the x86-64 build (unless
# SPESA_GIA_PROVATO=1), then writes to OUT_DIR (default
# dist/) the Debian packages and Linux archives for x86-64, arm64 and armhf,
# the RPMs for x86-64 and aarch64, the Windows .zip, the source archive
# spesa-VERSION.tar.gz (what git tracks, without .git), and their SHA256SUMS.
# The Windows build for ARM64 is not among them: nothing here runs it.
#
# SOURCE_DATE_EPOCH is taken from the last commit unless it is set, so the
# same commit gives the same bytes wherever it is built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# A release is of a commit: a change not committed would be in the artifacts
# and in no history.
if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
    echo "rilascio.sh: the tree has changes that are not committed:" >&2
    git status --short >&2
    exit 1
fi
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
solo_sorgenti=0
if [ "${1:-}" = --sorgenti ]; then
    solo_sorgenti=1
    shift
fi
uscita=${1:-dist}
versione=$(sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)

# The source, as distributions rebuild it with their own flags: the files
# of the commit, dated by it (git archive), compressed without a name or a
# time of its own (gzip -n).
sorgenti() {
    git archive --format=tar --prefix="spesa-$versione/" HEAD | gzip -n -9 >"$uscita/spesa-$versione.tar.gz"
}

mkdir -p "$uscita"
rm -f "$uscita"/spesa[-_]* "$uscita"/SHA256SUMS
if [ "$solo_sorgenti" = 1 ]; then
    sorgenti
    (cd "$uscita" && sha256sum "spesa-$versione.tar.gz" >SHA256SUMS)
    cat "$uscita"/SHA256SUMS
    exit 0
fi

# SPESA_GIA_PROVATO=1 (as CI sets it, having run the tests in stages of
# their own) builds without running the tests again.
if [ "${SPESA_GIA_PROVATO:-0}" = 1 ]; then
    cmake --preset release
    cmake --build --preset release
else
    cmake --workflow --preset release
fi
cpack --preset deb
cpack --preset rpm
cpack --preset tgz
# The Windows tests run under Wine in the windows workflow.
cmake --preset windows -DSPESA_TESTS=OFF
cmake --build --preset windows
cpack --preset zip
# The ARM builds: their tests run under qemu in the arm64 and armhf
# workflows; here only what is shipped is built.
for arm in arm64 armhf; do
    cmake --preset "$arm" -DSPESA_TESTS=OFF
    cmake --build --preset "$arm"
    cpack --preset "deb-$arm"
    cpack --preset "tgz-$arm"
done
cpack --preset rpm-arm64

for cartella in release windows arm64 armhf; do
    cp build/"$cartella"/spesa[-_]*.{deb,rpm,tar.gz,zip} "$uscita"/ 2>/dev/null || true
done
sorgenti
(cd "$uscita" && sha256sum spesa[-_]* >SHA256SUMS)
cat "$uscita"/SHA256SUMS
test "$(wc -l <"$uscita"/SHA256SUMS)" = 10 || { echo "rilascio.sh: expected 10 artifacts" >&2; exit 1; }
