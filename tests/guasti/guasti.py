#!/usr/bin/env python3
"""Runs spesa on streams that are not plain, and with system calls that fail.

    guasti.py --elenco          prints the name of every case
    guasti.py PROGRAM CASE      runs one case; exit 0 passed, 77 skipped

The example session is fed through a pipe a line at a time. Under strace
(Debian's strace), for every K up to the number of reads (or writes) that
the session makes, the K-th read or write fails with EINTR, EAGAIN or EIO
without being made:

- EINTR and EAGAIN change nothing: the same output, nothing on standard
  error, status 0;
- EIO on a read is the end of the input there, with the read notice and
  status 1: the output is that of a run on the bytes read before it;
- EIO on a write leaves on standard output exactly the bytes of the writes
  before it, with the write notice and status 1.

A failing close of standard output gives the write notice and status 1.
On a non-blocking standard input, an interrupted wait for it changes nothing.
Non-blocking pipes, as a parent can leave them, change nothing either: on
standard input fed a line at a time, and on standard output read slowly.
"""
import array
import fcntl
import os
import re
import signal
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import C, ESEMPIO, ESEMPIO_USCITA, P, R, T, Z, Fallito, verifica  # noqa: E402

RIGHE = [risposta + b"\n" for _, risposta in ESEMPIO]
ATTESO = ESEMPIO_USCITA
NOTIZIA_LETTURA = casi.NOTIZIA_LETTURA + b"\n"
NOTIZIA_SCRITTURA = casi.NOTIZIA_SCRITTURA + b"\n"
# After the program has taken a line, the next waits this long, so that
# the program is waiting for it (in its read, or its wait on a non-blocking
# input) rather than between two calls.
PAUSA_RIGHE = 0.02


def in_attesa_nel_tubo(scrittura):
    """The bytes written to the pipe that its reader has not read yet."""
    quanti = array.array("i", [0])
    fcntl.ioctl(scrittura, termios.FIONREAD, quanti)
    return quanti[0]


