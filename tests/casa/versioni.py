#!/usr/bin/env python3
"""The version and the changelog agree everywhere they stand.

    versioni.py ROOT CMAKE    0 when they do; else 1, naming each place

The version is project(VERSION) in CMakeLists.txt. NEWS.md's newest entry
must be of it, so that no version ships without saying what changed. The
RPM build recipe is read by rpmbuild as it stands, before any configure: its
Version is that one, and its %changelog is the one that
cmake/cambiamenti.cmake makes of NEWS.md, as the packages' are made.

What users read (the texts of src/messaggi.hpp and the manuals) is
recorded as the last release shipped it in packaging/rilasciato.txt: when
one of those files differs, NEWS.md must say so for the coming version,
under "## VERSION (unreleased)" above the released ones, with an item.
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

MANUTENTORE = "spesa maintainers <spesa-maintainers@localhost.invalid>"


def leggi(radice, percorso):
    with open(os.path.join(radice, percorso), encoding="utf-8") as f:
        return f.read()


def novita_da_dire(radice, notizie):
    """The files that users read and that differ from the last release's,
    when NEWS.md says nothing for the coming version."""
    righe = [r for r in leggi(radice, "packaging/rilasciato.txt").splitlines() if r and not r.startswith("#")]
    rilasciata, registrati = righe[0], [r.split(None, 1) for r in righe[1:]]
    cambiati = []
    for impronta, percorso in registrati:
        with open(os.path.join(radice, percorso), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != impronta:
                cambiati.append(percorso)
    prossima = re.search(r"^## [0-9.]+ \(unreleased\)\n((?:(?!## ).*\n)*)", notizie, re.M)
    if not cambiati or (prossima and re.search(r"^- \S", prossima.group(1), re.M)):
        return []
    return ["NEWS.md: %s differ%s from %s's, as packaging/rilasciato.txt records it; say what a user will notice "
            "under \"## NEXT_VERSION (unreleased)\", above the released versions" %
            (", ".join(cambiati), "s" if len(cambiati) == 1 else "", rilasciata)]


def principale(radice, cmake):
    errori = []
    versione = re.search(r"^    VERSION ([0-9.]+)$", leggi(radice, "CMakeLists.txt"), re.M).group(1)
    testo_notizie = leggi(radice, "NEWS.md")
    notizie = re.search(r"^## ([0-9.]+) \(\d", testo_notizie, re.M)
    if not notizie or notizie.group(1) != versione:
        errori.append("NEWS.md: the newest entry is of %s, the project is %s (CMakeLists.txt): say what changed" %
                      (notizie.group(1) if notizie else "no version", versione))
    ricetta = leggi(radice, "packaging/rpm/spesa.spec")
    nella_ricetta = re.search(r"^Version:\s+(\S+)$", ricetta, re.M)
    if not nella_ricetta or nella_ricetta.group(1) != versione:
        errori.append("packaging/rpm/spesa.spec: Version %s, the project is %s" %
                      (nella_ricetta.group(1) if nella_ricetta else "missing", versione))
    with tempfile.TemporaryDirectory() as cartella:
        uscita = os.path.join(cartella, "changelog")
        subprocess.run([cmake, "-DNOTIZIE=" + os.path.join(radice, "NEWS.md"), "-DFORMATO=rpm",
                        "-DMANUTENTORE=" + MANUTENTORE, "-DUSCITA=" + uscita, "-P",
                        os.path.join(radice, "cmake", "cambiamenti.cmake")], check=True)
        with open(uscita, encoding="utf-8") as f:
            atteso = f.read()
    visto = ricetta.split("\n%changelog\n", 1)[1] if "\n%changelog\n" in ricetta else ""
    if visto != atteso:
        errori.append("packaging/rpm/spesa.spec: its %%changelog is not the one NEWS.md makes; put in its place the "
                      "output of: cmake -DNOTIZIE=NEWS.md -DFORMATO=rpm -DMANUTENTORE=\"%s\" -DUSCITA=FILE "
                      "-P cmake/cambiamenti.cmake" % MANUTENTORE)
    errori += novita_da_dire(radice, testo_notizie)
    for riga in errori:
        print(riga)
    print("version %s: %s" % (versione, "%d places disagree" % len(errori) if errori else
                              "NEWS.md, the recipe and its changelog agree"))
    return 1 if errori else 0


if __name__ == "__main__":
    sys.exit(principale(os.path.abspath(sys.argv[1]), sys.argv[2]))
