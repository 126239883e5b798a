"""What the Python test drivers share: the program's texts spelt out, the
example session, the checks, what a case may need and why it may be
skipped, and the driver's main.

It also reads tests/dialoghi.txt, the table of dialogue cases
(leggi_dialoghi): each field once in every case, and an error that names
the line otherwise. It is the table's one reader: the build has it write
the cases as C++ for the unit tests (casi.py --dialoghi-in-cpp).

A driver has one table CASI of NAME: (FUNCTION, OPTIONS), OPTIONS an
Opzioni (or a record that extends it) whose "serve" says what the case
needs: "strace" (installed, and a statically linked build, where strace
counts only the program's own calls, unless the case finds its call by what
it does: strace_dinamico), "ulimit" (a memory limit that the build can run
under), "32_bit", "precarica:NAME" (a library that the build makes to
preload), or "comando:NAME" (a program on PATH, Debian's package of that
name). A case that cannot have what it needs is reported skipped, with
the reason, by exit status 77.
"""
import dataclasses
import functools
import os
import re
import shutil
import subprocess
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


@dataclasses.dataclass(frozen=True)
class Opzioni:
    """What a case needs of the build and the machine."""
    serve: tuple = ()
    strace_dinamico: bool = False  # the case finds its call by what it does, on any build


class Fallito(Exception):
    pass


class Saltato(Exception):
    """The case needs, at this step, what this machine lacks: the reason."""


def richiedi(requisito, opzioni=Opzioni()):
    """Skips the case from here when the machine lacks requisito."""
    motivo = manca(requisito, opzioni)
    if motivo:
        raise Saltato(motivo)


def verifica(condizione, messaggio):
    if not condizione:
        raise Fallito(messaggio)


# Runs a command as process 1 of a new PID namespace, as a container does:
# as root, as it stands; as a user, in a user namespace of its own too
# (unshare -r), where the system allows one.
UNSHARE = ["unshare", "-p", "-f", "--mount-proc"]
UNSHARE_DA_UTENTE = ["unshare", "-r", "-p", "-f", "--mount-proc"]


@functools.lru_cache(maxsize=None)
def come_processo_1():
    """The command that runs a command as process 1 here, or None: tried
    once, for the case's requirement and its start alike."""
    if not shutil.which("unshare"):
        return None
    for argv in (UNSHARE, UNSHARE_DA_UTENTE):
        if subprocess.run(argv + ["true"], capture_output=True).returncode == 0:
            return argv
    return None


def pyte():
    """The module pyte, or None: from this Python's own packages, or from
    Debian's python3-pyte, which installs it, in pure Python, for the
    system's Python 3 alone."""
    try:
        import pyte as modulo
    except ImportError:
        if "/usr/lib/python3/dist-packages" in sys.path:
            return None
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import pyte as modulo
        except ImportError:
            return None
    return modulo


def manca(requisito, opzioni):
    """Why this build or machine cannot give the case what it needs, or None."""
    if requisito == "strace":
        if not shutil.which("strace"):
            return "strace is not installed"
        if os.environ.get("SPESA_SENZA_STRACE") and not opzioni.strace_dinamico:
            # A count of every call would include the loader's and the
            # sanitizers' own; a case that finds its call in a first run,
            # or counts from the program's own, is strace_dinamico.
            return "SPESA_SENZA_STRACE is set: this build is not statically linked"
    elif requisito == "32_bit":
        if os.environ.get("SPESA_32_BIT") != "1":
            return "not a 32-bit program (SPESA_32_BIT is not set)"
    elif requisito == "ulimit":
        if os.environ.get("SPESA_SENZA_ULIMIT"):
            return "SPESA_SENZA_ULIMIT is set: this build needs more address space than the limit under test"
    elif requisito == "pyte":
        if pyte() is None:
            return "pyte, the terminal emulator that renders the screen, is not installed (Debian: python3-pyte)"
    elif requisito == "processo_1":
        if come_processo_1() is None:
            return "unshare -p -f --mount-proc is refused here, as root and with -r (it needs root, or user namespaces)"
    elif requisito.startswith("comando:"):
        nome = requisito.split(":", 1)[1]
        if not shutil.which(nome):
            return "%s is not installed (Debian: %s)" % (nome, nome)
    elif requisito.startswith("precarica:"):
        nome = requisito.split(":", 1)[1]
        if not os.environ.get("SPESA_PRECARICA_" + nome.upper()):
            return "this build does not make %s (a dynamically linked build does)" % nome
    else:
        raise ValueError("unknown requirement %r" % requisito)
    return None


DIALOGHI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialoghi.txt")


