#!/usr/bin/env bash
# tutti.sh PROGRAM: runs every end-to-end case on PROGRAM outside CTest, as
# for the Windows build under Wine (set SPESA_ESEGUI=wine SPESA_WINDOWS=1).
# Prints one line per case and a closing count.
set -u
qui=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
programma=$1
passati=0
falliti=0
saltati=0
conta() { # NAME STATUS
    case $2 in
    0) passati=$((passati + 1)); printf 'ok    %s\n' "$1" ;;
    77) saltati=$((saltati + 1)); printf 'skip  %s\n' "$1" ;;
    *) falliti=$((falliti + 1)); printf 'FAIL  %s\n' "$1" ;;
    esac
}
for ingresso in "$qui"/casi/*.in; do
    nome=$(basename "$ingresso" .in)
    bash "$qui/caso.sh" "$programma" "$nome"
    conta "$nome" $?
done
for nome in $(sed -n '/^set(spesa_generati/,/)/p' "$qui/CMakeLists.txt" | tr -d '()' | sed '1d'); do
    bash "$qui/generati.sh" "$programma" "$nome"
    conta "$nome" $?
done
printf '%s passed, %s failed, %s skipped\n' "$passati" "$falliti" "$saltati"
[ "$falliti" = 0 ]
