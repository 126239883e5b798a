#!/usr/bin/env python3
"""Every name a document gives exists: paths, presets, labels, CI stages,
switches and targets.

    documenti.py [ROOT]     0 when every name is found; else 1, naming each

The documents are README.md, CONTRIBUTING.md, doc/*.md, bench/README.md
and tests/mutanti/README.md. A name is read from what they set as code (between
backticks, or in an indented block):

- a path under a folder of the tree (src/, tests/, doc/, ...) or a file at
  its root must exist (a * in it is a pattern that must match, and so is a
  placeholder in capitals, such as TARGET), and so must a source file
  named as src/ names it (piattaforma/pausa_posix.cpp);
- --preset NAME, and a name in backticks on a line that speaks of a preset
  (or in the first column of a table whose first heading says preset), must
  be a preset of CMakePresets.json;
- ctest's -L NAME and a name on a line about a label, or in a table of
  labels, must be a label of a test;
- .ci/run NAME and a name on a line about a stage must be a stage of .ci/run;
- SPESA_NAME must be read somewhere outside the documents;
- --target NAME must be a target of the build.
"""
import glob
import json
import os
import re
import sys

from albero import file_dell_albero

RADICE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CARTELLE = ("src/", "tests/", "doc/", "bench/", "cmake/", "packaging/", "fuzz/", ".ci/")
FILE_ALLA_RADICE = ("README.md", "NEWS.md", "CONTRIBUTING.md", "LICENSE", "CMakeLists.txt", "CMakePresets.json", ".clang-format", ".clang-tidy")


def leggi(percorso):
    with open(os.path.join(RADICE, percorso), encoding="utf-8", errors="replace") as f:
        return f.read()


def documenti():
    trovati = ["README.md", "CONTRIBUTING.md", "bench/README.md", "tests/mutanti/README.md"]
    trovati += sorted(os.path.relpath(p, RADICE) for p in glob.glob(os.path.join(RADICE, "doc", "*.md")))
    return trovati


def nomi_conosciuti():
    preset = json.loads(leggi("CMakePresets.json"))
    preset = {p["name"] for tipo in ("configurePresets", "buildPresets", "testPresets", "packagePresets",
                                      "workflowPresets") for p in preset.get(tipo, [])}
    ci = leggi(".ci/run")
    stadi = set(re.search(r"^stadi=\(([^)]*)\)", ci, re.M).group(1).split())
    stadi |= set(re.findall(r"^stadio_(\w+)\(\)", ci, re.M))
    cmake = [p for p in file_dell_albero(RADICE) if p.endswith("CMakeLists.txt") or p.endswith(".cmake")]
    testo_cmake = "\n".join(leggi(p) for p in cmake)
    etichette = set(re.findall(r"\bLABELS\s+(\w+)", testo_cmake))
    etichette |= set(re.findall(r"spesa_casi\((\w+)", testo_cmake))
    bersagli = set(re.findall(r"add_(?:executable|library|custom_target)\((\w+)", testo_cmake))
    bersagli |= {b + "_" + s for b in ("fuzz", "ripeti") for s in ("prezzo", "dialogo", "testo", "utf16")}
    return preset, stadi, etichette, bersagli


def spans(testo):
    """The code spans of a text, by CommonMark's rule: a run of backticks
    opens one, and the next run of the same length closes it; whatever
    stands between, a | or a shorter run of backticks included, is its
    text. A run that nothing closes is text itself. (offset, text) each."""
    trovati, corse = [], [(m.start(), m.end()) for m in re.finditer(r"`+", testo)]
    i = 0
    while i < len(corse):
        inizio, fine = corse[i]
        chiusa = next((j for j in range(i + 1, len(corse)) if corse[j][1] - corse[j][0] == fine - inizio), None)
        if chiusa is None:
            i += 1
            continue
        trovati.append((inizio, testo[fine:corse[chiusa][0]]))
        i = chiusa + 1
    return trovati


def codice(testo):
    """What a document sets as code: (line number, text, the line, the
    heading of its column when the line is a row of a table). A span
    between backticks may run over two lines."""
    righe = testo.split("\n")
    pezzi = []
    for numero, riga in enumerate(righe, 1):
        if riga.startswith("    ") and not riga.lstrip().startswith(("-", "*")):
            pezzi.append((numero, riga.strip(), riga, None))
    intestazione, di_una_tabella = None, set()
    for numero, riga in enumerate(righe, 1):
        if riga.startswith("|"):
            di_una_tabella.add(numero)
            nel_codice = spans(riga)
            if intestazione is None:
                intestazione = [c.strip().lower() for c in riga.strip().strip("|").split("|")]
            for dove, pezzo in nel_codice:
                # The cell is told by the bars before the span that stand
                # outside every span.
                colonna = sum(1 for i, c in enumerate(riga[:dove]) if c == "|" and
                              not any(d < i < d + len(t) + 2 for d, t in nel_codice)) - 1
                titolo = intestazione[colonna] if 0 <= colonna < len(intestazione) else ""
                pezzi.append((numero, pezzo.strip(), riga, titolo))
        else:
            intestazione = None
    for dove, pezzo in spans(testo):
        numero = testo.count("\n", 0, dove) + 1
        if numero not in di_una_tabella:
            pezzi.append((numero, " ".join(pezzo.split()), righe[numero - 1], None))
    return pezzi


