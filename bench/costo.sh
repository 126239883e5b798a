#!/usr/bin/env bash
# costo.sh SPESA FLOOR FLOOR_PIE: the cost of spesa in instructions,
# counted by callgrind (user space, whole process), which gives the same
# count for the same binary and input however busy the machine is. Fails,
# naming the input and the figure, when a cost passes its limit below.
#
#   typical dialogue   instructions, as a multiple of the read floor's
#                      built as the program is (FLOOR_PIE:
#                      bench/pavimento_pie, static-pie with the same
#                      protections, reading the same input), and, for
#                      comparison with the figures before it, of the plain
#                      static floor's (FLOOR: bench/pavimento)
#   white space, digits, a long name
#                      instructions per input byte, on the inputs of
#                      processo.sh scaled down to 4 MiB
#
# Both programs run in an empty environment: glibc's start-up compares every
# environment variable with its tunables, so the floor's count, and with it
# the ratio, moves with the environment (doc/misure.md has a dated
# measurement in both).
set -euo pipefail
spesa=$1
pavimento=$2
pavimento_pie=$3
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

# The limits (the figures, dated, with their commands, are in doc/misure.md):
# each large input may cost 25% more than it did when its limit was set. The
# typical dialogue is held to 1.2 times the floor built as the program is,
# which pays the same self-relocation at every start (it stood at 1.192 on
# 2026-12-19, once the parts of the C++ runtime that the program never uses
# had left the link and the usual numbers took short ways in and out), and
# just above where it stands against the plain static floor (2.071 that
# day). Both counts move by some 70 instructions with the folders that the
# programs run from, so the limits keep that much room.
limite_tipico=2.09
limite_tipico_pie=1.20
declare -A limite_per_byte=([spazi]=0.87 [cifre]=0.40 [nome]=1.58)

# shellcheck source=bench/ingressi.sh
source "$(dirname "${BASH_SOURCE[0]}")/ingressi.sh"
genera_ingressi "$lavoro" 4 4 4

# istruzioni PROGRAM INPUT: its instructions on that input.
istruzioni() {
    env -i valgrind --tool=callgrind --callgrind-out-file="$lavoro/cg" "$1" <"$2" >/dev/null 2>"$lavoro/cg.err"
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$lavoro/cg.err"
}

fallito=0
# controlla NAME FIGURE LIMIT: one line, and a failure past the limit.
controlla() {
    if awk -v f="$2" -v l="$3" 'BEGIN { exit !(f <= l) }'; then
        printf 'ok    %-40s %s (limit %s)\n' "$1" "$2" "$3"
    else
        printf 'FAIL  %-40s %s, over the limit of %s\n' "$1" "$2" "$3"
        fallito=1
    fi
}

s=$(istruzioni "$spesa" "$lavoro/tipico")
p=$(istruzioni "$pavimento" "$lavoro/tipico")
q=$(istruzioni "$pavimento_pie" "$lavoro/tipico")
controlla "typical dialogue, × static-pie floor ($s / $q)" "$(awk -v s="$s" -v p="$q" 'BEGIN { printf "%.3f", s / p }')" \
    "$limite_tipico_pie"
controlla "typical dialogue, × static floor ($s / $p)" "$(awk -v s="$s" -v p="$p" 'BEGIN { printf "%.3f", s / p }')" "$limite_tipico"
for ingresso in spazi cifre nome; do
    n=$(istruzioni "$spesa" "$lavoro/$ingresso")
    byte=$(wc -c <"$lavoro/$ingresso")
    controlla "$ingresso ($n instructions, $byte bytes), per byte" \
        "$(awk -v n="$n" -v b="$byte" 'BEGIN { printf "%.4f", n / b }')" "${limite_per_byte[$ingresso]}"
done
exit "$fallito"
