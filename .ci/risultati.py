#!/usr/bin/env python3
"""What a ctest run gave, read from its JUnit file (ctest --output-junit).

    risultati.py FILE [--nessuno-saltato [--salvo REGEX]] [--passati NAME...]

Prints one line, "N passed, N failed, N skipped", and exits 1 when a test
failed, when none ran, or when what the switches forbid happened:
--nessuno-saltato, a test skipped (but those whose name REGEX matches);
--passati, one of the tests named did not run and pass.
"""
import re
import sys
import xml.etree.ElementTree as ET


def principale(argomenti):
    percorso, *resto = argomenti
    nessuno_saltato = "--nessuno-saltato" in resto
    salvo = resto[resto.index("--salvo") + 1] if "--salvo" in resto else None
    passati = resto[resto.index("--passati") + 1:] if "--passati" in resto else []
    esiti = {c.get("name"): c.get("status") for c in ET.parse(percorso).getroot().iter("testcase")}
    riusciti = [n for n, s in esiti.items() if s == "run"]
    falliti = [n for n, s in esiti.items() if s == "fail"]
    saltati = [n for n, s in esiti.items() if s not in ("run", "fail")]
    print("%d passed, %d failed, %d skipped" % (len(riusciti), len(falliti), len(saltati)))
    errori = ["failed: %s" % n for n in falliti]
    if not riusciti:
        errori.append("no test ran")
    if nessuno_saltato:
        errori += ["skipped: %s" % n for n in saltati if not (salvo and re.search(salvo, n))]
    errori += ["did not run and pass: %s" % n for n in passati if n not in riusciti]
    for e in errori:
        print(e, file=sys.stderr)
    return 1 if errori else 0


if __name__ == "__main__":
    sys.exit(principale(sys.argv[1:]))
