#!/usr/bin/env python3
"""Every command that README.md and doc/piattaforme.md give in an indented
block does what the text says: the quick ones run here, on the configured
release tree, and a ctest selection that selects nothing fails; the others
are named below as not run, each with its reason, and a command that is
neither fails the check.

    comandi.py ROOT BUILD     0 when every quick command passes; 77 when BUILD
                              is not ROOT/build/release, which the commands name
"""
import os
import re
import subprocess
import sys

DOCUMENTI = ("README.md", "doc/piattaforme.md")
# The programs a command line of the documents starts with; other lines of
# a block (the layout, the example session) are not commands.
PROGRAMMI = ("cmake", "ctest", "cpack", "python3", "bash", "sudo", "tar", "sha256sum", "git", "man",
             "build/release/tests/spesa_test")
# Commands that run here, by their start: each runs in seconds on a built tree.
ESEGUITI = ("ctest --preset release ", "python3 tests/", "bash .ci/run --list", "build/release/tests/spesa_test ")
# The others, by a pattern, with the reason they do not run here.
NON_ESEGUITI = [
    (r"^cmake --workflow --preset release$", "the README's test command: it is what runs this check"),
    (r"^cmake --(preset|workflow)", "builds: minutes, and each CI stage runs its own"),
    (r"^sudo ", "installs on this machine's system"),
    (r"^bash packaging/rilascio\.sh", "the release: CI's release stage runs it"),
    (r"^bash \.ci/run ", "CI stages: minutes to hours, each run by CI or by name"),
    (r"^(sha256sum|tar) ", "needs a downloaded release"),
    (r"^git ls-files .*clang-format -i$", "rewrites the sources; CI's format stage checks the same files"),
    (r"(^| )WINEDEBUG=", "a Windows build under Wine: CI's windows stage"),
]


def comandi(radice):
    """(file, line, command) for each command line of an indented block."""
    trovati = []
    for documento in DOCUMENTI:
        with open(os.path.join(radice, documento), encoding="utf-8") as f:
            righe = f.read().split("\n")
        for numero, riga in enumerate(righe, 1):
            if not riga.startswith("    ") or riga.startswith("     "):
                continue
            comando = re.sub(r"\s+#.*$", "", riga.strip())
            parole = comando.split()
            primo = next((p for p in parole if not re.match(r"^[A-Z_]+=", p)), "")
            if primo in PROGRAMMI:
                trovati.append((documento, numero, comando))
    return trovati


def esegui(radice, comando):
    """What is wrong with the command's run, or None."""
    # Each part of a command line runs as the shell would run it, one
    # after another, from the root of the tree.
    uscita = subprocess.run(["sh", "-c", comando], cwd=radice, capture_output=True, text=True, timeout=300,
                            stdin=subprocess.DEVNULL)
    testo = uscita.stdout + uscita.stderr
    if comando.startswith("ctest "):
        if "No tests were found" in testo:
            return "it selects no test"
        m = re.search(r"tests passed, (\d+) tests failed out of (\d+)", testo)
        if not m or int(m.group(2)) == 0:
            return "it ran no test: %s" % testo[-300:]
        if int(m.group(1)):
            # The command does what the text says; the tests that failed
            # fail on their own in the same run, and say why there.
            print("its tests: %s failed of %s, each reported by itself" % (m.group(1), m.group(2)))
        return None
    if comando.startswith("build/release/tests/spesa_test ") and re.search(r"\[  PASSED  \] 0 tests", testo):
        return "it selects no test"
    if uscita.returncode != 0:
        return "exit status %d: %s" % (uscita.returncode, testo[-600:])
    return None


def principale(radice, costruzione):
    if os.path.realpath(costruzione) != os.path.realpath(os.path.join(radice, "build", "release")):
        print("skipped: the documents' commands name build/release; this build is %s" % costruzione)
        return 77
    errori = []
    trovati = comandi(radice)
    for documento, numero, comando in trovati:
        dove = "%s:%d: %s" % (documento, numero, comando)
        if comando.startswith(ESEGUITI):
            errore = esegui(radice, comando)
            print("%s: %s" % ("FAILED" if errore else "ran", dove))
            if errore:
                errori.append("%s: %s" % (dove, errore))
            continue
        motivo = next((m for schema, m in NON_ESEGUITI if re.search(schema, comando)), None)
        if motivo is None:
            errori.append("%s: neither run here nor named as not run, with a reason (tests/casa/comandi.py)" % dove)
        else:
            print("not run: %s (%s)" % (dove, motivo))
    for riga in errori:
        print(riga)
    print("%d commands: %s" % (len(trovati), "%d wrong" % len(errori) if errori else "all as the text says"))
    return 1 if errori else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: %s ROOT BUILD" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    sys.exit(principale(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
