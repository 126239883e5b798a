#!/usr/bin/env bash
# esegui.sh BUILD_DIR SECONDS: runs every fuzz_* target in BUILD_DIR for
# SECONDS each, all at once, starting from the seed corpus kept here; fails
# on any finding. The corpus grown on the way stays in a temporary folder.
set -euo pipefail
dir_build=$(cd "$1" && pwd)
secondi=$2
semi=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

esito=0
pids=()
for bersaglio in "$dir_build"/fuzz_*; do
    nome=$(basename "$bersaglio")
    mkdir -p "$lavoro/$nome"
    (cd "$lavoro" && "$bersaglio" -max_total_time="$secondi" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$lavoro/$nome-" "$lavoro/$nome" "$semi/${nome#fuzz_}" \
        >"$lavoro/$nome.log" 2>&1) &
    pids+=("$!:$nome")
done
for voce in "${pids[@]}"; do
    pid=${voce%%:*}
    nome=${voce#*:}
    if wait "$pid"; then
        printf '%s: %s runs, no finding\n' "$nome" \
            "$(grep -o 'stat::number_of_executed_units: [0-9]*' "$lavoro/$nome.log" | grep -o '[0-9]*$')"
    else
        printf '%s: FINDING\n' "$nome"
        tail -n 40 "$lavoro/$nome.log"
        for artefatto in "$lavoro/$nome"-*; do
            [ -e "$artefatto" ] && { printf 'input (%s):\n' "$artefatto"; od -c "$artefatto" | head -20; }
        done
        esito=1
    fi
done
exit "$esito"
