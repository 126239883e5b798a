#!/usr/bin/env bash
# processo.sh BUILD_DIR [ROUNDS]: the whole-process benchmark, all in one run.
#
# Generates four inputs and runs on each, as a file on standard input:
#   spesa         BUILD_DIR/src/spesa
#   read floor    BUILD_DIR/bench/pavimento: reads its input in 64 KiB blocks, writes one line
#   store floor   BUILD_DIR/bench/pavimento_memoria: keeps all its input in one buffer grown with realloc
#   wc -l
# and, on the typical dialogue only, /bin/true in place of spesa: what
# starting a process costs, the least any run can take.
# Wall time is the median of ROUNDS runs (default 9), the programs taking
# turns so that a slow moment of the machine falls on all of them; each run
# is timed by bash's own clock ($EPOCHREALTIME), so nothing is forked inside
# the interval but the program itself;
# instructions (user space, whole process) are counted by callgrind on the
# typical dialogue, in an empty environment (see costo.sh for why); peak resident memory comes from /usr/bin/time. Prints
# the machine, the date, one table of ratios, and how each target fares.
set -euo pipefail
dir_build=$(cd "$1" && pwd)
giri=${2:-9}
spesa=$dir_build/src/spesa
pavimento=$dir_build/bench/pavimento
memoria=$dir_build/bench/pavimento_memoria
for programma in "$spesa" "$pavimento" "$memoria" /usr/bin/time valgrind; do
    command -v "$programma" >/dev/null || { echo "missing: $programma" >&2; exit 1; }
done
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

# shellcheck source=bench/ingressi.sh
source "$(dirname "${BASH_SOURCE[0]}")/ingressi.sh"
genera_ingressi "$lavoro" 256 64 64
ingressi=(tipico spazi cifre nome)
descrizioni=("typical dialogue (5 products, lookup)" "256 MiB of blanks, tabs and line ends, then a dialogue"
    "a price of 64 M digits" "a 64 MiB name and its lookup")
programmi=(spesa pavimento memoria wc true)

esegui() { # PROGRAM INPUT: one run, standard output discarded
    case $1 in
    spesa) "$spesa" <"$2" >/dev/null ;;
    pavimento) "$pavimento" <"$2" >/dev/null ;;
    memoria) "$memoria" <"$2" >/dev/null ;;
    wc) wc -l <"$2" >/dev/null ;;
    true) /bin/true <"$2" >/dev/null ;;
    esac
}
comando() {
    case $1 in
    spesa) echo "$spesa" ;;
    pavimento) echo "$pavimento" ;;
    memoria) echo "$memoria" ;;
    wc) echo "wc -l" ;;
    true) echo /bin/true ;;
    esac
}


declare -A tempo memoria_picco istruzioni
mediana() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ingresso in "${ingressi[@]}"; do
    file=$lavoro/$ingresso
    chi=("${programmi[@]}")
    [ "$ingresso" = tipico ] || chi=(spesa pavimento memoria wc)
    for programma in "${chi[@]}"; do
        esegui "$programma" "$file"  # the page cache, and the program, warm
        : >"$lavoro/t.$programma"
    done
    for ((g = 0; g < giri; g++)); do
        for programma in "${chi[@]}"; do
            inizio=${EPOCHREALTIME/[.,]/}
            esegui "$programma" "$file"
            fine=${EPOCHREALTIME/[.,]/}
            echo $((fine - inizio)) >>"$lavoro/t.$programma"
        done
    done
    for programma in "${chi[@]}"; do
        tempo[$ingresso.$programma]=$(mediana <"$lavoro/t.$programma")
        # shellcheck disable=SC2046
        /usr/bin/time -f '%M' -o "$lavoro/m" $(comando "$programma") <"$file" >/dev/null
        memoria_picco[$ingresso.$programma]=$(tail -n 1 "$lavoro/m")
    done
done
for programma in spesa pavimento; do
    # shellcheck disable=SC2046
    env -i valgrind --tool=callgrind --callgrind-out-file="$lavoro/cg" $(comando "$programma") \
        <"$lavoro/tipico" >/dev/null 2>"$lavoro/cg.err"
    istruzioni[$programma]=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$lavoro/cg.err")
done

printf 'Measured %s on %s (%s cores), by bench/processo.sh %s %s\n' "$(date -u +%F)" \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)" "$(nproc)" "${1#"$PWD"/}" "$giri"
printf '\n| input | spesa, median of %s | × read floor | × store floor | × wc -l | wc -l × read floor | spesa peak RSS |\n' "$giri"
printf '|---|---:|---:|---:|---:|---:|---:|\n'
for i in "${!ingressi[@]}"; do
    n=${ingressi[i]}
    awk -v d="${descrizioni[i]}" -v s="${tempo[$n.spesa]}" -v p="${tempo[$n.pavimento]}" -v m="${tempo[$n.memoria]}" \
        -v w="${tempo[$n.wc]}" -v r="${memoria_picco[$n.spesa]}" 'BEGIN {
        printf "| %s | %.2f ms | %.2f | %.2f | %.2f | %.2f | %.1f MiB |\n", d, s / 1000, s / p, s / m, s / w, w / p, r / 1024 }'
done
awk -v s="${tempo[tipico.true]}" -v p="${tempo[tipico.pavimento]}" -v m="${tempo[tipico.memoria]}" \
    -v w="${tempo[tipico.wc]}" -v r="${memoria_picco[tipico.true]}" 'BEGIN {
    printf "| start-up only: /bin/true in place of spesa, typical input | %.2f ms | %.2f | %.2f | %.2f | %.2f | %.1f MiB |\n", s / 1000, s / p, s / m, s / w, w / p, r / 1024 }'
awk -v s="${istruzioni[spesa]}" -v p="${istruzioni[pavimento]}" 'BEGIN {
    printf "\nTypical dialogue, user-space instructions (callgrind, empty environment): spesa %d, read floor %d: %.2f × read floor.\n", s, p, s / p }'

# The targets, as ratios measured above.
verifica() { # DESCRIPTION AWK-CONDITION
    if awk "BEGIN { exit !($2) }"; then esito=met; else esito=MISSED; fi
    printf -- '- %s: %s\n' "$1" "$esito"
}
printf '\nTargets:\n'
verifica "white space: wall ≤ 1.5 × read floor" "${tempo[spazi.spesa]} <= 1.5 * ${tempo[spazi.pavimento]}"
verifica "64 M digits: wall ≤ 1.5 × read floor" "${tempo[cifre.spesa]} <= 1.5 * ${tempo[cifre.pavimento]}"
verifica "64 MiB name: wall ≤ 1.25 × store floor" "${tempo[nome.spesa]} <= 1.25 * ${tempo[nome.memoria]}"
verifica "64 MiB name: peak RSS ≤ 64 MiB + 4 MiB" "${memoria_picco[nome.spesa]} <= 68 * 1024"
verifica "typical dialogue: instructions ≤ 1.55 × read floor (empty environment)" "${istruzioni[spesa]} <= 1.55 * ${istruzioni[pavimento]}"
