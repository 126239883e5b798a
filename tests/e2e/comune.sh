# Shared by the end-to-end scripts: runs the program on a given standard
# input and checks what it wrote and how it ended.
#
#   SPESA_ESEGUI   a launcher put before the program (valgrind, wine), if any
#   SPESA_WINDOWS  1 when the program follows the Windows text conventions:
#                  "\r\n" line ends, and the interpreter's PAUSE at the end
set -u

dir_casi=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/casi
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

fallito=0
fallisci() {
    printf 'FAIL: %s\n' "$*" >&2
    fallito=1
}

# esegui PROGRAM [ARG...]: runs with the current redirections of standard
# input; leaves stdout in $lavoro/out, stderr in $lavoro/err, the status in
# $stato. A run that takes longer than a minute counts as hung.
esegui() {
    local launcher=()
    [ -n "${SPESA_ESEGUI:-}" ] && read -r -a launcher <<<"$SPESA_ESEGUI"
    stato=0
    timeout 60 "${launcher[@]}" "$@" >"$lavoro/out" 2>"$lavoro/err" || stato=$?
    if [ "${SPESA_WINDOWS:-0}" = 1 ]; then
        sed 's/\r$//' "$lavoro/out" >"$lavoro/out.lf" && mv "$lavoro/out.lf" "$lavoro/out"
        sed 's/\r$//' "$lavoro/err" >"$lavoro/err.lf" && mv "$lavoro/err.lf" "$lavoro/err"
    fi
}

# What the Windows command interpreter's PAUSE writes at the end of a run,
# whatever its language.
pausa_windows='^[^\n]*\.\.\.? ?\n?$'

# atteso_out FILE: stdout must be exactly FILE's bytes; on Windows the
# interpreter's PAUSE may add its own line after them.
atteso_out() {
    local atteso=$1
    if [ "${SPESA_WINDOWS:-0}" = 1 ]; then
        local n resto
        n=$(wc -c <"$atteso")
        if ! cmp -s -n "$n" "$atteso" "$lavoro/out" ; then
            fallisci "standard output differs"
            diff <(od -c "$atteso") <(od -c "$lavoro/out") | head -20 >&2
            return
        fi
        resto=$(tail -c +"$((n + 1))" "$lavoro/out")
        if [ -n "$resto" ] && ! grep -Pzq "$pausa_windows" <<<"$resto"; then
            fallisci "after the dialogue, more than the pause: $resto"
        fi
        return
    fi
    if ! cmp -s "$atteso" "$lavoro/out"; then
        fallisci "standard output differs"
        diff <(od -c "$atteso") <(od -c "$lavoro/out") | head -20 >&2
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
