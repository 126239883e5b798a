#!/usr/bin/env bash
# The end-to-end cases, run on the built program:
#
#   casi.sh --elenco        prints the name of every case, one a line
#   casi.sh PROGRAM NAME    runs one case on PROGRAM; 0 passed, 77 skipped
#   casi.sh PROGRAM         runs every case, one line each and a closing count
#
#   SPESA_ESEGUI   a launcher put before the program (valgrind, wine, qemu), if any
#   SPESA_WINDOWS  1 when the program follows the Windows text conventions:
#                  "\r\n" line ends, and the interpreter's PAUSE at the end
#   SPESA_32_BIT   1 when the program has a 32-bit address space
#
# Each case is one row of tests/dialoghi.txt, the table of dialogue cases
# that the unit tests run in memory too, or one function generato_NAME here,
# for inputs made on the spot: too large to keep in a row, not a file at
# all, or checking what only a built program has (its exit status, its
# streams).
set -u
qui=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The dialogue's texts, for the expected outputs.
P='Indica il prodotto:  '
Z='Indica il prezzo  di quel prodotto:  '
C='Dai il prodotto di cui vuoi il prezzo:  '
N='Prodotto richiesto non trovato.\n\n'
T="Il totale della spesa e':  "
R="Il prezzo del prodotto e':  "
volte() { local i s=''; for ((i = 0; i < $1; i++)); do s+=$2; done; printf '%s' "$s"; }

fallito=0
fallisci() {
    printf 'FAIL: %s\n' "$*" >&2
    fallito=1
}

# lancia PROGRAM [ARG...]: runs it under the launcher, if any, with the
# current redirections; a run that takes longer than a minute counts as hung.
lancia() {
    local launcher=()
    [ -n "${SPESA_ESEGUI:-}" ] && read -r -a launcher <<<"$SPESA_ESEGUI"
    timeout 60 "${launcher[@]}" "$@"
}

# esegui PROGRAM [ARG...]: runs with the current redirections of standard
# input; leaves stdout in $lavoro/out, stderr in $lavoro/err, the status in
# $stato.
esegui() {
    stato=0
    lancia "$@" >"$lavoro/out" 2>"$lavoro/err" || stato=$?
    if [ "${SPESA_WINDOWS:-0}" = 1 ]; then
        # "\r\n" line ends become "\n", and what the interpreter's PAUSE
        # writes after the last line end (in any language, a line that ends
        # in dots) is taken off: anything else stays and fails the test.
        perl -0777 -pe 's/\r\n/\n/g; s/\n[^\n]*\.(?: ?\.){2} ?\z/\n/' "$lavoro/out" >"$lavoro/out.lf"
        mv "$lavoro/out.lf" "$lavoro/out"
        perl -0777 -pe 's/\r\n/\n/g' "$lavoro/err" >"$lavoro/err.lf"
        mv "$lavoro/err.lf" "$lavoro/err"
    fi
}

# atteso_out TEXT: stdout must be exactly the bytes of printf %b TEXT.
atteso_out() {
    printf '%b' "$1" >"$lavoro/atteso"
    if ! cmp -s "$lavoro/atteso" "$lavoro/out"; then
        fallisci "standard output differs"
        diff <(od -c "$lavoro/atteso") <(od -c "$lavoro/out") | head -20 >&2
    fi
}

# atteso_esito STATUS ERRLINES: the exit status and the number of lines on
# standard error.
atteso_esito() {
    local righe
    righe=$(wc -l <"$lavoro/err")
    [ "$stato" = "$1" ] || fallisci "exit status $stato, expected $1"
    [ "$righe" = "$2" ] || fallisci "$righe lines on standard error, expected $2: $(head -c 300 "$lavoro/err")"
}

# caso NAME STATUS ERRLINES INPUT OUTPUT: one case of the table (tabella, below).
caso() {
    case $modo in
    elenco) printf '%s\n' "$1" ;;
    esegui)
        [ "$1" = "$nome" ] || return 0
        trovato=1
        printf '%b' "$4" >"$lavoro/in"
        esegui "$programma" <"$lavoro/in"
        atteso_out "$5"
        atteso_esito "$2" "$3"
        ;;
    esac
}

# con_i_testi TEXT: the output of a row of tests/dialoghi.txt, with {P} {Z}
# {C} {N}, {T:x} and {R:x} spelt out, still a printf %b text.
con_i_testi() {
    local resto=$1 fuori=''
    while [[ $resto =~ ^([^{]*)\{([A-Z])(:([^}]*))?\}(.*)$ ]]; do
        fuori+=${BASH_REMATCH[1]}
        case ${BASH_REMATCH[2]} in
        P) fuori+=$P ;;
        Z) fuori+=$Z ;;
        C) fuori+=$C ;;
        N) fuori+=$N ;;
        T) fuori+="$T${BASH_REMATCH[4]}\n\n" ;;
        R) fuori+="$R${BASH_REMATCH[4]}\n\n" ;;
        esac
        resto=${BASH_REMATCH[5]}
    done
    printf '%s' "$fuori$resto"
}

