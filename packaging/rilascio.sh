#!/usr/bin/env bash
# packaging/rilascio.sh [OUT_DIR]: cuts a release. Builds the release and
# runs every test, then writes to OUT_DIR (default dist/) the Debian
# package, the Linux .tar.gz, the Windows .zip and their SHA256SUMS.
#
# SOURCE_DATE_EPOCH is taken from the last commit unless it is set, so the
# same commit gives the same bytes wherever it is built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
uscita=${1:-dist}

cmake --workflow --preset release
cpack --preset deb
cpack --preset tgz
cmake --preset windows
cmake --build --preset windows
cpack --preset zip

mkdir -p "$uscita"
rm -f "$uscita"/spesa[-_]* "$uscita"/SHA256SUMS
cp build/release/spesa_*.deb build/release/spesa-*.tar.gz build/windows/spesa-*.zip "$uscita"/
(cd "$uscita" && sha256sum spesa[-_]* >SHA256SUMS)
cat "$uscita"/SHA256SUMS
