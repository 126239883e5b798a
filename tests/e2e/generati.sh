#!/usr/bin/env bash
# generati.sh PROGRAM NAME: the end-to-end cases whose input is made on the
# spot, too large to keep as a fixture or not a file at all.
source "$(dirname "${BASH_SOURCE[0]}")/comune.sh"
programma=$1
nome=$2

P='Indica il prodotto:  '
Z='Indica il prezzo  di quel prodotto:  '
C='Dai il prodotto di cui vuoi il prezzo:  '
N=$'Prodotto richiesto non trovato.\n\n'
T() { printf "Il totale della spesa e':  %s\n\n" "$1"; }
R() { printf "Il prezzo del prodotto e':  %s\n\n" "$1"; }

# A typical session, and what it writes.
sessione=$'latte 1.5\npane 2\n*\npane\n'
sessione_out() { printf '%s' "$P$Z$P$Z$P"; T 3.5; printf '%s' "$C"; R 2; }

# Repeats a byte n times, fast.
ripeti() { head -c "$2" /dev/zero | tr '\0' "$1"; }

case "$nome" in
scrittura_su_disco_pieno)
    timeout 60 ${SPESA_ESEGUI:-} "$programma" <<<"$sessione" >/dev/full 2>"$lavoro/err"
    stato=$?
    atteso_esito 1 1
    grep -q 'scrittura' "$lavoro/err" || fallisci "the notice does not speak of writing"
    ;;
uscita_chiusa)
    timeout 60 ${SPESA_ESEGUI:-} "$programma" <<<"$sessione" >&- 2>"$lavoro/err"
    stato=$?
    atteso_esito 1 1
    ;;
ingresso_chiuso)
    esegui "$programma" <&-
    { printf '%s' "$P"; T 0; printf '%s' "$C$N"; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 1 1
    grep -q 'lettura' "$lavoro/err" || fallisci "the notice does not speak of reading"
    ;;
ingresso_cartella)
    esegui "$programma" <"$dir_casi"
    { printf '%s' "$P"; T 0; printf '%s' "$C$N"; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 1 1
    ;;
tubo_chiuso)
    # The reader of the output is gone before the second prompt: the process
    # ends by SIGPIPE, as any filter does. Windows has no SIGPIPE: there the
    # write fails and is reported as any other.
    { sleep 1; printf '%s' "$sessione"; } | timeout 60 ${SPESA_ESEGUI:-} "$programma" 2>"$lavoro/err" | true
    stato=${PIPESTATUS[1]}
    if [ "${SPESA_WINDOWS:-0}" = 1 ]; then
        atteso_esito 1 1
    else
        [ "$stato" = 141 ] || fallisci "exit status $stato, expected 141 (SIGPIPE)"
    fi
    ;;
argomenti_ignorati)
    esegui "$programma" --help -x file.txt <<<"$sessione"
    sessione_out >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 0 0
    ;;
memoria_esaurita)
    # A name of 400 MB in 300 MB of address space.
    # Sanitizers, valgrind and Wine need far more address space than that
    # for themselves.
    [ -z "${SPESA_SENZA_ULIMIT:-}" ] && [ "${SPESA_WINDOWS:-0}" != 1 ] || exit 77
    ripeti a 400000000 | (ulimit -v 300000 && esegui "$programma"; echo "$stato" >"$lavoro/stato")
    stato=$(cat "$lavoro/stato")
    atteso_esito 1 1
    grep -q 'memoria' "$lavoro/err" || fallisci "the notice does not speak of memory"
    ;;
nome_enorme)
    # A 16 MiB name, entered and looked up.
    { ripeti n 16777216; printf ' 7\n*\n'; ripeti n 16777216; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    { printf '%s' "$P$Z$P"; T 7; printf '%s' "$C"; R 7; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 0 0
    ;;
spazi_enormi)
    { printf 'a'; ripeti ' ' 50000000; printf '\t\n1\n'; ripeti $'\n' 50000000; printf '*\na'; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    { printf '%s' "$P$Z$P"; T 1; printf '%s' "$C"; R 1; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 0 0
    ;;
prezzo_di_milioni_di_cifre)
    # 0.000...0001e3000002 is 10; 1 followed by three million zeros is out of
    # range, so its line is dropped and 4 is read instead.
    { printf 'a 0.'; ripeti 0 3000000; printf '1e3000002\nb 1'; ripeti 0 3000000; printf ' 9\n4\n*\na\n'; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    { printf '%s' "$P$Z$P$Z$Z$P"; T 14; printf '%s' "$C"; R 10; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 0 1
    ;;
esponente_di_trenta_cifre)
    esegui "$programma" <<<$'a 1e999999999999999999999999999999\n2\nb 5e-999999999999999999999999999999\n*\nb'
    { printf '%s' "$P$Z$Z$P$Z$P"; T 2; printf '%s' "$C"; R 0; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 0 1
    ;;
milione_di_righe_a_lista_piena)
    { for i in 0 1 2 3 4 5 6 7 8 9; do printf 'p%s 1\n' "$i"; done
      printf 'extra 1\n'; yes 'p1 2' | head -n 1000000; } >"$lavoro/in"
    esegui "$programma" <"$lavoro/in"
    { for i in 0 1 2 3 4 5 6 7 8 9; do printf '%s' "$P$Z"; done
      printf '%s' "$P"; T 10; printf '%s' "$C"; R 1; } >"$lavoro/atteso"
    atteso_out "$lavoro/atteso"
    atteso_esito 0 1
    ;;
byte_casuali)
    # Any bytes at all: the run ends, with the shape of a dialogue.
    esegui "$programma" <"$dir_casi/binario_casuale.bin"
    [ "$stato" = 0 ] || fallisci "exit status $stato"
    head -c ${#P} "$lavoro/out" | cmp -s - <(printf '%s' "$P") || fallisci "does not start with the product prompt"
    [ "$(tail -c 2 "$lavoro/out" | od -An -c | tr -d ' ')" = '\n\n' ] || fallisci "does not end with two line ends"
    ;;
sessione_tagliata_a_ogni_byte)
    # Input cut anywhere: the products whose price arrived whole are in the
    # total, and the run ends normally.
    testo=$'latte 1\npane 2\nuova 4\n*\npane\n'
    for ((taglio = 0; taglio <= ${#testo}; taglio++)); do
        parte=${testo:0:taglio}
        esegui "$programma" < <(printf '%s' "$parte")
        # The entries complete in this prefix, and what the lookup finds.
        read -r -d '' -a parole <<<"$parte"
        totale=0; risposte=("$P"); chiuso=0; cercato=''
        for ((i = 0; i < ${#parole[@]}; i++)); do
            if [ "$chiuso" = 1 ]; then cercato=${parole[i]}; break; fi
            if [ "${parole[i]}" = '*' ]; then chiuso=1; continue; fi
            risposte+=("$Z")
            if ((i + 1 < ${#parole[@]})); then
                totale=$((totale + parole[i + 1])); ((i++)); risposte+=("$P")
            fi
        done
        {
            printf '%s' "${risposte[@]}"; T "$totale"; printf '%s' "$C"
            if [ "$cercato" = pane ] && ((totale >= 3)); then R 2; else printf '%s' "$N"; fi
        } >"$lavoro/atteso"
        atteso_out "$lavoro/atteso"
        atteso_esito 0 0
        [ "$fallito" = 0 ] || { printf 'input cut after %s bytes\n' "$taglio" >&2; break; }
    done
    ;;
*)
    fallisci "no case named $nome"
    ;;
esac
exit "$fallito"