def capienza(radice=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")):
    """The list's capacity, as the program holds it (src/lista.hpp): read
    here alone for the tests and the house checks. CMake reads it too, for
    the manuals, in a build that may have no Python (cmake/testi.cmake)."""
    with open(os.path.join(radice, "src", "lista.hpp")) as f:
        return int(re.search(r"static constexpr std::size_t capienza = (\d+);", f.read()).group(1))


CAPIENZA = capienza()  # for the cases that fill the list
CAMPI = ("avvisi", "ingresso", "uscita")  # after "caso NAME", each once
ESCAPE = {"n": b"\n", "r": b"\r", "t": b"\t", "v": b"\v", "f": b"\f", "\\": b"\\"}
# What {P} {Z} {C} {N} stand for in an output, and {T:x} and {R:x} before x.
SEGNI = {"P": P, "Z": Z, "C": C, "N": N + b"\n\n"}
ETICHETTE = {"T": T, "R": R}


def _senza_escape(dati, dove):
    """The escapes of printf %b that the table uses: \n \r \t \v \f \\, \0NNN."""
    def sostituisci(m):
        segno = m.group(1).decode("latin-1")
        if segno.startswith("0"):
            return bytes([int(segno[1:] or "0", 8)])
        if segno in ESCAPE:
            return ESCAPE[segno]
        raise ValueError("%s: unknown escape \\%s" % (dove, segno))
    return re.sub(rb"\\(0[0-7]{0,3}|.)", sostituisci, dati)


def _con_i_testi(dati, dove):
    """{P} {Z} {C} {N}, {T:x} and {R:x}, as their texts."""
    def sostituisci(m):
        segno, valore = m.group(1).decode("latin-1"), m.group(3)
        if valore is None and segno in SEGNI:
            return SEGNI[segno]
        if valore is not None and segno in ETICHETTE:
            return ETICHETTE[segno] + valore + b"\n\n"
        raise ValueError("%s: unknown text %s" % (dove, m.group(0).decode("latin-1")))
    return re.sub(rb"\{([^}:]*)(:([^}]*))?\}", sostituisci, dati)


def leggi_dialoghi(percorso=DIALOGHI):
    """The cases of the table, in order: dicts of nome, avvisi (the lines on
    standard error), ingresso and uscita (bytes). Every case has each field
    once; a field out of place, an unknown field or a name used twice is a
    ValueError that names the line."""
    casi = []
    nome_file = os.path.basename(percorso)
    with open(percorso, "rb") as f:
        righe = f.read().split(b"\n")

    def chiudi(caso, dove):
        mancanti = [c for c in CAMPI if c not in caso]
        if mancanti:
            raise ValueError("%s: case %s lacks %s" % (dove, caso["nome"], ", ".join(mancanti)))

    inizio = None
    for numero, riga in enumerate(righe, 1):
        dove = "%s:%d" % (nome_file, numero)
        if not riga or riga.startswith(b"#"):
            continue
        chiave, _, valore = riga.partition(b" ")
        chiave = chiave.decode("latin-1")
        if chiave == "caso":
            if casi:
                chiudi(casi[-1], inizio)
            nome = valore.decode("latin-1")
            if not re.fullmatch(r"[a-z0-9_]+", nome):
                raise ValueError("%s: a case's name is lowercase letters, digits and _" % dove)
            if any(c["nome"] == nome for c in casi):
                raise ValueError("%s: a second case named %s" % (dove, nome))
            casi.append({"nome": nome})
            inizio = dove
        elif not casi:
            raise ValueError("%s: a line before the first case" % dove)
        elif chiave not in CAMPI:
            raise ValueError("%s: unknown field %s" % (dove, chiave))
        elif chiave in casi[-1]:
            raise ValueError("%s: a second %s in case %s" % (dove, chiave, casi[-1]["nome"]))
        elif chiave == "avvisi":
            if not valore.isdigit():
                raise ValueError("%s: avvisi is a count of lines" % dove)
            casi[-1]["avvisi"] = int(valore)
        elif chiave == "ingresso":
            casi[-1]["ingresso"] = _senza_escape(valore, dove)
        else:
            casi[-1]["uscita"] = _senza_escape(_con_i_testi(valore, dove), dove)
    if casi:
        chiudi(casi[-1], inizio)
    return casi


def dialoghi_in_cpp(percorso=DIALOGHI):
    """The table's cases as C++, for the unit tests, which run them in
    memory wherever they are built (under Wine and qemu too), with no file
    to find. A table that cannot be read gives the reader's error in their
    place, for the unit tests to fail with."""
    def letterale(dati):
        return 'std::string("%s", %d)' % ("".join("\\x%02x" % c for c in dati), len(dati))
    try:
        letti, errore = leggi_dialoghi(percorso), ""
    except ValueError as e:
        letti, errore = [], str(e)
    righe = ["// Made from tests/dialoghi.txt by tests/supporto/casi.py --dialoghi-in-cpp.",
             "inline constexpr std::string_view errore_della_tabella = %s;" %
             ('"%s"' % "".join("\\x%02x" % c for c in errore.encode())),
             "inline std::vector<caso_dialogo> casi_letti() {",
             "    return {"]
    righe += ['        {"%s", %d, %s, %s},' % (c["nome"], c["avvisi"], letterale(c["ingresso"]), letterale(c["uscita"]))
              for c in letti]
    return "\n".join(righe + ["    };", "}"]) + "\n"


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
    for requisito in opzioni.serve:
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
    except Saltato as e:
        print("skipped: %s" % e)
        return 77
    finally:
        shutil.rmtree(cartella)
    print("ok")
    return 0


if __name__ == "__main__" and sys.argv[1:] == ["--dialoghi-in-cpp"]:
    sys.stdout.write(dialoghi_in_cpp())
