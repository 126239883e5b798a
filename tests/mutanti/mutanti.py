#!/usr/bin/env python3
"""Mutation testing of src/: does the test suite notice a broken line?

    tests/mutanti/mutanti.py [--seme N] [--quanti N] [--confini | --elencati] [--file NAME...]
                             [--solo NAME:LINE...] [--parte K/N] [--elenco]

Each mutant is one small change to one line of src/: a comparison flipped
(< and <=, > and >=, == and !=), a logical operator swapped (&& and ||), an
arithmetic one swapped (+ and -, ++ and --), true and false swapped, a
negation dropped, an integer constant moved by one, or a statement removed.
The sample is drawn with a fixed seed and gives every file its share: all
of a file's mutants when it has fewer than ten, else at least ten and a
part proportional to its size. --confini runs instead the whole boundary
class, no sample: every <, <=, > and >= made its neighbour, and every
integer constant (decimal, hexadecimal or a character) of a comparison or
of a named constant's definition moved by one. --parte K/N takes every
N-th mutant from the K-th, for N clones run side by side. --elencati runs
every mutant that tests/mutanti/equivalenti.txt lists, and nothing else:
each one the suite kills is reported as listed but killed, and the status
is then 1, since its entry says what is not so.

For each mutant the line is changed in place, the build in build/mutanti
(the release preset's settings) is brought up to date incrementally, and
the test suite runs, stopping at the first failure: first the labels whose
tests cover the mutated file (PRIMA), where most mutants die in seconds,
then the rest, the terminal cases included, and last what the CI's stages
check of that file beyond the suite (dopo_la_suite: the pause's sweeps, the
unit tests under memcheck). A mutant that does not compile is not counted. The file is
put back after every mutant, and on any way out.

A survivor that cannot change what a user sees is listed, with one line on
why, in tests/mutanti/equivalenti.txt; it is matched by file, original line
and mutated line, so the list survives edits elsewhere in a file. Where the
same text stands on several lines of a file, the entry says which one
(FILE#K, the K-th), so that one entry never excuses another place. The score
counts it neither as killed nor as surviving. The run prints one line per
mutant, then every survivor and the score; its status is 1 when a
non-equivalent mutant survived.

Run it on a clean src/ (it refuses otherwise), best in a clone of its own,
since it edits src/ as it goes: git clone . /tmp/m && python3 /tmp/m/tests/mutanti/mutanti.py
"""
import argparse
import concurrent.futures
import os
import random
import re
import signal
import subprocess
import sys
import time

RADICE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COSTRUZIONE = os.path.join(RADICE, "build", "mutanti")
EQUIVALENTI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "equivalenti.txt")

# Operators replaced where they stand between blanks, as the format writes
# every binary operator, so that < in a template or an include is not taken.
SCAMBI = [
    (" < ", " <= "), (" <= ", " < "), (" > ", " >= "), (" >= ", " > "),
    (" == ", " != "), (" != ", " == "),
    (" && ", " || "), (" || ", " && "),
    (" + ", " - "), (" - ", " + "),
    (" += ", " -= "), (" -= ", " += "),
]
PAROLE = [(r"\btrue\b", "false"), (r"\bfalse\b", "true"), (r"\+\+", "--"), (r"--", "++")]
# The labels whose tests cover each file, run first for its mutants.
PRIMA = {
    "piattaforma/pausa_posix.cpp": ["terminale"],
    "piattaforma/flussi_standard_posix.cpp": ["guasti", "terminale"],
    "piattaforma/flussi_standard.hpp": ["guasti", "e2e"],
    "main.cpp": ["e2e", "guasti"],
}
PRIMA_DI_SOLITO = ["unit", "corpus"]
# What the CI's stages check beyond the suite, run last for the mutants of
# the files they cover that the suite lets through: the pause's sweeps (the
# pausa stage), and the unit tests under memcheck (the valgrind stage), which
# see the strtod conversion read a byte never written.
TERMINALE = os.path.join(RADICE, "tests", "terminale", "terminale.py")
MEMCHECK = ["valgrind", "-q", "--error-exitcode=99", os.path.join(COSTRUZIONE, "tests", "spesa_test"), "--gtest_brief=1"]


