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
 "2 type-ahead after a resume": [(H, "bool tasto_iniziato_ = false;", "bool tasto_iniziato_ = false; bool preso_ = false;"),
   (C, "        fase_ = fase::attesa;\n        return azioni().poi({tipo_azione::svuota_ingresso});",
       "        fase_ = fase::attesa;\n        const bool primo = !preso_;\n        preso_ = true;\n        return primo ? azioni().poi({tipo_azione::svuota_ingresso}) : azioni();")],
 "4 the line twice on one row": [(C, "        di_nuovo_ = di_nuovo_ || scritti_ > 0;\n", "")],
 "5 the paste's tail kept": [(C, "        .poi({tipo_azione::svuota_ingresso})\n        .poi({tipo_azione::rimetti})", "        .poi({tipo_azione::rimetti})")],
 "6 no line end": [(C, "const bool a_capo = !riga_fallita_ && intera_;", "const bool a_capo = false;")],
 "7 type-ahead kept at the start": [(H, "bool tasto_iniziato_ = false;", "bool tasto_iniziato_ = false; bool preso_ = false;"),
   (C, "        fase_ = fase::attesa;\n        return azioni().poi({tipo_azione::svuota_ingresso});",
       "        fase_ = fase::attesa;\n        const bool primo = !preso_;\n        preso_ = true;\n        return primo ? azioni() : azioni().poi({tipo_azione::svuota_ingresso});")],
 "8 waiting on after the key": [(C, "    return nel_modo() ? chiudi() : azioni();", "    return azioni();")],
 "9 the mode not taken again on resume": [(C, "        scritti_ = 0;\n    }\n    fase_ = fase::preparazione;\n    return azioni().poi({tipo_azione::rileggi}).poi({tipo_azione::prendi_il_modo});",
       "        scritti_ = 0;\n    }\n    fase_ = fase::attesa;\n    return azioni().poi({tipo_azione::rileggi});")],
 "10 the line not shown after fg": [(C, "        scritti_ = 0;\n    }\n    fase_ = fase::preparazione;", "    }\n    fase_ = fase::preparazione;")],
 "11 a CONT lost with a TSTP": [(C, "    if (nel || fase_ == fase::sospesa) {\n        fase_ = fase::sospesa;\n        stop_ = numero;\n    }\n    return nel ? azioni().poi({tipo_azione::rimetti}) : azioni();",
       "    if (nel || fase_ == fase::sospesa) {\n        fase_ = fase::ferma;\n        return nel ? azioni().poi({tipo_azione::rimetti}).poi({tipo_azione::fermati, numero}) : azioni().poi({tipo_azione::fermati, numero});\n    }\n    return {};")],
 "12 the line again after a stop undone": [(C, "fase_ == fase::sospesa ? riprendi(false)", "fase_ == fase::sospesa ? riprendi(true)")],
 "13 a moment only for some keys": [(C, "    tasto_iniziato_ = true;\n    return azioni().poi({tipo_azione::aspetta_il_resto});", "    return chiudi();")],
 "14 the moment counted from the first byte only": [(C, "    if (!nel_modo()) {\n        return {};\n    }\n    tasto_iniziato_ = true;",
       "    if (!nel_modo() || tasto_iniziato_) {\n        return {};\n    }\n    tasto_iniziato_ = true;")],
 "15 a SIGCONT within the moment forgets the key": [(C, "    fase_ = fase::preparazione;\n    return azioni().poi({tipo_azione::rileggi}).poi({tipo_azione::prendi_il_modo});\n}\n\nmacchina_pausa::azioni macchina_pausa::segnale",
       "    fase_ = fase::preparazione;\n    tasto_iniziato_ = false;\n    return azioni().poi({tipo_azione::rileggi}).poi({tipo_azione::prendi_il_modo});\n}\n\nmacchina_pausa::azioni macchina_pausa::segnale")],
 "16 the line again on a file": [(C, "if (riga_coperta && avvio_.riga_su_terminale && !riga_fallita_)", "if (riga_coperta && !riga_fallita_)")],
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
                            "--gtest_filter=macchina_pausa/ogni_sequenza_di_eventi.*"], capture_output=True, text=True)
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
