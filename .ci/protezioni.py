#!/usr/bin/env python3
"""The protections of a shipped program, read from the program itself.

    protezioni.py SHIPPED BUILT KIND

SHIPPED is the program as an artifact holds it (stripped); BUILT is the same
program as the build left it, whose symbols name the program's own
functions: the two must have the same code. KIND says what to expect:

    pie        x86-64: a static-pie ELF (type DYN), BIND_NOW, RELRO, no
               segment both writable and executable; canaries, fortified
               calls and endbr64 in the program's own functions
    pie-pac    the same on arm64, with PAC (paciasp) in place of endbr64
    statico    armhf: a static ELF (no rcrt1.o for static-pie), RELRO, no
               writable and executable segment, canaries and fortified calls
    pe         Windows: DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT in the PE
               header, canaries in the program's own functions

Prints what it found, and exits 1 naming each protection that is missing.
"""
import os
import re
import subprocess
import sys
import tempfile

# The binutils that read each kind's programs.
STRUMENTI = {"pie": "", "pie-pac": "aarch64-linux-gnu-", "statico": "arm-linux-gnueabihf-", "pe": "x86_64-w64-mingw32-"}


def uscita(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True).stdout


def codice(programma, objcopy):
    """The bytes of the program's code, to tell that two files hold the same."""
    with tempfile.TemporaryDirectory() as cartella:
        testo = os.path.join(cartella, "text")
        subprocess.run([objcopy, "-O", "binary", "--only-section=.text", programma, testo], check=True)
        with open(testo, "rb") as f:
            return f.read()


def funzioni_proprie(programma, objdump):
    """The program's own functions (those of namespace spesa), each with its
    disassembled body."""
    testo = uscita(objdump, "-d", "--demangle", programma)
    funzioni = {}
    for blocco in re.split(r"\n(?=[0-9a-f]+ <)", testo):
        m = re.match(r"[0-9a-f]+ <(.*)>:\n", blocco)
        if m and "spesa::" in m.group(1):
            funzioni[m.group(1)] = blocco
    return funzioni


def principale(spedito, costruito, genere):
    mancano = []
    objdump = STRUMENTI[genere] + "objdump"
    objcopy = STRUMENTI[genere] + "objcopy"
    if codice(spedito, objcopy) != codice(costruito, objcopy):
        mancano.append("the shipped program's code is not the built one's: its symbols cannot be read")
    funzioni = funzioni_proprie(costruito, objdump)
    con_canarino = [f for f, corpo in funzioni.items() if "__stack_chk_fail" in corpo]
    print("%s: %d functions of the program's own, %d with a stack canary" % (spedito, len(funzioni), len(con_canarino)))
    if len(con_canarino) < 5:
        mancano.append("the stack protector (-fstack-protector-strong)")
    if genere == "pe":
        caratteristiche = uscita(objdump, "-p", spedito)
        for voce in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"):
            if voce not in caratteristiche:
                mancano.append(voce)
        print("DllCharacteristics:", " ".join(v for v in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT")
                                             if v in caratteristiche))
    else:
        intestazione = uscita("readelf", "-hW", spedito)
        segmenti = uscita("readelf", "-lW", spedito)
        dinamica = uscita("readelf", "-dW", spedito)
        tipo = re.search(r"Type:\s+(\w+)", intestazione).group(1)
        carichi = [r for r in segmenti.splitlines() if r.strip().startswith("LOAD")]
        scrivibili_ed_eseguibili = [r for r in carichi if re.search(r"\bRWE\b", r)]
        fortificate = sorted({m for corpo in funzioni.values() for m in re.findall(r"<(__\w+_chk)>", corpo)})
        print("type %s, %s, %s, %d LOAD segments, fortified calls: %s" % (
            tipo, "GNU_RELRO" if "GNU_RELRO" in segmenti else "no RELRO",
            "BIND_NOW" if "BIND_NOW" in dinamica else "no BIND_NOW", len(carichi), " ".join(fortificate) or "none"))
        if "GNU_RELRO" not in segmenti:
            mancano.append("RELRO (-z relro)")
        if scrivibili_ed_eseguibili:
            mancano.append("no segment both writable and executable")
        if not fortificate:
            mancano.append("fortified calls (-D_FORTIFY_SOURCE)")
        if genere in ("pie", "pie-pac"):
            if tipo != "DYN":
                mancano.append("address randomisation (static-pie: type DYN, not %s)" % tipo)
            if "BIND_NOW" not in dinamica:
                mancano.append("BIND_NOW (-z now)")
            segno, nome = ("endbr64", "-fcf-protection") if genere == "pie" else ("paciasp", "-mbranch-protection")
            con_segno = [f for f, corpo in funzioni.items() if segno in corpo]
            print("%d of them with %s" % (len(con_segno), segno))
            if len(con_segno) < len(funzioni) // 2:
                mancano.append("%s (%s)" % (segno, nome))
    for m in mancano:
        print("missing: %s" % m, file=sys.stderr)
    return 1 if mancano else 0


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[3] not in ("pie", "pie-pac", "statico", "pe"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(principale(*sys.argv[1:]))
