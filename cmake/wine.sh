#!/bin/sh
# wine.sh PROGRAM [ARG...]: runs a Windows test program under Wine for CTest.
# What it writes goes through files, not the caller's pipes: Wine's own
# services, started by the first program of a session, outlive it and
# would hold those pipes open, and CTest would wait for them to close.
# WINEDEBUG=-all unless set.
#
# The programs run here are GoogleTest's, which print before anything
# else. Under a fresh Wine prefix a test program once ended failed within
# 0.01 s and without a byte written (CI, 2026-12-17): Wine had not started
# it. Such a run is said on standard error and made once more; a program
# that fails having written anything, or fails so twice, fails.
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
for volta in 1 2; do
    WINEDEBUG=${WINEDEBUG:--all} wine "$@" >"$out" 2>"$err"
    stato=$?
    if [ "$stato" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$volta" -eq 2 ]; then
        break
    fi
    echo "wine.sh: Wine ended $1 with status $stato before it wrote anything; running it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$stato"
