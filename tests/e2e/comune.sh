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
        # "\r\n" line ends become "\n", and what the interpreter's PAUSE
        # writes after the last line end (in any language, a line that ends
        # in dots) is taken off: anything else stays and fails the test.
        perl -0777 -pe 's/\r\n/\n/g; s/\n[^\n]*\.(?: ?\.){2} ?\z/\n/' "$lavoro/out" >"$lavoro/out.lf"
        mv "$lavoro/out.lf" "$lavoro/out"
        perl -0777 -pe 's/\r\n/\n/g' "$lavoro/err" >"$lavoro/err.lf"
        mv "$lavoro/err.lf" "$lavoro/err"
    fi
}

# atteso_out FILE: stdout must be exactly FILE's bytes.
atteso_out() {
    if ! cmp -s "$1" "$lavoro/out"; then
        fallisci "standard output differs"
        diff <(od -c "$1") <(od -c "$lavoro/out") | head -20 >&2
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
