#!/usr/bin/env python3
"""No list or name kept by hand goes stale: the checks of what a rename or a
new stage leaves behind.

    elenchi.py [ROOT]     0 when every list and name holds; else 1, naming each

- every stage of .ci/run (a function stadio_NAME) is in stadi=() or in
  solo_per_nome=(), and those lists name only stages;
- every source file that tests/mutanti/ names in a string ("decimale.cpp",
  as src/ names it) is a file of src/;
- every package that the tests alone need (.ci/debian/control's
  Build-Depends marked <!nocheck>) is in the README's set-up, in
  .ci/pacchetti.sh and among the RPM recipe's BuildRequires;
- every file that a comment in src/, tests/ or fuzz/ names is a file of the
  tree: by its path (from the root, the comment's folder or src/), by its
  name alone where the comment gives no folder, or a file that the build
  makes (an OUTPUT of a CMake file, or what configure_file writes).

Each check first runs on a small fixture, in the state where a maintainer
meets the slip (a stage unlisted, a file renamed), and must find it there.
"""
import os
import re
import sys

from albero import file_dell_albero

RADICE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# A file's name, as comments give it: a word, a dot, one of these endings.
NOME_DI_FILE = re.compile(r"(?<![\w./-])([\w./-]*\w\.(?:cpp|hpp|h|c|py|txt|md|cmake|sh|json|inc|toml|spec|in))(?!\w)")


def leggi(percorso):
    with open(os.path.join(RADICE, percorso), encoding="utf-8", errors="replace") as f:
        return f.read()


def stadi_non_elencati(ci, dove=".ci/run"):
    """The stages of a .ci/run text that neither list names, and the names
    of the lists that are no stage."""
    def elenco(nome):
        m = re.search(r"^%s=\(([^)]*)\)" % nome, ci, re.M)
        return m.group(1).split() if m else None
    errori = []
    stadi, per_nome = elenco("stadi"), elenco("solo_per_nome")
    if stadi is None or per_nome is None:
        return ["%s: no list stadi=(...) or solo_per_nome=(...)" % dove]
    funzioni = re.findall(r"^stadio_(\w+)\(\)", ci, re.M)
    errori += ["%s: the stage %s is in neither stadi=() nor solo_per_nome=(): it would run neither in order nor by "
               "--list" % (dove, s) for s in funzioni if s not in stadi + per_nome]
    errori += ["%s: %s is listed, and is no stage (no function stadio_%s)" % (dove, s, s)
               for s in stadi + per_nome if s not in funzioni]
    return errori


def sorgenti_dei_mutanti(testi, esiste):
    """The source files that the mutants' scripts name in a string, as src/
    names them, and that esiste(path under src/) does not find."""
    return ["%s: names %s, which is no file of src/" % (percorso, nome)
            for percorso, testo in testi for nome in re.findall(r'"((?:\w+/)*[A-Za-z]\w*\.(?:cpp|hpp))"', testo)
            if not esiste(nome)]


def commenti(percorso, testo):
    """The comments of a source file: (line, text)."""
    segno = "//" if percorso.endswith((".cpp", ".hpp", ".h", ".c")) else "#"
    trovati = []
    for numero, riga in enumerate(testo.split("\n"), 1):
        dove = riga.find(segno)
        if dove >= 0:
            trovati.append((numero, riga[dove + len(segno):]))
    return trovati


def nomi_nei_commenti(sorgenti, noti, generati):
    """The files named in comments that are not files of the tree. sorgenti:
    (path, text); noti: every file of the tree; generati: the names that
    the CMake files give, which the build makes."""
    per_nome = {os.path.basename(p) for p in noti}
    errori = []
    for percorso, testo in sorgenti:
        for numero, commento in commenti(percorso, testo):
            for nome in NOME_DI_FILE.findall(commento):
                nome = nome.rstrip(".")
                candidati = {nome, os.path.normpath(os.path.join(os.path.dirname(percorso), nome)),
                             os.path.join("src", nome)}
                if candidati & noti or ("/" not in nome and (nome in per_nome or nome in generati)):
                    continue
                errori.append("%s:%d: the comment names %s, which is no file of the tree" % (percorso, numero, nome))
    return errori


