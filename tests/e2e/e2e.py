#!/usr/bin/env python3
"""The end-to-end cases, run on the built program, bytes compared.

    e2e.py --elenco          prints the name of every case, one a line
    e2e.py PROGRAM CASE      runs one case on PROGRAM; 0 passed, 1 failed, 77 skipped

    SPESA_ESEGUI   a launcher put before the program (valgrind, wine, qemu), if any
    SPESA_WINDOWS  1 when the program follows the Windows text conventions:
                   "\\r\\n" line ends, and the interpreter's PAUSE at the end
    SPESA_32_BIT   1 when the program has a 32-bit address space

Each case is one row of tests/dialoghi.txt, the table of dialogue cases that
the unit tests run in memory too, or one function generato_NAME here, for
inputs made on the spot: too large to keep in a row, not a file at all, or
checking what only a built program has (its exit status, its streams).
"""
import os
import re
import resource
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import C, N, P, R, T, Z, Fallito, verifica  # noqa: E402

QUI = os.path.dirname(os.path.abspath(__file__))
NON_TROVATO = N + b"\n\n"
SESSIONE = b"latte 1.5\npane 2\n*\npane\n"
NOTIZIA_LETTURA = casi.NOTIZIA_LETTURA + b"\n"
NOTIZIA_SCRITTURA = casi.NOTIZIA_SCRITTURA + b"\n"
NOTIZIA_MEMORIA = casi.NOTIZIA_MEMORIA + b"\n"
WINDOWS = os.environ.get("SPESA_WINDOWS") == "1"
ATTESA = 60  # seconds: a run that takes longer counts as hung


class Corsa:
    """What a run left: standard output, standard error, the exit status
    (negative: the signal that ended it)."""

    def __init__(self, out, err, stato):
        if WINDOWS:
            # "\r\n" line ends become "\n", and what the interpreter's PAUSE
            # writes after the last line end (in any language, a line that
            # ends in dots) is taken off: anything else stays and fails.
            out = re.sub(rb"\n[^\n]*\.(?: ?\.){2} ?\Z", b"\n", out.replace(b"\r\n", b"\n"))
            err = err.replace(b"\r\n", b"\n")
        self.out, self.err, self.stato = out, err, stato

    def attesa(self, out, stato=0, err=b""):
        """Exactly this output, status and standard error (bytes, or a count
        of lines)."""
        if self.out != out:
            comune = 0
            while comune < min(len(out), len(self.out)) and out[comune] == self.out[comune]:
                comune += 1
            raise Fallito("standard output differs from byte %d: expected %r, got %r"
                          % (comune, out[comune:comune + 60], self.out[comune:comune + 60]))
        self.esito(stato, err)

    def esito(self, stato, err=b""):
        verifica(self.stato == stato, "exit status %d, expected %d; standard error %r"
                 % (self.stato, stato, self.err[:300]))
        if isinstance(err, int):
            verifica(self.err.count(b"\n") == err, "%d lines on standard error, expected %d: %r"
                     % (self.err.count(b"\n"), err, self.err[:300]))
        else:
            verifica(self.err == err, "standard error %r, expected %r" % (self.err[:300], err))


def lancia(programma, cartella, ingresso=b"", argomenti=(), uscita=None, prima=None):
    """lancia_una_volta, and under Wine once more when Wine did not start
    the program: it then ends failed without a byte on either stream,
    which the program never does (each failure of its own has a notice),
    as cmake/wine.sh does for the test programs. Only an input that can be
    given again is: bytes, or none."""
    corsa = lancia_una_volta(programma, cartella, ingresso, argomenti, uscita, prima)
    if (WINDOWS and corsa.stato != 0 and not corsa.out and not corsa.err and
            (ingresso is None or isinstance(ingresso, (bytes, bytearray)))):
        print("e2e.py: Wine ended %s with status %d before it wrote anything; running it again" %
              (programma, corsa.stato), file=sys.stderr)
        corsa = lancia_una_volta(programma, cartella, ingresso, argomenti, uscita, prima)
    return corsa


