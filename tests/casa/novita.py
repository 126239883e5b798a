#!/usr/bin/env python3
"""NEWS.md is asked for at every change that users may notice, mid-cycle as
much as right after a release.

    novita.py [ROOT]                    0 when the last change is recorded; else 1, naming NEWS.md
    novita.py --annota [ROOT]           records a change that NEWS.md has a new word for
    novita.py --annota --nessuna [ROOT] records a change that users will not notice

What users may notice is the program (every file of src/) and the two
manuals. packaging/novita.txt records, a line a change, a short hash of
each of the three and of NEWS.md's coming version (its "## VERSION
(unreleased)" section), or "-" for a change marked as needing no word:

    SRC EN IT NEWS

The check fails when src/ or a manual differs from the last line. --annota
writes the line, and refuses when NEWS.md's coming version says nothing
that it did not say at the last change recorded with a word: an old item
cannot stand for a new change. A maintainer's work is one item in NEWS.md
and one command, or the command with --nessuna. In a source archive, where
no git repository is, the check is skipped: a distribution's patches are
its own.
"""
import hashlib
import os
import re
import shutil
import sys
import tempfile

from albero import file_dell_albero, file_di_git

REGISTRO = "packaging/novita.txt"
MANUALI = ("doc/spesa.1.in", "doc/it/spesa.1.in")
NESSUNA = "-"


def impronta(dati):
    return hashlib.sha256(dati).hexdigest()[:8]