def pacchetti_dei_test(control, readme, pacchetti, ricetta):
    """The packages that the tests alone need (Debian's Build-Depends marked
    <!nocheck>) that the README's set-up, the CI's installer or the RPM
    recipe's BuildRequires does not name: the lists agree, or a newcomer, the
    CI or a packager skips the tests that need it."""
    dipendenze = re.search(r"^Build-Depends:(.*(?:\n .*)*)", control, re.M)
    dei_test = re.findall(r"([\w.+-]+)\s*<!nocheck>", dipendenze.group(1)) if dipendenze else []
    impianto = re.search(r"On a fresh clone \((.*?)\):", readme, re.S)
    nel_readme = set(re.findall(r"`([\w.+-]+)`", impianto.group(1))) if impianto else set()
    nel_ci = set(re.findall(r"^\s*serve \S+ ([\w.+-]+)$", pacchetti, re.M))
    nella_ricetta = set(re.findall(r"^BuildRequires:\s*([\w.+-]+)", ricetta, re.M))
    errori = []
    for pacchetto in dei_test:
        for dove, insieme in (("README.md's set-up", nel_readme), (".ci/pacchetti.sh", nel_ci),
                              ("packaging/rpm/spesa.spec's BuildRequires", nella_ricetta)):
            if pacchetto not in insieme:
                errori.append("%s lacks %s, which .ci/debian/control names for the tests" % (dove, pacchetto))
    return errori if dei_test else [".ci/debian/control: no Build-Depends marked <!nocheck>"]


def prove():
    """Each check on a fixture that holds the slip: it must be found."""
    errori = []
    ci = "stadi=(format test)\nsolo_per_nome=(floats)\nstadio_format() {\n}\nstadio_test() {\n}\n" \
         "stadio_floats() {\n}\nstadio_nuovo() {\n}\n"
    if not any("stage nuovo" in e for e in stadi_non_elencati(ci)):
        errori.append("the check of the stages does not find a stage left out of both lists")
    rinominato = [("tests/mutanti/mutanti.py", 'if nome in ("decimale.cpp", "decimale_testo.hpp"):')]
    if len(sorgenti_dei_mutanti(rinominato, lambda n: n == "decimale_testo.hpp")) != 1:
        errori.append("the check of the mutants' names does not find a file of src/ renamed")
    commento = [("src/numero.cpp", "x();  // decimale.cpp does the rest, as src/piattaforma/pausa.hpp says\n")]
    trovati = nomi_nei_commenti(commento, {"src/numero.cpp", "src/piattaforma/pausa.hpp"}, set())
    if trovati != ["src/numero.cpp:1: the comment names decimale.cpp, which is no file of the tree"]:
        errori.append("the check of the comments' names finds %r after a rename" % trovati)
    control = "Build-Depends: cmake,\n strace <!nocheck>, tmux <!nocheck>\n"
    trovati = pacchetti_dei_test(control, "On a fresh clone (with `cmake` and `strace`):", "    serve strace strace\n"
                                 "    serve tmux tmux\n", "BuildRequires:  strace\nBuildRequires:  tmux\n")
    if trovati != ["README.md's set-up lacks tmux, which .ci/debian/control names for the tests"]:
        errori.append("the check of the tests' packages finds %r where the README lacks one" % trovati)
    return errori


def controlla():
    tutti = file_dell_albero(RADICE)
    noti = set(tutti)
    errori = stadi_non_elencati(leggi(".ci/run"))
    mutanti = [(p, leggi(p)) for p in tutti if p.startswith("tests/mutanti/") and p.endswith(".py")]
    errori += sorgenti_dei_mutanti(mutanti, lambda n: os.path.join("src", n) in noti)
    cmake = "\n".join(leggi(p) for p in tutti if p.endswith(("CMakeLists.txt", ".cmake")))
    # What the build makes: the OUTPUT of a command or a file(CONFIGURE),
    # the second argument of configure_file.
    generati = {os.path.basename(n) for n in re.findall(r"\bOUTPUT\s+(\S+)", cmake) +
                re.findall(r"configure_file\(\S+\s+(\S+)", cmake)}
    sorgenti = [(p, leggi(p)) for p in tutti if p.startswith(("src/", "tests/", "fuzz/"))
                and not p.startswith("fuzz/corpus/") and
                p.endswith((".cpp", ".hpp", ".h", ".c", ".py", ".sh", ".cmake", "CMakeLists.txt"))]
    errori += nomi_nei_commenti(sorgenti, noti, generati)
    errori += pacchetti_dei_test(leggi(".ci/debian/control"), leggi("README.md"), leggi(".ci/pacchetti.sh"),
                                 leggi("packaging/rpm/spesa.spec"))
    return errori


if __name__ == "__main__":
    trovati = prove() + controlla()
    for riga in trovati:
        print(riga)
    print("the stages, the mutants' sources, the tests' packages and the files that comments name: %s" %
          ("%d slips" % len(trovati) if trovati else "every one holds"))
    sys.exit(1 if trovati else 0)
