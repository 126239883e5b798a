#!/usr/bin/env bash
# processo.sh BUILD_DIR [ROUNDS] [DYNAMIC_SPESA]: the whole-process benchmark. Generates four
# inputs and runs, on each, spesa, the floor program (reads all of standard
# input in 64 KiB blocks, writes one line, static) and `wc -l`, all in this
# one run: wall time as the median of ROUNDS alternating runs (and hyperfine's
# median, where hyperfine is installed), user-space instructions counted by
# callgrind, and peak resident memory from /usr/bin/time. Prints one table, then how each target fares. Given the
# spesa of a dynamically linked build as well, it also counts that one's
# instructions on the typical dialogue, to show what static linking saves.
set -euo pipefail
dir_build=$(cd "$1" && pwd)
giri=${2:-7}
dinamico=${3:-}
spesa=$dir_build/src/spesa
pavimento=$dir_build/bench/pavimento
for programma in "$spesa" "$pavimento" /usr/bin/time valgrind; do
    command -v "$programma" >/dev/null || { echo "missing: $programma" >&2; exit 1; }
done
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

mib=$((1024 * 1024))
sessione=$'latte 1.5\npane 2\n*\npane\n'
printf 'latte\n1.5\npane\n2\nuova 3\nmiele 4.25\nsale 0.5\n*\npane\n' >"$lavoro/tipico"
{ { yes $' \t \t ' || true; } | head -c $((256 * mib)); printf '%s' "$sessione"; } >"$lavoro/spazi"
{ head -c $((64 * mib)) /dev/zero | tr '\0' n; printf ' 1\n*\n'; head -c $((64 * mib)) /dev/zero | tr '\0' n; printf '\n'; } >"$lavoro/nome"
{ printf 'a 0.'; head -c $((64 * mib - 1)) /dev/zero | tr '\0' 0; printf '1e67108870\n*\na\n'; } >"$lavoro/cifre"
ingressi=(tipico spazi nome cifre)
descrizioni=("typical dialogue (5 products, lookup)" "256 MiB of white space, then a dialogue"
    "64 MiB name, then its lookup" "price of 64 million digits")
programmi=(spesa pavimento wc)

esegui() { # PROGRAM INPUT: one run, standard output discarded
    case $1 in
    spesa) "$spesa" <"$2" >/dev/null ;;
    pavimento) "$pavimento" <"$2" >/dev/null ;;
    wc) wc -l <"$2" >/dev/null ;;
    esac
}
comando() {
    case $1 in
    spesa) echo "$spesa" ;;
    pavimento) echo "$pavimento" ;;
    wc) echo "wc -l" ;;
    esac
}

declare -A tempo istruzioni memoria iperfine
mediana() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ingresso in "${ingressi[@]}"; do
    file=$lavoro/$ingresso
    esegui spesa "$file"  # warm the page cache
    for programma in "${programmi[@]}"; do : >"$lavoro/t.$programma"; done
    for ((g = 0; g < giri; g++)); do
        for programma in "${programmi[@]}"; do
            inizio=$(date +%s%N)
            esegui "$programma" "$file"
            fine=$(date +%s%N)
            echo $(((fine - inizio) / 1000)) >>"$lavoro/t.$programma"
        done
    done
    if command -v hyperfine >/dev/null; then
        # hyperfine runs each command through bash and takes off the shell's
        # own start-up; its CSV has the median in seconds in column 4.
        hyperfine -S bash --style none --warmup 2 --runs "$giri" --export-csv "$lavoro/h.csv" \
            -n spesa "'$spesa' <'$file' >/dev/null" -n pavimento "'$pavimento' <'$file' >/dev/null" \
            -n wc "wc -l <'$file' >/dev/null" >/dev/null 2>&1
        while IFS=, read -r nome _ _ mediana_s _; do
            iperfine[$ingresso.$nome]=$(awk -v s="$mediana_s" 'BEGIN { printf "%.1f ms", s * 1000 }')
        done < <(tail -n +2 "$lavoro/h.csv")
    fi
    for programma in "${programmi[@]}"; do
        tempo[$ingresso.$programma]=$(mediana <"$lavoro/t.$programma")
        # Peak resident memory, in KiB.
        # shellcheck disable=SC2046
        /usr/bin/time -f '%M' -o "$lavoro/m" $(comando "$programma") <"$file" >/dev/null
        memoria[$ingresso.$programma]=$(tail -n 1 "$lavoro/m")
        # User-space instructions of the whole process.
        # shellcheck disable=SC2046
        valgrind --tool=callgrind --callgrind-out-file="$lavoro/cg" $(comando "$programma") \
            <"$file" >/dev/null 2>"$lavoro/cg.err"
        istruzioni[$ingresso.$programma]=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$lavoro/cg.err")
    done
done

printf '\n| input | program | wall (median of %s) | × wc -l | hyperfine median | instructions | × floor | peak RSS |\n' "$giri"
printf '|---|---|---:|---:|---:|---:|---:|---:|\n'
for i in "${!ingressi[@]}"; do
    ingresso=${ingressi[i]}
    for programma in "${programmi[@]}"; do
        t=${tempo[$ingresso.$programma]}
        awk -v d="${descrizioni[i]}" -v p="$programma" -v t="$t" -v tw="${tempo[$ingresso.wc]}" \
            -v n="${istruzioni[$ingresso.$programma]}" -v nf="${istruzioni[$ingresso.pavimento]}" \
            -v m="${memoria[$ingresso.$programma]}" -v h="${iperfine[$ingresso.$programma]:-n/a}" 'BEGIN {
            printf "| %s | %s | %.1f ms | %.2f | %s | %\047d | %.2f | %.1f MiB |\n", d, p, t / 1000, t / tw, h, n, n / nf, m / 1024 }'
    done
done

if [ -n "$dinamico" ]; then
    valgrind --tool=callgrind --callgrind-out-file="$lavoro/cg" "$dinamico" <"$lavoro/tipico" >/dev/null 2>"$lavoro/cg.err"
    n=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$lavoro/cg.err")
    awk -v n="$n" -v nf="${istruzioni[tipico.pavimento]}" \
        'BEGIN { printf "\nThe dynamically linked build on the typical dialogue: %\047d instructions, %.2f × floor.\n", n, n / nf }'
fi

# The targets, as ratios measured above.
verifica() { # DESCRIPTION AWK-CONDITION
    if awk "BEGIN { exit !($2) }"; then esito=met; else esito=MISSED; fi
    printf -- '- %s: %s\n' "$1" "$esito"
}
printf '\nTargets:\n'
verifica "typical dialogue, instructions ≤ 2× floor" "${istruzioni[tipico.spesa]} <= 2 * ${istruzioni[tipico.pavimento]}"
for ingresso in spazi cifre; do
    verifica "$ingresso: wall ≤ 4× wc -l" "${tempo[$ingresso.spesa]} <= 4 * ${tempo[$ingresso.wc]}"
    verifica "$ingresso: peak memory ≤ typical + 2 MiB" "${memoria[$ingresso.spesa]} <= ${memoria[tipico.spesa]} + 2048"
done
verifica "nome: wall ≤ 6× wc -l" "${tempo[nome.spesa]} <= 6 * ${tempo[nome.wc]}"
verifica "nome: peak memory ≤ 2 × 128 MiB + 8 MiB" "${memoria[nome.spesa]} <= 2 * 131072 + 8192"