def dopo_la_suite(nome):
    """The commands of the CI's stages that cover src/nome beyond the suite."""
    if nome == "piattaforma/pausa_posix.cpp":
        spazzate = subprocess.run([sys.executable, TERMINALE, "--spazzate"], stdout=subprocess.PIPE, text=True,
                                  check=True).stdout.split()
        return [[sys.executable, TERMINALE, os.path.join(COSTRUZIONE, "src", "spesa"), caso] for caso in spazzate]
    if nome in ("decimale.cpp", "decimale_testo.hpp"):
        return [MEMCHECK]
    return []


COSTANTE = re.compile(r"(?<![\w.'])(\d+)(?![\w.'])")
NEGAZIONE = re.compile(r"\(!(?!=)")
# Lines that hold a statement worth removing: an expression ending in ;
# that is not a declaration, a return, a jump or a closing brace.
ISTRUZIONE = re.compile(r"^\s*(?!return\b|break\b|continue\b|case\b|default\b|using\b|namespace\b|"
                        r"static_assert\b|const\b|constexpr\b|static\b|struct\b|class\b|enum\b|"
                        r"inline\b|template\b|typename\b|friend\b|explicit\b|virtual\b|extern\b|"
                        r"\}|//)[\w:.\->\[\]*&]+(\(|\s*[-+*/|&]?=[^=]|\+\+|--).*;\s*$")


def senza_testi(riga, caratteri=True):
    """The line with its string literals and comment blanked out, and its
    character literals too unless caratteri is False, so that nothing inside
    them is mutated."""
    riga = re.sub(r'"(?:\\.|[^"\\])*"', lambda m: " " * len(m.group(0)), riga)
    if caratteri:
        riga = re.sub(r"'(?:\\.|[^'\\])*'", lambda m: " " * len(m.group(0)), riga)
    dove = riga.find("//")
    return riga if dove < 0 else riga[:dove] + " " * (len(riga) - dove)


def scambi(riga, pulita, coppie):
    """Every (description, mutated line) that puts one operator of coppie in
    place of the other where it stands in the code of riga (pulita)."""
    return [("%r -> %r" % (vecchio.strip(), nuovo.strip()), riga[:m.start()] + nuovo + riga[m.end():])
            for vecchio, nuovo in coppie for m in re.finditer(re.escape(vecchio), pulita)]


def mutanti_della_riga(riga):
    """Every (description, mutated line) of one line of code."""
    pulita = senza_testi(riga)
    if pulita.lstrip().startswith(("#", "static_assert")) or not pulita.strip():
        return []
    fuori = scambi(riga, pulita, SCAMBI)

    def in_codice(inizio, fine, sostituto, descrizione):
        fuori.append((descrizione, riga[:inizio] + sostituto + riga[fine:]))

    for schema, nuovo in PAROLE:
        for m in re.finditer(schema, pulita):
            in_codice(m.start(), m.end(), nuovo, "%r -> %r" % (m.group(0), nuovo))
    for m in NEGAZIONE.finditer(pulita):
        in_codice(m.start(), m.end(), "(", "'!' dropped")
    for m in COSTANTE.finditer(pulita):
        valore = int(m.group(1))
        for altro in {valore + 1, valore - 1} - {-1}:
            in_codice(m.start(), m.end(), str(altro), "%d -> %d" % (valore, altro))
    if ISTRUZIONE.match(pulita):
        indent = riga[:len(riga) - len(riga.lstrip())]
        fuori.append(("statement removed", indent + "{}\n"))
    return fuori