def stato(radice, file=None):
    """The hashes of the program, of each manual and of NEWS.md's coming
    version (None where NEWS.md has none, or no item in it)."""
    file = sorted(p for p in (file if file is not None else file_dell_albero(radice)) if p.startswith("src/"))
    programma = hashlib.sha256()
    for percorso in file:
        with open(os.path.join(radice, percorso), "rb") as f:
            programma.update(percorso.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    manuali = []
    for percorso in MANUALI:
        with open(os.path.join(radice, percorso), "rb") as f:
            manuali.append(impronta(f.read()))
    with open(os.path.join(radice, "NEWS.md"), encoding="utf-8") as f:
        prossima = re.search(r"^## [0-9.]+ \(unreleased\)\n((?:(?!## ).*\n)*)", f.read(), re.M)
    notizie = impronta(prossima.group(1).strip().encode()) \
        if prossima and re.search(r"^- \S", prossima.group(1), re.M) else None
    return [programma.hexdigest()[:8]] + manuali, notizie


def registro(radice):
    percorso = os.path.join(radice, REGISTRO)
    if not os.path.exists(percorso):
        return []
    with open(percorso, encoding="utf-8") as f:
        return [r.split() for r in f.read().splitlines() if r.strip() and not r.startswith("#")]


def controlla(radice, file=None):
    righe = registro(radice)
    attuale, _ = stato(radice, file)
    errori = ["%s: line %d is not SRC EN IT NEWS" % (REGISTRO, n) for n, r in enumerate(righe, 1) if len(r) != 4]
    if errori:
        return errori
    con_parola = [r[3] for r in righe if r[3] != NESSUNA]
    errori += ["%s: a line records NEWS.md's coming version as it was at an earlier change: each change with a word "
               "has a word of its own" % REGISTRO for a, b in zip(con_parola, con_parola[1:]) if a == b]
    ultimo = righe[-1][:3] if righe else None
    if ultimo != attuale:
        nomi = ("src/", MANUALI[0], MANUALI[1])
        cambiati = [n for k, n in enumerate(nomi) if ultimo is None or ultimo[k] != attuale[k]]
        errori.append("NEWS.md: %s changed since the last change that %s records: say a word of it under "
                      "\"## VERSION (unreleased)\" in NEWS.md and run python3 tests/casa/novita.py --annota; for a "
                      "change that users will not notice, python3 tests/casa/novita.py --annota --nessuna" %
                      (" and ".join(cambiati), REGISTRO))
    return errori


def annota(radice, nessuna, file=None):
    """Writes the line of this change; the reason why not, or None. A word
    of NEWS.md is new when it is not the last one recorded; one written
    with src/ and the manuals as they were is recorded all the same, so that
    it cannot stand for a later change."""
    righe = registro(radice)
    attuale, notizie = stato(radice, file)
    con_parola = [r[3] for r in righe if r[3] != NESSUNA]
    nuova = notizie is not None and (not con_parola or con_parola[-1] != notizie)
    if righe and righe[-1][:3] == attuale and (nessuna or not nuova):
        return "%s: this change is recorded already" % REGISTRO
    if not nessuna and notizie is None:
        return "NEWS.md has no \"## VERSION (unreleased)\" with an item: say there what a user will notice"
    if not nessuna and not nuova:
        return ("NEWS.md says nothing new since the last change recorded with a word: add an item under "
                "\"## VERSION (unreleased)\", or mark this change with --nessuna")
    percorso = os.path.join(radice, REGISTRO)
    nuovo = not os.path.exists(percorso)
    with open(percorso, "a", encoding="utf-8") as f:
        if nuovo:
            f.write("# A line a change that users may notice: the hashes of src/, of the two manuals and of\n"
                    "# NEWS.md's coming version (- where none was needed). tests/casa/novita.py writes them.\n")
        f.write(" ".join(attuale + [NESSUNA if nessuna else notizie]) + "\n")
    return None


def prova():
    """The check in a small tree in the middle of a cycle, an item already
    under the coming version: a changed text fails, the old item does not
    stand for it, a new item and the command make it pass, and so does the
    mark of a change that needs none."""
    errori = []
    radice = tempfile.mkdtemp()
    try:
        file = ["src/messaggi.hpp", "doc/spesa.1.in", "doc/it/spesa.1.in", "NEWS.md"]
        for p in file:
            os.makedirs(os.path.dirname(os.path.join(radice, p)) or radice, exist_ok=True)
            with open(os.path.join(radice, p), "w", encoding="utf-8") as f:
                f.write("## 1.1.0 (unreleased)\n\n- An old item.\n\n## 1.0.0 (2026-12-18)\n\n- First.\n"
                        if p == "NEWS.md" else "text of %s\n" % p)
        os.makedirs(os.path.join(radice, "packaging"))
        annota(radice, False, file)

        def scrivi(p, testo, modo="a"):
            with open(os.path.join(radice, p), modo, encoding="utf-8") as f:
                f.write(testo)
        scrivi("src/messaggi.hpp", "a prompt changed\n")
        if not any(e.startswith("NEWS.md: src/ changed") for e in controlla(radice, file)):
            errori.append("a changed text in the middle of a cycle is not asked for in NEWS.md")
        if annota(radice, False, file) is None:
            errori.append("the old item of the coming version stood for a new change")
        scrivi("NEWS.md", "## 1.1.0 (unreleased)\n\n- A new item.\n- An old item.\n\n## 1.0.0 (2026-12-18)\n\n"
               "- First.\n", "w")
        if annota(radice, False, file) is not None or controlla(radice, file):
            errori.append("a new item and --annota do not make the change whole: %r" % controlla(radice, file))
        scrivi("doc/it/spesa.1.in", "a typo mended\n")
        if annota(radice, True, file) is not None or controlla(radice, file):
            errori.append("--nessuna does not record a change that needs no word")
    finally:
        shutil.rmtree(radice)
    return errori


if __name__ == "__main__":
    argomenti = [a for a in sys.argv[1:] if not a.startswith("--")]
    radice = os.path.abspath(argomenti[0] if argomenti else
                             os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    if "--annota" in sys.argv[1:]:
        perche = annota(radice, "--nessuna" in sys.argv[1:])
        print(perche or "%s: this change recorded" % REGISTRO)
        sys.exit(1 if perche else 0)
    if file_di_git(radice) is None:
        # A source archive, as a distribution builds it: its patches are
        # its own, and the record is the developers'.
        print("skipped: not a git tree: packaging/novita.txt records the developers' changes, not a distribution's")
        sys.exit(77)
    trovati = prova() + controlla(radice)
    for riga in trovati:
        print(riga)
    print("%s: %s" % (REGISTRO, "%d slips" % len(trovati) if trovati else "the last change is recorded"))
    sys.exit(1 if trovati else 0)
