#!/usr/bin/env bash
# caso.sh PROGRAM NAME: runs PROGRAM with casi/NAME.in as standard input and
# checks standard output against casi/NAME.out byte for byte, and the exit
# status and the number of standard error lines against casi/NAME.esito.
source "$(dirname "${BASH_SOURCE[0]}")/comune.sh"
programma=$1
nome=$2
esegui "$programma" <"$dir_casi/$nome.in"
atteso_out "$dir_casi/$nome.out"
read -r stato_atteso righe_attese <"$dir_casi/$nome.esito"
atteso_esito "$stato_atteso" "$righe_attese"
exit "$fallito"
