#!/usr/bin/env python3
"""Every entry of tests/mutanti/equivalenti.txt still names a line of src/,
and no mutant has two entries.

    equivalenti.py [ROOT]    0 when every entry does; else 1, naming each entry

An entry names its line by the line's text: reformatting or editing that
line would leave the entry naming nothing, and only the next mutation run,
hours later, would say so. This check fails at once instead, with the
entry's place in the list.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mutanti"))
import mutanti  # noqa: E402

if __name__ == "__main__":
    if len(sys.argv) > 1:
        mutanti.RADICE = os.path.abspath(sys.argv[1])
        mutanti.EQUIVALENTI = os.path.join(mutanti.RADICE, "tests", "mutanti", "equivalenti.txt")
    voci = list(mutanti.voci_equivalenti())
    errori = ["tests/mutanti/equivalenti.txt:%d: %s" % (inizio, problema)
              for inizio, nome, k, prima, dopo in voci
              for problema in [mutanti.problema_della_voce(nome, k, prima, dopo)] if problema]
    # One mutant, one entry with one reason: a second entry for it, with
    # another reason, leaves the reader to choose between them.
    prima_voce = {}
    for inizio, nome, k, prima, dopo in voci:
        chiave = (nome, k or 1, prima, dopo)
        if chiave in prima_voce:
            errori.append("tests/mutanti/equivalenti.txt:%d: the mutant of line %d again; give it one entry" %
                          (inizio, prima_voce[chiave]))
        prima_voce.setdefault(chiave, inizio)
    for riga in errori:
        print(riga)
    print("%d entries of tests/mutanti/equivalenti.txt: %s" % (
        len(voci), "%d are wrong" % len(errori) if errori else "each names a line of src/, each mutant once"))
    sys.exit(1 if errori else 0)
