#!/usr/bin/env python3
"""No protection flag twice on one compile or link line of a build's log.

    flag_una_volta.py LOG...    0 when none is; else 1, naming each line

cmake/protezioni.cmake adds a protection only where the distribution's
CXXFLAGS and LDFLAGS do not already name it. A build's verbose log
(cmake --build -v, or a distribution's, which is verbose) shows whether it
kept to that: a flag of the distribution's and the same one of the
project's would stand twice on the same line.
"""
import re
import shlex
import sys

# The protections, each by its name: the forms that turn one on or off,
# or choose its level, name the same protection.
PROTEZIONI = [
    ("stack protector", r"-f(no-)?stack-protector(-strong|-all)?"),
    ("stack clash protection", r"-f(no-)?stack-clash-protection"),
    ("control-flow protection", r"-fcf-protection(=.*)?"),
    ("branch protection", r"-mbranch-protection=.*"),
    ("fortified calls", r"-D_FORTIFY_SOURCE(=.*)?"),
    ("libstdc++ assertions", r"-D_GLIBCXX_ASSERTIONS"),
    ("position-independent code", r"-f(no-)?(PIE|pie)"),
    ("position-independent program", r"-(no-)?pie"),
    ("read-only relocations", r"(no)?relro"),
    ("binding at start", r"now|lazy"),
]
COMPILATORE = re.compile(r"(^|[\s/])(c\+\+|g\+\+|clang\+\+|[\w.-]+-g\+\+)(-\d+)?\s")


def argomenti(riga):
    """The line's arguments, those that -Wl, and -Wp, pass on split out."""
    try:
        parole = shlex.split(riga)
    except ValueError:
        parole = riga.split()
    fuori = []
    for parola in parole:
        if parola.startswith(("-Wl,", "-Wp,")):
            pezzi = parola.split(",")[1:]
            fuori += [p for p in pezzi if p != "-z"]
        else:
            fuori.append(parola)
    return fuori


def doppi(riga):
    visti = {}
    for argomento in argomenti(riga):
        for nome, schema in PROTEZIONI:
            if re.fullmatch(schema, argomento):
                visti.setdefault(nome, []).append(argomento)
    return {nome: forme for nome, forme in visti.items() if len(forme) > 1}


def principale(registri):
    righe = errori = 0
    for registro in registri:
        with open(registro, errors="replace") as f:
            for numero, riga in enumerate(f, 1):
                if not COMPILATORE.search(riga) or not re.search(r"\s-(c|o)\s", riga):
                    continue
                righe += 1
                for nome, forme in doppi(riga).items():
                    errori += 1
                    print("%s:%d: the %s stands %d times: %s" % (registro, numero, nome, len(forme), " ".join(forme)))
    print("%d compile and link lines read: %s" % (righe, "%d protections twice" % errori if errori else
                                                  "no protection twice"))
    return 1 if errori or not righe else 0


if __name__ == "__main__":
    sys.exit(principale(sys.argv[1:]))