def esegui(argv, righe, cartella, non_bloccante=False):
    """Runs argv with standard input a pipe fed a line at a time, its read
    end non-blocking if asked; its standard output, standard error and exit
    status."""
    uscita = open(os.path.join(cartella, "out"), "w+b")
    errori = open(os.path.join(cartella, "err"), "w+b")
    lettura, scrittura = os.pipe()
    os.set_blocking(lettura, not non_bloccante)
    # A group of its own, so that a run that hangs is ended with strace and
    # all: a tracee outlives a tracer that is killed.
    # LeakSanitizer cannot run under a tracer, and says so by failing; a
    # build without the sanitizers does not read the variable.
    ambiente = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0") \
        if argv[0] == "strace" else None
    processo = subprocess.Popen(argv, stdin=lettura, stdout=uscita, stderr=errori, restore_signals=True,
                                start_new_session=True, env=ambiente)
    os.close(lettura)
    # Each line is written once the program has read the one before, so
    # that it comes in a read of its own however the machine's load delays
    # the program: the cases count on one read a line.
    limite = time.monotonic() + 60
    try:
        for riga in righe:
            os.write(scrittura, riga)
            while in_attesa_nel_tubo(scrittura) and processo.poll() is None and time.monotonic() < limite:
                time.sleep(0.001)
            time.sleep(PAUSA_RIGHE)
    except BrokenPipeError:
        pass  # the program stopped reading: a failed read ends its input
    os.close(scrittura)
    try:
        stato = processo.wait(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(processo.pid, signal.SIGKILL)
        processo.wait()
        raise Fallito("%s did not end within a minute" % " ".join(argv))
    uscita.seek(0)
    errori.seek(0)
    return uscita.read(), errori.read(), stato


def sotto_strace(programma, chiamata, errore, k, cartella, non_bloccante=False):
    """One run with the k-th call failing with errore, or returning what
    errore says (retval=N); the run and strace's lines."""
    traccia = os.path.join(cartella, "traccia")
    guasto = errore if errore.startswith("retval=") else "error=" + errore
    argv = ["strace", "-qq", "-o", traccia, "-e", "trace=read,write,select,pselect6",
            "-e", "inject=%s:%s:when=%d" % (chiamata, guasto, k), programma]
    out, err, stato = esegui(argv, RIGHE, cartella, non_bloccante)
    with open(traccia) as f:
        return out, err, stato, f.read().splitlines()


# The program's own first call on its standard streams: what comes before
# it is the dynamic loader's (the libraries it reads) and the C library's
# start-up, which a statically linked build does not make.
PRIMA_DEL_PROGRAMMA = re.compile(r"(read|write)\([01],")
CHIAMATE_IN_PIU = 4  # tried beyond the program's own calls counted in a first run


def prima_e_dopo(righe, chiamata):
    """How many calls of that kind a trace holds before the program's first
    call on its standard streams, and how many from there on."""
    inizio = next((i for i, r in enumerate(righe) if PRIMA_DEL_PROGRAMMA.match(r)), len(righe))
    prima = sum(1 for r in righe[:inizio] if r.startswith(chiamata + "("))
    return prima, sum(1 for r in righe[inizio:] if r.startswith(chiamata + "("))


def chiamate(programma, chiamata, cartella, non_bloccante=False):
    """The calls of that kind in the session, under strace, before the
    program's own and from there on: strace's when= counts them all."""
    traccia = os.path.join(cartella, "traccia")
    esegui(["strace", "-qq", "-o", traccia, "-e", "trace=read,write,select,pselect6", programma], RIGHE, cartella,
           non_bloccante)
    with open(traccia) as f:
        return prima_e_dopo(f.read().splitlines(), chiamata)


def riusciti(righe, chiamata, fd):
    """The bytes moved by the calls of that kind on fd before the injected one."""
    totale = 0
    for riga in righe:
        if "INJECTED" in riga:
            break
        m = re.match(r"%s\(%d, .*\)\s+=\s+(\d+)$" % (chiamata, fd), riga)
        if m:
            totale += int(m.group(1))
    return totale


def caso_iniettato(chiamata, errore):
    def caso(programma, cartella):
        prima, n = chiamate(programma, chiamata, cartella)
        verifica(n >= len(RIGHE) if chiamata == "read" else n >= 2,
                 "strace saw %d calls of %s in a session fed %d lines, each once the one before was read: "
                 "fewer leave calls that no fault is injected into" % (n, chiamata, len(RIGHE)))
        iniettati = 0
        # The calls before the program's own can vary from run to run (a
        # sanitizer's run time reads its maps as it finds them): the fault
        # counts only where it fell on the program's own standard streams,
        # and a few calls more are tried so that each of the program's is.
        for k in range(1, n + 1 + CHIAMATE_IN_PIU):
            out, err, stato, righe = sotto_strace(programma, chiamata, errore, prima + k, cartella)
            dove = "%s %d of %d failing with %s" % (chiamata, k, n, errore)
            iniettata = next((r for r in righe if "INJECTED" in r), None)
            if iniettata is None or not PRIMA_DEL_PROGRAMMA.match(iniettata):
                continue  # nothing was injected, or not into a call on the standard streams
            iniettati += 1
            # A write that takes no byte is a failure too: trying again would
            # change nothing.
            if errore not in ("EIO", "retval=0"):
                verifica((out, err, stato) == (ATTESO, b"", 0),
                         "%s changed the run: status %d, %r, %r" % (dove, stato, out[-60:], err))
            elif chiamata == "read":
                letti = b"".join(RIGHE)[:riusciti(righe, "read", 0)]
                atteso_out, _, _ = esegui([programma], [letti], cartella)
                verifica(stato == 1 and err == NOTIZIA_LETTURA, "%s: status %d, %r" % (dove, stato, err))
                verifica(out == atteso_out, "%s: the output is not that of the input read: %r" % (dove, out))
            else:
                scritti = riusciti(righe, "write", 1)
                verifica(stato == 1 and err == NOTIZIA_SCRITTURA, "%s: status %d, %r" % (dove, stato, err))
                verifica(out == ATTESO[:scritti], "%s: %r is not the %d bytes written before" % (dove, out, scritti))
        verifica(iniettati > 0, "strace injected no fault into the %d calls of %s" % (n, chiamata))
    return caso


def caso_attesa_interrotta(programma, cartella):
    # Standard input is non-blocking, so the program waits in select for
    # each line (glibc makes it the pselect6 call, musl the select one); the
    # K-th wait is interrupted (EINTR): it waits again, and nothing changes.
    # On a busy machine the program may start only once every line is in the
    # pipe, and wait once: the first run is made again, a few times at most.
    for _ in range(5):
        (n, prima), attesa = max(((conte[1], conte[0]), nome) for nome in ("select", "pselect6")
                                 for conte in [chiamate(programma, nome, cartella, non_bloccante=True)])
        if n >= 2:
            break
    verifica(n >= 2, "strace saw %d waits" % n)
    for k in range(1, n + 1):
        out, err, stato, righe = sotto_strace(programma, attesa, "EINTR", prima + k, cartella, non_bloccante=True)
        if any("INJECTED" in r for r in righe):
            verifica((out, err, stato) == (ATTESO, b"", 0),
                     "wait %d of %d interrupted changed the run: status %d, %r, %r" % (k, n, stato, out[-60:], err))


def caso_chiusura_fallita(programma, cartella):
    # Every close from the program's first call on its streams fails; the
    # loader's, before it, go as they do.
    traccia = os.path.join(cartella, "traccia")
    esegui(["strace", "-qq", "-o", traccia, "-e", "trace=close,read,write", programma], RIGHE, cartella)
    with open(traccia) as f:
        prima, _ = prima_e_dopo(f.read().splitlines(), "close")
    argv = ["strace", "-qq", "-o", traccia, "-e", "trace=close", "-e", "inject=close:error=EIO:when=%d+" % (prima + 1),
            programma]
    out, err, stato = esegui(argv, RIGHE, cartella)
    with open(traccia) as f:
        righe = f.read()
    verifica("close(1)" in righe and "INJECTED" in righe, "standard output was not closed: %r" % righe)
    verifica(out == ATTESO, "the output is not whole: %r" % out)
    verifica(stato == 1 and err == NOTIZIA_SCRITTURA, "a failed close gave status %d and %r" % (stato, err))


def caso_ingresso_non_bloccante(programma, cartella):
    # The read end of the pipe is non-blocking, as a parent that shares the
    # open file can leave it: the program waits for each line all the same.
    out, err, stato = esegui([programma], RIGHE, cartella, non_bloccante=True)
    verifica((out, err, stato) == (ATTESO, b"", 0), "status %d, %r, %r" % (stato, out[-60:], err))


def caso_uscita_non_bloccante(programma, cartella):
    # The write end is non-blocking and read slowly: 20,000 prices that are
    # not valid ask the price again each time, far more than a pipe holds.
    volte = 20000
    ingresso = b"a\n" + b"x\n" * volte + b"1\n*\na\n"
    atteso = P + Z * (volte + 1) + P + T + b"1\n\n" + C + R + b"1\n\n"
    lettura, scrittura = os.pipe()
    os.set_blocking(scrittura, False)
    with open(os.path.join(cartella, "in"), "wb") as f:
        f.write(ingresso)
    with open(os.path.join(cartella, "in"), "rb") as f:
        processo = subprocess.Popen([programma], stdin=f, stdout=scrittura, stderr=subprocess.DEVNULL)
    os.close(scrittura)
    # Nothing is read at first, so that the program fills the pipe and
    # meets EAGAIN; then it is read slowly.
    time.sleep(0.3)
    ricevuto = bytearray()
    limite = time.monotonic() + 60
    while len(ricevuto) <= len(atteso) and time.monotonic() < limite:
        pezzo = os.read(lettura, 4096)
        if not pezzo:
            break
        ricevuto += pezzo
        time.sleep(0.001)
    os.close(lettura)
    if processo.poll() is None and (len(ricevuto) > len(atteso) or time.monotonic() >= limite):
        processo.kill()
    stato = processo.wait(timeout=60)
    verifica(stato == 0, "status %d" % stato)
    verifica(bytes(ricevuto) == atteso, "%d of %d bytes arrived" % (len(ricevuto), len(atteso)))


# Every call is counted from the program's first on its streams, so the
# cases run on a dynamically linked build too.
STRACE = casi.Opzioni(serve=("strace",), strace_dinamico=True)
CASI = {
    "read_eintr": (caso_iniettato("read", "EINTR"), STRACE),
    "read_eagain": (caso_iniettato("read", "EAGAIN"), STRACE),
    "read_eio": (caso_iniettato("read", "EIO"), STRACE),
    "write_eintr": (caso_iniettato("write", "EINTR"), STRACE),
    "write_eagain": (caso_iniettato("write", "EAGAIN"), STRACE),
    "write_eio": (caso_iniettato("write", "EIO"), STRACE),
    "write_zero": (caso_iniettato("write", "retval=0"), STRACE),
    "attesa_eintr": (caso_attesa_interrotta, STRACE),
    "close_eio": (caso_chiusura_fallita, STRACE),
    "ingresso_non_bloccante": (caso_ingresso_non_bloccante, casi.Opzioni()),
    "uscita_non_bloccante": (caso_uscita_non_bloccante, casi.Opzioni()),
}


if __name__ == "__main__":
    sys.exit(casi.principale(CASI, lambda caso, _, programma, cartella: caso(os.path.abspath(programma), cartella)))