# The boundary class, run whole rather than sampled: every <, <=, > and >=
# made its neighbour, and every integer constant (decimal, hexadecimal or a
# character) moved by one where a comparison or a named constant's
# definition uses it, since a limit defined once is compared elsewhere.
RELAZIONI = SCAMBI[:4]
INTERO = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F']+|\d[\d']*)[uUlL]*(?![\w.'])")
# A quote after a digit is a digit separator (1'000), not a character; a
# character may have its prefix (u'\n').
CARATTERE = re.compile(r"(?<![\w'])(?:u8|u|U|L)?'(\\.|[^'\\])'")
CONFRONTO = re.compile(r" (<|<=|>|>=|==|!=) ")
DEFINIZIONE = re.compile(r"\b(constexpr|const)\b[^=()]*=|std::array<")


def confini_della_riga(riga):
    """Every (description, mutated line) of the boundary class in one line."""
    con_caratteri = senza_testi(riga, caratteri=False)
    pulita = CARATTERE.sub(lambda m: " " * len(m.group(0)), con_caratteri)
    if pulita.lstrip().startswith(("#", "static_assert")) or not pulita.strip():
        return []
    fuori = scambi(riga, pulita, RELAZIONI)
    if not (CONFRONTO.search(pulita) or DEFINIZIONE.search(pulita)):
        return fuori
    for m in INTERO.finditer(pulita):
        testo = m.group(1).replace("'", "")
        valore = int(testo, 0) if not testo.startswith("0") or len(testo) == 1 or testo[1] in "xX" else int(testo, 8)
        for altro in sorted({valore + 1, valore - 1} - {-1}):
            if testo[1:2] in ("x", "X"):  # the same base, width and case
                cifre = testo[2:]
                scritto = testo[:2] + ("%0*x" if cifre.islower() else "%0*X") % (len(cifre), altro)
            else:
                scritto = str(altro)
            fuori.append(("%s -> %s" % (m.group(1), scritto), riga[:m.start(1)] + scritto + riga[m.end(1):]))
    # Character literals, found in the line with only strings and comment blanked.
    for m in CARATTERE.finditer(con_caratteri):
        for passo in ("- 1", "+ 1"):
            fuori.append(("%s %s" % (m.group(0), passo), riga[:m.start()] + "(%s %s)" % (m.group(0), passo) + riga[m.end():]))
    return fuori


def file_di_src():
    """Every source file under src/, by its path there (piattaforma/pausa_posix.cpp)."""
    src = os.path.join(RADICE, "src")
    nomi = sorted(os.path.relpath(os.path.join(cartella, f), src)
                  for cartella, _, file in os.walk(src) for f in file if f.endswith((".cpp", ".hpp")))
    # Only what the Linux x86-64 build compiles can be killed by its tests.
    return [f for f in nomi if not f.endswith(("_windows.cpp", "testo_neon.cpp", "testo_portabile.cpp"))]


def tutti_i_mutanti(nomi, della_riga=None):
    della_riga = della_riga or mutanti_della_riga
    per_file = {}
    for nome in nomi:
        with open(os.path.join(RADICE, "src", nome)) as f:
            righe = f.readlines()
        per_file[nome] = [(nome, i, righe[i], d, m) for i in range(len(righe)) for d, m in della_riga(righe[i])]
    return per_file


def campione(per_file, quanti, seme):
    """At least quanti mutants: all of a small file's, a fair share of each
    other file's, drawn with the seed."""
    caso = random.Random(seme)
    totale = sum(len(v) for v in per_file.values())
    scelti = []
    for nome in sorted(per_file):
        tutti = per_file[nome]
        if len(tutti) < 10:
            scelti += tutti
        else:
            parte = max(10, round(quanti * len(tutti) / totale))
            scelti += caso.sample(tutti, min(parte, len(tutti)))
    return scelti


def occorrenza(nome, i, righe):
    """Which line of its file with the same text line i is: 1 for the first."""
    return sum(1 for r in righe[:i + 1] if r.strip() == righe[i].strip())


def voci_equivalenti():
    """Each entry of equivalenti.txt as (line of its first row, file,
    occurrence or None, original, mutated)."""
    if not os.path.exists(EQUIVALENTI):
        return
    with open(EQUIVALENTI) as f:
        blocco = []
        for numero, riga in enumerate(f, 1):
            if riga.startswith("#") or not riga.strip():
                continue
            blocco.append((numero, riga.rstrip("\n")))
            if len(blocco) == 4:  # file, - original, + mutated, why
                (inizio, nome), (_, prima), (_, dopo), _ = blocco
                nome, _, k = nome.strip().partition("#")
                yield inizio, nome, int(k) if k else None, prima[2:].strip(), dopo[2:].strip()
                blocco = []


def problema_della_voce(nome, k, prima, dopo):
    """What is wrong with an entry, or None: it must name one line of src/
    (FILE when the original's text occurs once in the file, FILE#K for its
    K-th occurrence), and a mutant that this script makes of that line."""
    percorso = os.path.join(RADICE, "src", nome)
    if not os.path.isfile(percorso):
        return "src/%s does not exist" % nome
    with open(percorso) as sorgente:
        volte = sum(1 for r in sorgente if r.strip() == prima)
    if (k and not 1 <= k <= volte) or (not k and volte != 1):
        return "the original %r stands on %d lines of src/%s%s" % (
            prima, volte, nome, "; write %s#K for the K-th" % nome if volte > 1 and not k else "")
    fatti = {m.strip() for _, m in mutanti_della_riga(prima + "\n") + confini_della_riga(prima + "\n")}
    if dopo not in fatti:
        return "no mutant of the original %r is %r" % (prima, dopo)
    return None


def equivalenti():
    """(file, occurrence, original, mutated) of each mutant listed as
    equivalent. An entry that names no line of src/, or several, or no
    mutant of its line, stops the run."""
    noti = set()
    for inizio, nome, k, prima, dopo in voci_equivalenti():
        problema = problema_della_voce(nome, k, prima, dopo)
        if problema:
            raise SystemExit("mutanti.py: %s:%d: %s" % (EQUIVALENTI, inizio, problema))
        noti.add((nome, k or 1, prima, dopo))
    return noti


def esegui(comando, limite):
    # Not as CI: a mutant that only draws a warning still counts.
    try:
        return subprocess.run(comando, cwd=RADICE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=limite, env=dict(os.environ, CI="false")).returncode
    except subprocess.TimeoutExpired:
        return -1


def prova(mutante):
    """KILLED, SURVIVED or STILLBORN."""
    nome, i, originale, _, mutata = mutante
    percorso = os.path.join(RADICE, "src", nome)
    with open(percorso) as f:
        righe = f.readlines()
    assert righe[i] == originale, "src/%s changed under the run" % nome
    righe[i] = mutata
    try:
        with open(percorso, "w") as f:
            f.writelines(righe)
        if esegui(["cmake", "--build", COSTRUZIONE], 600) != 0:
            return "STILLBORN"
        # The labels that cover the file first, where most mutants die in a
        # few seconds; then the rest of the suite. The house checks are left
        # out: they read the tree, not the program, and casa.equivalenti
        # fails on any mutant of a line that this list names, which would
        # count it killed whatever the program does.
        prima = PRIMA.get(nome, PRIMA_DI_SOLITO)
        for etichetta in prima:
            if esegui(["ctest", "--test-dir", COSTRUZIONE, "-L", "^%s$" % etichetta, "-FS", "casa",
                       "--stop-on-failure", "-j2", "--timeout", "30"], 1200) != 0:
                return "KILLED"
        if esegui(["ctest", "--test-dir", COSTRUZIONE, "-LE", "^(%s)$" % "|".join(prima + ["casa"]), "-FS", "casa",
                   "--stop-on-failure", "-j2", "--timeout", "30"], 1200) != 0:
            return "KILLED"
        # Two at a time, as the CI's stage runs the sweeps: they mostly wait.
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as gruppo:
            if any(stato != 0 for stato in gruppo.map(lambda comando: esegui(comando, 1200), dopo_la_suite(nome))):
                return "KILLED"
        return "SURVIVED"
    finally:
        righe[i] = originale
        with open(percorso, "w") as f:
            f.writelines(righe)


def main():
    # Stopped from outside, the run still puts back the line it changed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seme", type=int, default=17)
    parser.add_argument("--quanti", type=int, default=80)
    parser.add_argument("--file", nargs="*", default=[])
    parser.add_argument("--solo", nargs="*", default=[],
                        help="every mutant of these FILE:LINE, sampled or not (of the boundary class with --confini)")
    parser.add_argument("--confini", action="store_true",
                        help="the whole boundary class instead of the sample (RELAZIONI, INTERO, CARATTERE)")
    parser.add_argument("--parte", default="1/1", help="K/N: every N-th mutant from the K-th, for runs side by side")
    parser.add_argument("--elencati", action="store_true",
                        help="every mutant listed in equivalenti.txt, to find those that the suite kills")
    parser.add_argument("--non-rifare-gli-elencati", action="store_true",
                        help="the mutants listed in equivalenti.txt counted as such without being run again")
    parser.add_argument("--dal", type=int, default=0, help="the first M mutants of the selection left out (a run resumed)")
    parser.add_argument("--elenco", action="store_true", help="print the sample and stop")
    args = parser.parse_args()

    # The sample is drawn over all of src/ and then narrowed to the files
    # asked for, so that runs over parts of src/ add up to the whole sample.
    # --solo takes every mutant of the lines named, sampled or not.
    noti = equivalenti()  # an entry that names several places stops the run here
    tutti = tutti_i_mutanti(file_di_src(), confini_della_riga if args.confini else None)
    if args.elencati:
        # Both classes, each listed mutant once, in the order of the files.
        scelti, visti = [], set()
        for per_file in (tutti, tutti_i_mutanti(file_di_src(), None if args.confini else confini_della_riga)):
            for nome, righe_del_file in per_file.items():
                with open(os.path.join(RADICE, "src", nome)) as f:
                    righe = f.readlines()
                for m in righe_del_file:
                    chiave = (nome, occorrenza(nome, m[1], righe), m[2].strip(), m[4].strip())
                    if chiave in noti and chiave not in visti:
                        visti.add(chiave)
                        scelti.append(m)
    elif args.solo or args.confini:
        scelti = [m for v in tutti.values() for m in v]
    else:
        scelti = campione(tutti, args.quanti, args.seme)
    if args.solo:
        scelti = [m for m in scelti if "%s:%d" % (m[0], m[1] + 1) in args.solo]
    if args.file:
        scelti = [m for m in scelti if m[0] in args.file]
    parte, parti = (int(x) for x in args.parte.split("/"))
    scelti = scelti[parte - 1::parti][args.dal:]
    if args.elenco:
        for nome, i, originale, descrizione, _ in scelti:
            print("src/%s:%d: %s: %s" % (nome, i + 1, descrizione, originale.strip()))
        print("%d mutants" % len(scelti))
        return 0
    if subprocess.run(["git", "diff", "--quiet", "--", "src"], cwd=RADICE).returncode != 0:
        print("mutanti.py: src/ has uncommitted changes; run it on a clean tree", file=sys.stderr)
        return 2
    # The standard library checks its bounds in this build, as in the asan
    # preset: a mutant that reads past an array then fails loudly instead of
    # reading whatever lies there.
    preimpostazione = ["cmake", "--preset", "release", "-B", COSTRUZIONE, "-DSPESA_WERROR=OFF",
                       "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS"]
    if esegui(preimpostazione, 600) != 0 or esegui(["cmake", "--build", COSTRUZIONE], 1200) != 0:
        print("mutanti.py: the unmutated tree does not build", file=sys.stderr)
        return 2
    base = subprocess.run(["ctest", "--test-dir", COSTRUZIONE, "-j2", "--output-on-failure"], cwd=RADICE,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          env=dict(os.environ, CI="false"))
    if base.returncode != 0:
        print(base.stdout[-4000:], file=sys.stderr)
        print("mutanti.py: the unmutated tree fails its tests (above)", file=sys.stderr)
        return 2

    conti = {"KILLED": 0, "SURVIVED": 0, "STILLBORN": 0, "EQUIVALENT": 0}
    superstiti, uccisi_elencati = [], []
    inizio = time.monotonic()
    for n, mutante in enumerate(scelti, 1):
        nome, i, originale, descrizione, mutata = mutante
        with open(os.path.join(RADICE, "src", nome)) as f:
            k = occorrenza(nome, i, f.readlines())
        elencato = (nome, k, originale.strip(), mutata.strip()) in noti
        # With --non-rifare-gli-elencati a listed mutant is not built again:
        # each entry was written for a mutant seen surviving in a run before.
        esito = "EQUIVALENT" if elencato and args.non_rifare_gli_elencati else prova(mutante)
        if esito == "SURVIVED" and elencato:
            esito = "EQUIVALENT"
        if esito == "KILLED" and elencato:
            uccisi_elencati.append("src/%s:%d: %s: %s" % (nome, i + 1, descrizione, originale.strip()))
        conti[esito] += 1
        riga = "src/%s:%d: %s: %s" % (nome, i + 1, descrizione, originale.strip())
        if esito == "SURVIVED":
            superstiti.append(riga)
        print("[%3d/%d] %-10s %s" % (n, len(scelti), esito, riga), flush=True)

    # The tree is back as it was; the build follows it.
    esegui(["cmake", "--build", COSTRUZIONE], 1200)
    contati = conti["KILLED"] + conti["SURVIVED"]
    print("\nsurvivors:" if superstiti else "\nno survivors")
    for riga in superstiti:
        print("  " + riga)
    print("%d mutants in %.0f s: %d killed, %d survived, %d equivalent (listed), %d did not compile" %
          (len(scelti), time.monotonic() - inizio, conti["KILLED"], conti["SURVIVED"], conti["EQUIVALENT"],
           conti["STILLBORN"]))
    if contati:
        print("score: %.1f%% of the non-equivalent mutants killed" % (100.0 * conti["KILLED"] / contati))
    for riga in uccisi_elencati:
        print("listed in equivalenti.txt but killed by the suite: " + riga)
    return 1 if superstiti or uccisi_elencati else 0


if __name__ == "__main__":
    sys.exit(main())
