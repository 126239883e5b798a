#!/usr/bin/env python3
"""The two manuals kept in step, paragraph by paragraph, as translation
tools keep a translation beside its source.

    manuali.py [ROOT]             0 when every paragraph is in step; else 1, naming each
    manuali.py --accoppia [ROOT]  writes each pair's hashes anew, once both are as they should be

The English manual (doc/spesa.1.in) is the source, the Italian one
(doc/it/spesa.1.in) its translation: both have the same paragraphs in the
same order (each begins at .SH, .SS, .PP, .TP, .IP or .LP; what comes before
the first is one more). Before each of its paragraphs the Italian manual
keeps a comment with a short hash of the English paragraph and one of its
own, as the pair stood when it was last made whole:

    .\\" en 1a2b3c4d it 5e6f7a8b

A paragraph changed in one manual alone then fails, naming the other and
the paragraph: change the twin too, or, where the change needs none (a
typo, a line reflowed), say so by writing the hashes anew with --accoppia.
Comments and the blanks between words do not count.
"""
import hashlib
import os
import re
import sys

INGLESE = "doc/spesa.1.in"
ITALIANO = "doc/it/spesa.1.in"
INIZIO = re.compile(r"^\.(?:SH|SS|PP|TP|IP|LP)\b")
COPPIA = re.compile(r'^\.\\" en ([0-9a-f]{8}) it ([0-9a-f]{8})$')


def paragrafi(testo):
    """Each paragraph: (line where it begins, its lines, the pair's comment
    before it or None). A comment of a pair belongs to the paragraph after it."""
    trovati, righe, inizio, coppia, prossima = [], [], 1, None, None
    for numero, riga in enumerate(testo.split("\n"), 1):
        m = COPPIA.match(riga)
        if m:
            prossima = (m.group(1), m.group(2))
            continue
        if INIZIO.match(riga) and righe:
            trovati.append((inizio, righe, coppia))
            righe = []
        if not righe:
            inizio, coppia, prossima = numero, prossima, None
        righe.append(riga)
    trovati.append((inizio, righe, coppia))
    return trovati


def impronta(righe):
    """A short hash of a paragraph's text: its comments left out, its blanks one."""
    testo = " ".join(" ".join(r.split()) for r in righe if not r.startswith('.\\"') and r.strip())
    return hashlib.sha256(testo.encode()).hexdigest()[:8]


def controlla(inglese, italiano, nomi=(INGLESE, ITALIANO)):
    """What is out of step between the two manuals' texts."""
    en, it = paragrafi(inglese), paragrafi(italiano)
    if len(en) != len(it):
        return ["%s has %d paragraphs and %s %d: each paragraph has its twin, in the same order" %
                (nomi[0], len(en), nomi[1], len(it))]
    errori = []
    for n, ((riga_en, testo_en, _), (riga_it, testo_it, coppia)) in enumerate(zip(en, it)):
        dove = "paragraph %d (%s:%d, %s:%d)" % (n, nomi[0], riga_en, nomi[1], riga_it)
        if coppia is None:
            errori.append("%s: no pair's comment before it in %s; run manuali.py --accoppia once the two say the "
                          "same" % (dove, nomi[1]))
            continue
        cambiato_en, cambiato_it = impronta(testo_en) != coppia[0], impronta(testo_it) != coppia[1]
        if cambiato_en and not cambiato_it:
            errori.append("%s: changed in %s alone; say the same in %s, then run manuali.py --accoppia (or run it "
                          "alone where the change needs no translation)" % (dove, nomi[0], nomi[1]))
        elif cambiato_it and not cambiato_en:
            errori.append("%s: changed in %s alone; say the same in %s, then run manuali.py --accoppia (or run it "
                          "alone where the change needs no translation)" % (dove, nomi[1], nomi[0]))
        elif cambiato_en and cambiato_it:
            errori.append("%s: both changed since they were paired; once they say the same, run manuali.py "
                          "--accoppia" % dove)
    return errori


def accoppia(inglese, italiano):
    """The Italian text with each paragraph's pair's comment written anew."""
    en, it = paragrafi(inglese), paragrafi(italiano)
    if len(en) != len(it):
        raise SystemExit("the manuals have %d and %d paragraphs: make each paragraph's twin first" % (len(en), len(it)))
    righe = []
    for (_, testo_en, _), (_, testo_it, _) in zip(en, it):
        righe.append('.\\" en %s it %s' % (impronta(testo_en), impronta(testo_it)))
        righe += testo_it
    return "\n".join(righe)


def prova():
    """The check on a small pair, made whole and then changed on one side
    alone, and on the other: each change is found, naming its twin."""
    en = ".TH X 1\n.SH NAME\nx \\- y\n.PP\nThe rest of its line is dropped.\n"
    it = ".TH X 1\n.SH NOME\nx \\- y\n.PP\nIl resto della riga viene scartato.\n"
    it = accoppia(en, it)
    errori = [] if controlla(en, it) == [] else ["the pair made whole is out of step: %r" % controlla(en, it)]
    solo_en = controlla(en.replace("is dropped", "is kept as the next product"), it)
    if len(solo_en) != 1 or "changed in %s alone" % INGLESE not in solo_en[0] or "%s:4," % INGLESE not in solo_en[0]:
        errori.append("an English paragraph changed alone is found as %r" % solo_en)
    solo_it = controlla(en, it.replace("viene scartato", "resta"))
    if len(solo_it) != 1 or "changed in %s alone" % ITALIANO not in solo_it[0]:
        errori.append("an Italian paragraph changed alone is found as %r" % solo_it)
    return errori


if __name__ == "__main__":
    argomenti = [a for a in sys.argv[1:] if a != "--accoppia"]
    radice = os.path.abspath(argomenti[0] if argomenti else
                             os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

    def leggi(p):
        with open(os.path.join(radice, p), encoding="utf-8") as f:
            return f.read()
    if "--accoppia" in sys.argv[1:]:
        appaiato = accoppia(leggi(INGLESE), leggi(ITALIANO))
        with open(os.path.join(radice, ITALIANO), "w", encoding="utf-8") as f:
            f.write(appaiato)
        print("%s: each paragraph paired anew with its twin in %s" % (ITALIANO, INGLESE))
        sys.exit(0)
    trovati = prova() + controlla(leggi(INGLESE), leggi(ITALIANO))
    for riga in trovati:
        print(riga)
    print("%d paragraphs of the two manuals: %s" % (len(paragrafi(leggi(INGLESE))),
                                                     "%d out of step" % len(trovati) if trovati else "in step"))
    sys.exit(1 if trovati else 0)
