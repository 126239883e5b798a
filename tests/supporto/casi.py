"""What the Python test drivers share: the program's texts spelt out, the
example session, the checks, what a case may need and why it may be
skipped, and the driver's main.

A driver has one table CASI of NAME: (FUNCTION, OPTIONS). OPTIONS may say
what the case needs, in "serve": "strace" (installed, and a statically
linked build, where strace counts only the program's own calls, unless the
case finds its call by what it does: "strace_dinamico"), "ulimit" (a memory
limit that the build can run under), or "precarica:NAME" (a library that
the build makes to preload). A case that cannot have what it needs is
reported skipped, with the reason, by exit status 77.
"""
import os
import shutil
import sys
import tempfile

# The texts, as the user sees them: a changed byte in the program fails the
# cases.
P = b"Indica il prodotto:  "
Z = b"Indica il prezzo  di quel prodotto:  "
C = b"Dai il prodotto di cui vuoi il prezzo:  "
N = b"Prodotto richiesto non trovato."
T = b"Il totale della spesa e':  "
R = b"Il prezzo del prodotto e':  "
PAUSA = b"Premere un tasto per continuare . . . "
NOTIZIA_LETTURA = b"spesa: errore di lettura dallo standard input"
NOTIZIA_SCRITTURA = b"spesa: errore di scrittura sullo standard output"
NOTIZIA_MEMORIA = b"spesa: memoria esaurita"

# The example session: each prompt and the answer typed after it, and what
# standard output then holds.
ESEMPIO = [(P, b"latte"), (Z, b"1.5"), (P, b"pane"), (Z, b"2"), (P, b"*"), (C, b"pane")]
ESEMPIO_USCITA = P + Z + P + Z + P + T + b"3.5\n\n" + C + R + b"2\n\n"


class Fallito(Exception):
    pass


def verifica(condizione, messaggio):
    if not condizione:
        raise Fallito(messaggio)


def manca(requisito, opzioni):
    """Why this build or machine cannot give the case what it needs, or None."""
    if requisito == "strace":
        if not shutil.which("strace"):
            return "strace is not installed"
        if os.environ.get("SPESA_SENZA_STRACE") and not opzioni.get("strace_dinamico"):
            # The count of calls would include the loader's and the
            # sanitizers' own.
            return "SPESA_SENZA_STRACE is set: this build is not statically linked"
    elif requisito == "ulimit":
        if os.environ.get("SPESA_SENZA_ULIMIT"):
            return "SPESA_SENZA_ULIMIT is set: this build needs more address space than the limit under test"
    elif requisito.startswith("precarica:"):
        nome = requisito.split(":", 1)[1]
        if not os.environ.get("SPESA_PRECARICA_" + nome.upper()):
            return "this build does not make %s (a dynamically linked build does)" % nome
    else:
        raise ValueError("unknown requirement %r" % requisito)
    return None


def principale(casi, esegui, altri=None):
    """The driver's main: DRIVER --elenco prints every case of casi (those
    of altri run only by name); DRIVER PROGRAM CASE runs one, through
    esegui(function, options, program, folder), and exits 0 passed, 1
    failed, 77 skipped."""
    nome_driver = os.path.basename(sys.argv[0])
    if sys.argv[1:] == ["--elenco"]:
        print("\n".join(casi))
        return 0
    tutti = dict(casi, **(altri or {}))
    if len(sys.argv) != 3 or sys.argv[2] not in tutti:
        print("usage: %s PROGRAM CASE, or --elenco; cases: %s" % (nome_driver, " ".join(tutti)), file=sys.stderr)
        return 2
    funzione, opzioni = tutti[sys.argv[2]]
    for requisito in opzioni.get("serve", ()):
        motivo = manca(requisito, opzioni)
        if motivo:
            print("skipped: %s" % motivo)
            return 77
    cartella = tempfile.mkdtemp()
    try:
        esegui(funzione, opzioni, sys.argv[1], cartella)
    except Fallito as e:
        print("FAIL: %s" % e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(cartella)
    print("ok")
    return 0