def lancia_una_volta(programma, cartella, ingresso=b"", argomenti=(), uscita=None, prima=None):
    """Runs the program under the launcher, if any. ingresso is bytes (given
    as a file), a generator of bytes (fed through a pipe, for inputs too
    large to keep), an open file descriptor, or None (standard input
    closed); uscita a file descriptor
    in place of a file for standard output, or -1 to close it; prima a
    function run in the child before exec."""
    launcher = os.environ.get("SPESA_ESEGUI", "").split()
    argv = launcher + [programma] + list(argomenti)
    out_file = open(os.path.join(cartella, "out"), "w+b")
    err_file = open(os.path.join(cartella, "err"), "w+b")
    chiudi = []
    if ingresso is None:
        chiudi.append(0)
    if uscita == -1:
        chiudi.append(1)

    def nel_figlio():
        for fd in chiudi:
            os.close(fd)
        if prima:
            prima()

    tubo = None
    if isinstance(ingresso, (bytes, bytearray)):
        with open(os.path.join(cartella, "in"), "wb") as f:
            f.write(ingresso)
        stdin = open(os.path.join(cartella, "in"), "rb")
    elif ingresso is None or isinstance(ingresso, int):
        stdin = subprocess.DEVNULL if ingresso is None else ingresso
    else:
        lettura, tubo = os.pipe()
        stdin = lettura
    stdout = out_file if uscita in (None, -1) else uscita
    # A group of its own, so that a run that hangs is ended whole.
    processo = subprocess.Popen(argv, stdin=stdin, stdout=stdout, stderr=err_file, preexec_fn=nel_figlio,
                                restore_signals=True, start_new_session=True)
    if tubo is not None:
        os.close(stdin)

        def nutri():
            try:
                for pezzo in ingresso:
                    os.write(tubo, pezzo)
            except BrokenPipeError:
                pass  # the program stopped reading
            finally:
                os.close(tubo)
        scrittore = threading.Thread(target=nutri, daemon=True)
        scrittore.start()
    elif not isinstance(stdin, int):
        stdin.close()
    try:
        stato = processo.wait(timeout=ATTESA)
    except subprocess.TimeoutExpired:
        os.killpg(processo.pid, signal.SIGKILL)
        processo.wait()
        raise Fallito("%s did not end within %d s" % (" ".join(argv), ATTESA))
    out_file.seek(0)
    err_file.seek(0)
    return Corsa(out_file.read(), err_file.read(), stato)


def ripeti(byte, quanti, pezzo=1 << 20):
    """quanti copies of byte, a piece at a time, for a pipe."""
    blocco = byte * pezzo
    while quanti > 0:
        yield blocco[:quanti]
        quanti -= pezzo


def generato_scrittura_su_disco_pieno(programma, cartella):
    fd = os.open("/dev/full", os.O_WRONLY)
    try:
        corsa = lancia(programma, cartella, SESSIONE, uscita=fd)
    finally:
        os.close(fd)
    corsa.esito(1, NOTIZIA_SCRITTURA)


def generato_uscita_chiusa(programma, cartella):
    lancia(programma, cartella, SESSIONE, uscita=-1).esito(1, NOTIZIA_SCRITTURA)


def generato_ingresso_chiuso(programma, cartella):
    lancia(programma, cartella, None).attesa(P + T + b"0\n\n" + C + NON_TROVATO, 1, NOTIZIA_LETTURA)


def generato_ingresso_cartella(programma, cartella):
    fd = os.open(QUI, os.O_RDONLY)
    try:
        corsa = lancia(programma, cartella, fd)
    finally:
        os.close(fd)
    corsa.attesa(P + T + b"0\n\n" + C + NON_TROVATO, 1, NOTIZIA_LETTURA)


