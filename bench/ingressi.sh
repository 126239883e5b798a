# Sourced by processo.sh and costo.sh: the inputs they measure spesa on.
#
# genera_ingressi DIR SPAZI CIFRE NOME writes to DIR
#   tipico  the typical dialogue: 5 products, a lookup
#   spazi   SPAZI MiB of blanks, tabs and line ends, then a short dialogue
#   cifre   a price of CIFRE Mi digits (0.000…01e…, worth 10^6)
#   nome    a name of NOME MiB, entered and looked up
genera_ingressi() {
    local dir=$1 mib=$((1024 * 1024))
    local spazi=$(($2 * mib)) cifre=$(($3 * mib)) nome=$(($4 * mib))
    local sessione=$'latte 1.5\npane 2\n*\npane\n'
    printf 'latte\n1.5\npane\n2\nuova 3\nmiele 4.25\nsale 0.5\n*\npane\n' >"$dir/tipico"
    { { yes $' \t \t ' || true; } | head -c "$spazi"; printf '%s' "$sessione"; } >"$dir/spazi"
    { printf 'a 0.'; head -c $((cifre - 1)) /dev/zero | tr '\0' 0; printf '1e%d\n*\na\n' $((cifre + 6)); } >"$dir/cifre"
    { head -c "$nome" /dev/zero | tr '\0' n; printf ' 1\n*\n'; head -c "$nome" /dev/zero | tr '\0' n; printf '\n'; } >"$dir/nome"
}