def prova_del_lettore():
    """The reader on a small document: a span that holds | or a backtick,
    in prose and in a table, leaves every later span read as it stands."""
    documento = ("`||` and ``a`b``, then `src/non_esiste.cpp`\n\n| file | note |\n|---|---|\n"
                 "| `x|y` | `piattaforma/non_esiste.cpp:12` |\n")
    letti = [(n, p, t) for n, p, _, t in codice(documento)]
    attesi = [(5, "x|y", "file"), (5, "piattaforma/non_esiste.cpp:12", "note"), (1, "||", None), (1, "a`b", None),
              (1, "src/non_esiste.cpp", None)]
    return [] if letti == attesi else ["the reader of code spans reads %r as %r" % (documento, letti)]


def controlla():
    preset, stadi, etichette, bersagli = nomi_conosciuti()
    tutti = file_dell_albero(RADICE)
    fuori_dai_documenti = "\n".join(leggi(p) for p in tutti
                                    if not p.endswith(".md") and os.path.isfile(os.path.join(RADICE, p))
                                    and not p.endswith((".bin", ".png")))
    errori = []
    for documento in documenti():
        for numero, pezzo, riga, intestazione in codice(leggi(documento)):
            dove = "%s:%d" % (documento, numero)
            for percorso in re.findall(r"(?<![\w./~-])((?:%s)[\w.*/+-]*|(?:%s)\b)" % (
                    "|".join(re.escape(c) for c in CARTELLE), "|".join(re.escape(f) for f in FILE_ALLA_RADICE)),
                    pezzo):
                percorso = percorso.rstrip(".,:;")
                # A placeholder in capitals (TARGET, NAME) stands for any name.
                modello = re.sub(r"(?<![a-z])[A-Z]{2,}(?![a-z])", "*", percorso)
                if not glob.glob(os.path.join(RADICE, modello)):
                    errori.append("%s: no file %s" % (dove, percorso))
            # A source file named as src/ names it, without the folder
            # (piattaforma/pausa_posix.cpp, lista.cpp:6).
            if re.fullmatch(r"[\w/]+\.(?:cpp|hpp)(?::\d+)?", pezzo) and not pezzo.startswith(CARTELLE):
                nel_sorgente = pezzo.split(":")[0]
                if not os.path.isfile(os.path.join(RADICE, "src", nel_sorgente)) and \
                        not os.path.isfile(os.path.join(RADICE, nel_sorgente)):
                    errori.append("%s: no file src/%s" % (dove, nel_sorgente))
            for nome in re.findall(r"--preset[ =](\S+)", pezzo):
                if nome.strip("'\"") not in preset:
                    errori.append("%s: no preset %s" % (dove, nome))
            for nome in re.findall(r"-L '?([\w|]+)'?", pezzo) if "ctest" in pezzo else ():
                for e in nome.split("|"):
                    if e not in etichette:
                        errori.append("%s: no label %s" % (dove, e))
            m = re.search(r"\.ci/run((?: +[\w-]+)+)", pezzo)
            if m:
                for s in m.group(1).split():
                    if not s.startswith("-") and s not in stadi:
                        errori.append("%s: no stage %s" % (dove, s))
            for nome in re.findall(r"--target (\w+)", pezzo):
                if nome not in bersagli:
                    errori.append("%s: no target %s" % (dove, nome))
            for nome in re.findall(r"\bSPESA_[A-Z0-9_]+", pezzo):
                if nome not in fuori_dai_documenti:
                    errori.append("%s: %s is read nowhere" % (dove, nome))
            # A bare name in a column, or on a line, about presets, labels
            # or stages.
            if re.fullmatch(r"[a-z0-9][a-z0-9_-]*", pezzo):
                for parola, insieme in (("preset", preset), ("label", etichette), ("stage", stadi)):
                    if intestazione is not None:
                        su_questo = re.search(r"\b%s\b" % parola, intestazione)
                    else:
                        prosa = re.sub(r"`[^`]*`", "", riga)
                        su_questo = re.search(r"\b%ss?\b" % parola, prosa, re.I)
                    if su_questo and pezzo not in insieme:
                        errori.append("%s: no %s %s" % (dove, parola, pezzo))
    return errori


if __name__ == "__main__":
    trovati = prova_del_lettore() + controlla()
    for riga in trovati:
        print(riga)
    print("%d documents: %s" % (len(documenti()), "%d names not found" % len(trovati) if trovati else
                                "every name found"))
    sys.exit(1 if trovati else 0)