def generato_tubo_chiuso(programma, cartella):
    # The reader of the output is gone before the first prompt: the process
    # ends by SIGPIPE, as any filter does. Windows has no SIGPIPE: there the
    # write fails and is reported as any other.
    lettura, scrittura = os.pipe()
    os.close(lettura)
    try:
        corsa = lancia(programma, cartella, SESSIONE, uscita=scrittura)
    finally:
        os.close(scrittura)
    if WINDOWS:
        corsa.esito(1, NOTIZIA_SCRITTURA)
    else:
        corsa.esito(-signal.SIGPIPE)


def generato_ingresso_lasciato_dopo_l_ultimo_byte_preso(programma, cartella):
    # A file as standard input is left just past the last byte that the
    # dialogue took, for whatever reads it next ({ spesa; cat; } < file), as
    # POSIX asks of a utility that stops before the end: however far ahead
    # the program read, in whatever blocks, and whatever the line ends.
    lungo = b"n" * 100_000
    casi_del_resto = [
        (b"a 1 * a", b"\nRESTO\n"),
        (b"a 1 * a", b"\n"),  # a single byte given back
        (b"a\r\n1\r\n*\r\na", b"\r\nRESTO\r\n"),
        (b"a 1 * a", b" " + b"x\n" * 150_000),  # far past one block of the reader
        (lungo + b" 2 * " + lungo, b"\r\n" * 40_000),  # words across blocks, CR LF after them
    ]
    for dialogo, resto in casi_del_resto:
        percorso = os.path.join(cartella, "in_condiviso")
        with open(percorso, "wb") as f:
            f.write(dialogo + resto)
        fd = os.open(percorso, os.O_RDONLY)
        try:
            corsa = lancia(programma, cartella, fd)
            verifica(corsa.stato == 0, "exit status %d on %r" % (corsa.stato, dialogo[:20]))
            rimasto = b""
            while True:
                pezzo = os.read(fd, 1 << 20)
                if not pezzo:
                    break
                rimasto += pezzo
        finally:
            os.close(fd)
        if WINDOWS:
            resto = resto[1:]  # the interpreter's PAUSE, after the dialogue, reads its key from the same file
        verifica(rimasto == resto, "after %r the input was left %d bytes before its end, not %d: %r" %
                 (dialogo[:20], len(rimasto), len(resto), rimasto[:20]))


def generato_argomenti_ignorati(programma, cartella):
    corsa = lancia(programma, cartella, SESSIONE, argomenti=["--help", "-x", "file.txt"])
    corsa.attesa(casi.ESEMPIO_USCITA)


def generato_memoria_esaurita(programma, cartella):
    # A name of 400 MB in 300 MB of address space.
    def limite():
        resource.setrlimit(resource.RLIMIT_AS, (300_000 << 10, 300_000 << 10))
    lancia(programma, cartella, ripeti(b"a", 400_000_000), prima=limite).esito(1, NOTIZIA_MEMORIA)


def memoria_che_serve(programma, cartella, nome):
    """The least address space, to a page, in which the program enters a
    product of that name and ends with status 0."""
    pagina = resource.getpagesize()

    def basta(limite):
        def limita():
            resource.setrlimit(resource.RLIMIT_AS, (limite, limite))
        return lancia(programma, cartella, nome + b" 1\n*\nx\n", prima=limita).stato == 0

    sotto, sopra = 0, 1 << 30
    verifica(basta(sopra), "a name of %d bytes does not fit in 1 GiB" % len(nome))
    while sopra - sotto > pagina:
        mezzo = (sotto + sopra) // 2 // pagina * pagina
        sotto, sopra = (sotto, mezzo) if basta(mezzo) else (mezzo, sopra)
    return sopra