# The dialogue cases: the rows of tests/dialoghi.txt, which the unit tests
# run in memory too. Each ends with status 0.
tabella() {
    local riga chiave valore nome_caso='' avvisi=0 ingresso=''
    while IFS= read -r riga || [ -n "$riga" ]; do
        if [ -z "$riga" ] || [ "${riga:0:1}" = '#' ]; then
            continue
        fi
        chiave=${riga%% *}
        valore=''
        [[ $riga == *' '* ]] && valore=${riga#* }
        case $chiave in
        caso) nome_caso=$valore ;;
        avvisi) avvisi=$valore ;;
        ingresso) ingresso=$valore ;;
        uscita) caso "$nome_caso" 0 "$avvisi" "$ingresso" "$(con_i_testi "$valore")" ;;
        esac
    done <"$qui/../dialoghi.txt"
}

# A typical session, and what it writes.
sessione=$'latte 1.5\npane 2\n*\npane\n'
sessione_out="$P$Z$P$Z$P${T}3.5\n\n$C${R}2\n\n"

# Repeats a byte n times, fast.
ripeti() { head -c "$2" /dev/zero | tr '\0' "$1"; }

generato_scrittura_su_disco_pieno() {
    stato=0
    lancia "$programma" <<<"$sessione" >/dev/full 2>"$lavoro/err" || stato=$?
    atteso_esito 1 1
    grep -q 'scrittura' "$lavoro/err" || fallisci "the notice does not speak of writing"
}

generato_uscita_chiusa() {
    stato=0
    lancia "$programma" <<<"$sessione" >&- 2>"$lavoro/err" || stato=$?
    atteso_esito 1 1
}

generato_ingresso_chiuso() {
    esegui "$programma" <&-
    atteso_out "$P${T}0\n\n$C$N"
    atteso_esito 1 1
    grep -q 'lettura' "$lavoro/err" || fallisci "the notice does not speak of reading"
}

generato_ingresso_cartella() {
    esegui "$programma" <"$qui"
    atteso_out "$P${T}0\n\n$C$N"
    atteso_esito 1 1
}

generato_tubo_chiuso() {
    # The reader of the output is gone before the second prompt: the process
    # ends by SIGPIPE, as any filter does. Windows has no SIGPIPE: there the
    # write fails and is reported as any other.
    { sleep 1; printf '%s' "$sessione"; } | lancia "$programma" 2>"$lavoro/err" | true
    stato=${PIPESTATUS[1]}
    if [ "${SPESA_WINDOWS:-0}" = 1 ]; then
        atteso_esito 1 1
    else
        [ "$stato" = 141 ] || fallisci "exit status $stato, expected 141 (SIGPIPE)"
    fi
}

generato_argomenti_ignorati() {
    esegui "$programma" --help -x file.txt <<<"$sessione"
    atteso_out "$sessione_out"
    atteso_esito 0 0
}

generato_memoria_esaurita() {
    # A name of 400 MB in 300 MB of address space.
    # Sanitizers, valgrind, Wine and the emulator need far more address
    # space than that for themselves.
    if [ -n "${SPESA_SENZA_ULIMIT:-}" ] || [ "${SPESA_WINDOWS:-0}" = 1 ]; then
        if [ -n "${SPESA_ESEGUI:-}" ]; then
            echo "skipped: the launcher ($SPESA_ESEGUI) needs more address space than the limit under test"
        else
            echo "skipped: SPESA_SENZA_ULIMIT is set: this build needs more address space than the limit under test"
        fi
        exit 77
    fi
    ripeti a 400000000 | (ulimit -v 300000 && esegui "$programma"; echo "$stato" >"$lavoro/stato")
    stato=$(cat "$lavoro/stato")
    atteso_esito 1 1
    grep -q 'memoria' "$lavoro/err" || fallisci "the notice does not speak of memory"
}

generato_nome_oltre_32_bit() {
    # A name longer than a 32-bit address space can hold: the word's growth
    # fails, never wraps, and the run ends with the memory notice. Only for
    # a 32-bit program, which meets that limit at some 2 GiB of input.
    if [ "${SPESA_32_BIT:-0}" != 1 ]; then
        echo "skipped: not a 32-bit program (SPESA_32_BIT is not set)"
        exit 77
    fi
    ripeti a 5000000000 | (esegui "$programma"; echo "$stato" >"$lavoro/stato")
    stato=$(cat "$lavoro/stato")
    atteso_esito 1 1
    grep -q 'memoria esaurita' "$lavoro/err" || fallisci "no memory notice: $(head -c 200 "$lavoro/err")"
}

