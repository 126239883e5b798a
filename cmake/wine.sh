#!/bin/sh
# wine.sh PROGRAM [ARG...]: runs a Windows program under Wine for CTest.
# What it writes goes through files, not the caller's pipes: Wine's own
# services, started by the first program of a session, outlive it and
# would hold those pipes open, and CTest would wait for them to close.
# WINEDEBUG=-all unless set.
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
WINEDEBUG=${WINEDEBUG:--all} wine "$@" >"$out" 2>"$err"
stato=$?
cat "$out"
cat "$err" >&2
exit "$stato"