def generato_memoria_di_un_nome(programma, cartella):
    # What a name takes grows with it: one that fills its block exactly
    # takes no more than one byte shorter, and twice as long a name takes
    # at most three times as much more (its new block, and the old one that
    # the move leaves until it is done).
    lato = 1 << 17
    esatto, meno_uno, doppio = (memoria_che_serve(programma, cartella, b"n" * n) for n in (lato, lato - 1, 2 * lato))
    verifica(esatto == meno_uno, "a name of %d bytes needs %d bytes of address space, one of %d needs %d" %
             (lato, esatto, lato - 1, meno_uno))
    verifica(doppio - esatto <= 3 * lato, "a name of %d bytes needs %d bytes more than one of %d" %
             (2 * lato, doppio - esatto, lato))
    # The blocks grow by doubling: a name of 1 MiB, which fills its block
    # exactly, takes less than half as much again beyond a name of one byte
    # (4% in glibc and in musl, whose realloc remaps a large block); growth
    # by three would give it a block of 1.8 MiB.
    mega = 1 << 20
    base, pieno = (memoria_che_serve(programma, cartella, b"n" * n) for n in (1, mega))
    verifica(pieno - base <= mega * 3 // 2, "a name of %d bytes needs %d bytes more than one of 1" % (mega, pieno - base))


def generato_nome_oltre_32_bit(programma, cartella):
    # A name longer than a 32-bit address space can hold: the word's growth
    # fails, never wraps, and the run ends with the memory notice.
    lancia(programma, cartella, ripeti(b"a", 5_000_000_000)).esito(1, NOTIZIA_MEMORIA)


def generato_nome_enorme(programma, cartella):
    # A 16 MiB name, entered and looked up.
    nome = b"n" * (16 << 20)
    corsa = lancia(programma, cartella, nome + b" 7\n*\n" + nome)
    corsa.attesa(P + Z + P + T + b"7\n\n" + C + R + b"7\n\n")


def generato_spazi_enormi(programma, cartella):
    ingresso = b"a" + b" " * 50_000_000 + b"\t\n1\n" + b"\n" * 50_000_000 + b"*\na"
    lancia(programma, cartella, ingresso).attesa(P + Z + P + T + b"1\n\n" + C + R + b"1\n\n")


def generato_prezzo_di_milioni_di_cifre(programma, cartella):
    # 0.000...0001e3000002 is 10; 1 followed by three million zeros is out of
    # range, so its line is dropped and 4 is read instead.
    ingresso = b"a 0." + b"0" * 3_000_000 + b"1e3000002\nb 1" + b"0" * 3_000_000 + b" 9\n4\n*\na\n"
    lancia(programma, cartella, ingresso).attesa(P + Z + P + Z + Z + P + T + b"14\n\n" + C + R + b"10\n\n", 0, 1)


def generato_esponente_di_trenta_cifre(programma, cartella):
    ingresso = b"a 1e999999999999999999999999999999\n2\nb 5e-999999999999999999999999999999\n*\nb\n"
    lancia(programma, cartella, ingresso).attesa(P + Z + Z + P + Z + P + T + b"2\n\n" + C + R + b"0\n\n", 0, 1)


def generato_milione_di_righe_a_lista_piena(programma, cartella):
    ingresso = b"".join(b"p%d 1\n" % i for i in range(casi.CAPIENZA)) + b"extra 1\n" + b"p1 2\n" * 1_000_000
    lancia(programma, cartella, ingresso).attesa((P + Z) * casi.CAPIENZA + P + T + b"%d\n\n" % casi.CAPIENZA + C +
                                                  R + b"1\n\n", 0, 1)


def generato_byte_casuali(programma, cartella):
    # Any bytes at all: the run ends, with the shape of a dialogue.
    with open(os.path.join(QUI, "binario_casuale.bin"), "rb") as f:
        corsa = lancia(programma, cartella, f.read())
    verifica(corsa.stato == 0, "exit status %d" % corsa.stato)
    verifica(corsa.out.startswith(P), "does not start with the product prompt")
    verifica(corsa.out.endswith(b"\n\n"), "does not end with two line ends")


def generato_sessione_tagliata_a_ogni_byte(programma, cartella):
    # Input cut anywhere: the products whose price arrived whole are in the
    # total, and the run ends normally.
    testo = b"latte 1\npane 2\nuova 4\n*\npane\n"
    for taglio in range(len(testo) + 1):
        parole = testo[:taglio].split()
        totale, risposte, cercato, i = 0, P, b"", 0
        while i < len(parole):
            if parole[i] == b"*":
                cercato = parole[i + 1] if i + 1 < len(parole) else b""
                break
            risposte += Z
            if i + 1 < len(parole):
                totale += int(parole[i + 1])
                risposte += P
            i += 2
        trovato = R + b"2\n\n" if cercato == b"pane" and totale >= 3 else NON_TROVATO
        try:
            lancia(programma, cartella, testo[:taglio]).attesa(risposte + T + b"%d\n\n" % totale + C + trovato)
        except Fallito as e:
            raise Fallito("input cut after %d bytes: %s" % (taglio, e))


def generato_tabella_letta_con_ogni_campo(_programma, cartella):
    # The one reader of tests/dialoghi.txt, the drivers' and the unit
    # tests': each case has each field once, and anything else names its line.
    buono = b"caso a\navvisi 1\ningresso x\nuscita {P}\n"
    tabelle = [
        (buono + b"\n# a comment\ncaso b\navvisi 0\ningresso \nuscita y", None),
        (buono + b"caso b\ningresso y\nuscita {P}\n", "dialoghi.txt:5: case b lacks avvisi"),
        (buono + b"caso a\navvisi 0\ningresso y\nuscita {P}\n", "dialoghi.txt:5: a second case named a"),
        (buono + b"caso b\navvisi 0\navvisi 1\n", "dialoghi.txt:7: a second avvisi in case b"),
        (buono + b"caso b\nattesi 0\n", "dialoghi.txt:6: unknown field attesi"),
        (b"avvisi 0\n", "dialoghi.txt:1: a line before the first case"),
        (b"caso B\n", "dialoghi.txt:1: a case's name"),
        (b"caso a\navvisi uno\n", "dialoghi.txt:2: avvisi is a count"),
    ]
    percorso = os.path.join(cartella, "dialoghi.txt")
    for testo, errore in tabelle:
        with open(percorso, "wb") as f:
            f.write(testo)
        try:
            letti = casi.leggi_dialoghi(percorso)
            verifica(errore is None, "%r read, expected %s" % (testo, errore))
            verifica(letti[-1]["avvisi"] == 0 and letti[-1]["uscita"] == b"y", "the last case read as %r" % letti[-1])
        except ValueError as e:
            verifica(errore is not None and str(e).startswith(errore), "%r: %s, expected %s" % (testo, e, errore))
    verifica(len(casi.leggi_dialoghi()) >= 40, "tests/dialoghi.txt has fewer than 40 cases")


def dal_dialogo(caso):
    def esegui(programma, cartella):
        lancia(programma, cartella, caso["ingresso"]).attesa(caso["uscita"], 0, caso["avvisi"])
    return esegui


def tabella_illeggibile(errore):
    """A table that cannot be read is one failing case, which names its
    line, and not a failure to list the cases: the build of the program
    never depends on the tests' data."""
    def esegui(_programma, _cartella):
        raise Fallito("tests/dialoghi.txt cannot be read: %s" % errore)
    return esegui


try:
    CASI = {c["nome"]: (dal_dialogo(c), casi.Opzioni()) for c in casi.leggi_dialoghi()}
except ValueError as _errore:
    CASI = {"dialoghi_txt": (tabella_illeggibile(_errore), casi.Opzioni())}
SERVE = {"memoria_esaurita": ("ulimit",), "memoria_di_un_nome": ("ulimit",), "nome_oltre_32_bit": ("32_bit",)}
for _nome, _funzione in sorted(globals().items()):
    if _nome.startswith("generato_"):
        if _nome[9:] in CASI:
            raise ValueError("%s is a row of tests/dialoghi.txt too" % _nome[9:])
        CASI[_nome[9:]] = (_funzione, casi.Opzioni(serve=SERVE.get(_nome[9:], ())))


def esegui(funzione, _opzioni, programma, cartella):
    funzione(programma, cartella)


if __name__ == "__main__":
    sys.exit(casi.principale(CASI, esegui))