generato_nome_enorme() {
    # A 16 MiB name, entered and looked up.
    { ripeti n 16777216; printf ' 7\n*\n'; ripeti n 16777216; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    atteso_out "$P$Z$P${T}7\n\n$C${R}7\n\n"
    atteso_esito 0 0
}

generato_spazi_enormi() {
    { printf 'a'; ripeti ' ' 50000000; printf '\t\n1\n'; ripeti $'\n' 50000000; printf '*\na'; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    atteso_out "$P$Z$P${T}1\n\n$C${R}1\n\n"
    atteso_esito 0 0
}

generato_prezzo_di_milioni_di_cifre() {
    # 0.000...0001e3000002 is 10; 1 followed by three million zeros is out of
    # range, so its line is dropped and 4 is read instead.
    { printf 'a 0.'; ripeti 0 3000000; printf '1e3000002\nb 1'; ripeti 0 3000000; printf ' 9\n4\n*\na\n'; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    atteso_out "$P$Z$P$Z$Z$P${T}14\n\n$C${R}10\n\n"
    atteso_esito 0 1
}

generato_esponente_di_trenta_cifre() {
    esegui "$programma" <<<$'a 1e999999999999999999999999999999\n2\nb 5e-999999999999999999999999999999\n*\nb'
    atteso_out "$P$Z$Z$P$Z$P${T}2\n\n$C${R}0\n\n"
    atteso_esito 0 1
}

generato_milione_di_righe_a_lista_piena() {
    { for i in 0 1 2 3 4 5 6 7 8 9; do printf 'p%s 1\n' "$i"; done
      printf 'extra 1\n'; yes 'p1 2' | head -n 1000000; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    atteso_out "$(volte 10 "$P$Z")$P${T}10\n\n$C${R}1\n\n"
    atteso_esito 0 1
}

generato_byte_casuali() {
    # Any bytes at all: the run ends, with the shape of a dialogue.
    esegui "$programma" <"$qui/binario_casuale.bin"
    [ "$stato" = 0 ] || fallisci "exit status $stato"
    head -c ${#P} "$lavoro/out" | cmp -s - <(printf '%s' "$P") || fallisci "does not start with the product prompt"
    [ "$(tail -c 2 "$lavoro/out" | od -An -c | tr -d ' ')" = '\n\n' ] || fallisci "does not end with two line ends"
}

generato_sessione_tagliata_a_ogni_byte() {
    # Input cut anywhere: the products whose price arrived whole are in the
    # total, and the run ends normally.
    local testo=$'latte 1\npane 2\nuova 4\n*\npane\n'
    local taglio parte parole totale risposte chiuso cercato i
    for ((taglio = 0; taglio <= ${#testo}; taglio++)); do
        parte=${testo:0:taglio}
        printf '%s' "$parte" >"$lavoro/in"
        esegui "$programma" <"$lavoro/in"
        # The entries complete in this prefix, and what the lookup finds.
        read -r -d '' -a parole <<<"$parte"
        totale=0; risposte=$P; chiuso=0; cercato=''
        for ((i = 0; i < ${#parole[@]}; i++)); do
            if [ "$chiuso" = 1 ]; then cercato=${parole[i]}; break; fi
            if [ "${parole[i]}" = '*' ]; then chiuso=1; continue; fi
            risposte+=$Z
            if ((i + 1 < ${#parole[@]})); then
                totale=$((totale + parole[i + 1])); ((i++)); risposte+=$P
            fi
        done
        if [ "$cercato" = pane ] && ((totale >= 3)); then trovato_out="${R}2\n\n"; else trovato_out=$N; fi
        atteso_out "$risposte${T}$totale\n\n$C$trovato_out"
        atteso_esito 0 0
        [ "$fallito" = 0 ] || { printf 'input cut after %s bytes\n' "$taglio" >&2; break; }
    done
}

elenco() {
    modo=elenco
    tabella
    declare -F | sed -n 's/^declare -f generato_//p'
}

# uno NAME: runs one case in a work folder of its own; its exit status.
uno() (
    nome=$1
    lavoro=$(mktemp -d)
    trap 'rm -rf "$lavoro"' EXIT
    if declare -F "generato_$nome" >/dev/null; then
        "generato_$nome"
    else
        modo=esegui trovato=0
        tabella
        [ "$trovato" = 1 ] || fallisci "no case named $nome"
    fi
    exit "$fallito"
)

if [ "${1:-}" = --elenco ]; then
    elenco
    exit 0
fi
programma=$1
if [ $# -ge 2 ]; then
    uno "$2"
    exit
fi
passati=0 falliti=0 saltati=0
for nome in $(elenco); do
    stato_caso=0
    uno "$nome" || stato_caso=$?
    case $stato_caso in
    0) passati=$((passati + 1)); printf 'ok    %s\n' "$nome" ;;
    77) saltati=$((saltati + 1)); printf 'skip  %s\n' "$nome" ;;
    *) falliti=$((falliti + 1)); printf 'FAIL  %s\n' "$nome" ;;
    esac
done
printf '%s passed, %s failed, %s skipped\n' "$passati" "$falliti" "$saltati"
[ "$falliti" = 0 ]
