#!/usr/bin/env python3
"""Brings back, one at a time, the defects that the pause's machine once had
or that a review found, and runs the enumeration of every sequence of
events against each: each must fail it, not only a fixed-path test.

    difetti_della_pausa.py [BUILD] [NUMBER]   0 when every defect (or the one
                                              numbered) fails it; else 1

BUILD is a configured build folder (build/release by default). Each defect
is a change of src/macchina_pausa.*, given as the text it replaces, which
must stand there once: a change of the machine that moves that text makes
the defect say so, and its patch is to be written again. The files are put
back after each run; run it in a clone, as mutanti.py.
"""
import os
import subprocess
import sys

RADICE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
C = os.path.join(RADICE, "src", "macchina_pausa.cpp")
H = os.path.join(RADICE, "src", "macchina_pausa.hpp")

# Each defect: (file, the text, what it becomes), all applied together.
DIFETTI = {
 "1 SIGCONT blocked at start": [(C, ".ripresa = true}", ".ripresa = false}")],
 "2 type-ahead after a resume": [(H, "bool intera_ = false;", "bool intera_ = false; bool preso_ = false;"),
   (C, "        fase_ = fase::attesa;\n        return azioni().e({fa::svuota_ingresso});",
       "        fase_ = fase::attesa;\n        const bool primo = !preso_;\n        preso_ = true;\n        return primo ? azioni().e({fa::svuota_ingresso}) : azioni();")],
 "3 a write that can block with the signals held": [(C, ".tra_i_segnali = avvio_.riga_bloccante", ".tra_i_segnali = false")],
 "4 the line twice on one row": [(C, "        di_nuovo_ = di_nuovo_ || scritti_ > 0;\n", "")],
 "5 the paste's tail kept": [(C, "azioni().e({fa::svuota_ingresso}).e({fa::rimetti})", "azioni().e({fa::rimetti})")],
 "6 no line end": [(C, "const bool a_capo = !riga_fallita_ && intera_;", "const bool a_capo = false;")],
 "7 type-ahead kept at the start": [(H, "bool intera_ = false;", "bool intera_ = false; bool preso_ = false;"),
   (C, "        fase_ = fase::attesa;\n        return azioni().e({fa::svuota_ingresso});",
       "        fase_ = fase::attesa;\n        const bool primo = !preso_;\n        preso_ = true;\n        return primo ? azioni() : azioni().e({fa::svuota_ingresso});")],
 "8 waiting on after the key": [(C, "primo != 0x1b && primo < 0xc0) {\n        return chiudi();", "primo != 0x1b && primo < 0xc0) {\n        return {};")],
 "9 the mode not taken again on resume": [(C, "        scritti_ = 0;\n    }\n    fase_ = fase::preparazione;\n    return azioni().e({fa::rileggi}).e({fa::prendi_il_modo});",
       "        scritti_ = 0;\n    }\n    fase_ = fase::attesa;\n    return azioni().e({fa::rileggi});")],
 "10 the line not shown after fg": [(C, "        scritti_ = 0;\n    }\n    fase_ = fase::preparazione;", "    }\n    fase_ = fase::preparazione;")],
 "11 a CONT lost with a TSTP": [(C, "    if (nel || fase_ == fase::sospesa) {\n        fase_ = fase::sospesa;\n        stop_ = numero;\n    }\n    return nel ? azioni().e({fa::rimetti}) : azioni();",
       "    if (nel || fase_ == fase::sospesa) {\n        fase_ = fase::ferma;\n        return nel ? azioni().e({fa::rimetti}).e({fa::fermati, numero}) : azioni().e({fa::fermati, numero});\n    }\n    return {};")],
}


def prova(cartella, nome, cambi):
    """The enumeration's verdict with this defect: its first broken promise."""
    originali = {f: open(f).read() for f in (C, H)}
    testi = dict(originali)
    for f, prima, dopo in cambi:
        if testi[f].count(prima) != 1:
            return None, "its text no longer stands once in %s" % os.path.basename(f)
        testi[f] = testi[f].replace(prima, dopo)
    try:
        for f, t in testi.items():
            open(f, "w").write(t)
        b = subprocess.run(["cmake", "--build", cartella, "--target", "spesa_test"], capture_output=True, text=True)
        if b.returncode:
            return None, "does not build: " + b.stdout[-500:]
        r = subprocess.run([os.path.join(cartella, "tests", "spesa_test"),
                            "--gtest_filter=macchina_pausa.ogni_sequenza_di_eventi"], capture_output=True, text=True)
        primo = next((l.split("Which is: ", 1)[1] for l in r.stdout.splitlines() if "Which is: " in l), "")
        return r.returncode != 0, "%d scenarios fail; first: %s" % (r.stdout.count("Which is: "), primo)
    finally:
        for f, t in originali.items():
            open(f, "w").write(t)


def principale():
    cartella = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(RADICE, "build", "release")
    solo = sys.argv[2] if len(sys.argv) > 2 else None
    mancati = 0
    for nome, cambi in DIFETTI.items():
        if solo and not nome.startswith(solo + " "):
            continue
        fallisce, come = prova(cartella, nome, cambi)
        mancati += not fallisce
        print("%s: %s; %s" % (nome, {True: "fails the enumeration", False: "PASSES IT", None: "NOT TRIED"}[fallisce],
                              come))
    subprocess.run(["cmake", "--build", cartella, "--target", "spesa_test"], capture_output=True)
    return 1 if mancati else 0


if __name__ == "__main__":
    sys.exit(principale())
