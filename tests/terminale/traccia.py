"""strace in the terminal driver: the lines it wrote of a run, the ioctl
calls among them that a case injects at, and the sweeps, which run the
pause once for each system call it makes with a signal raised there."""
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import PAUSA, verifica  # noqa: E402
from passi import fino_al_cercato, fino_alla_pausa, tasto_alla_pausa, UN_MOMENTO  # noqa: E402
from sessione import ATTESA, QUIETE, SENZA_LSAN, Avvio, Sessione, fermo  # noqa: E402

PASSO_DELLA_SPAZZATA = 0.02  # how often a sweep's run looks at the program: stops come and go fast

def sotto_strace(s):
    """The lines that strace wrote of the run, when the case runs under it."""
    with open(s.traccia) as f:
        return f.read().splitlines()



def chiamate_ioctl(righe):
    """The ioctl calls of a trace, each with its number among them."""
    return list(enumerate((r for r in righe if r.startswith("ioctl(")), 1))


def impostazioni_messe(righe):
    """Each ioctl call of a trace that sets the terminal at once (TCSETS),
    by its number among the ioctl calls, with whether it sets the user's
    canonical mode or the pause's."""
    # strace may name the request twice: "SNDCTL_TMR_START or TCSETS".
    return [(n, "ICANON" in r.split("c_lflag=")[-1]) for n, r in chiamate_ioctl(righe) if re.search(r"\bTCSETS, \{", r)]


def al_modo(righe):
    """The number of the first ioctl call that sets the pause's mode, or None."""
    return next((n for n, canonico in impostazioni_messe(righe) if not canonico), None)


def al_ripristino(righe):
    """The number of the ioctl call that puts the user's settings back at a
    stop, or None."""
    return next((n for n, canonico in impostazioni_messe(righe) if canonico), None)


def dopo_la_ripresa(righe):
    """The number of the ioctl call that takes the pause's mode again after
    a stop put the user's settings back, or None."""
    utente = False
    for n, canonico in impostazioni_messe(righe):
        if utente and not canonico:
            return n
        utente = utente or canonico
    return None



def prima_della_tenuta(righe):
    """The number of the last ioctl call that reads the settings (TCGETS)
    before the pause first holds its signals (rt_sigprocmask SIG_BLOCK of
    nearly every signal, which strace writes as ~[...]), or None. A
    sanitizer's own blocks, before main, come before any TCGETS."""
    ultimo, n = None, 0
    for r in righe:
        if r.startswith("ioctl("):
            n += 1
            if "TCGETS" in r:
                ultimo = n
        elif r.startswith("rt_sigprocmask(SIG_BLOCK, ~[") and ultimo is not None:
            return ultimo
    return None


def alla_riga(righe):
    """The number of the write call that first writes the pause's line, or
    None."""
    scritture = [r for r in righe if r.startswith("write(")]
    return next((n for n, r in enumerate(scritture, 1) if re.match(r'write\(\d+, "Premere', r)), None)


def dalla_lettura_del_tasto(righe):
    """strace's when= for the read of the pause's key and every read after
    it: the last read of standard input in a run that ends with the key, by
    its number among the read calls; or None."""
    letture = [r for r in righe if r.startswith("read(")]
    ultima = max((n for n, r in enumerate(letture, 1) if r.startswith("read(0,")), default=None)
    return None if ultima is None else "%d+" % ultima


def all_attimo_del_tasto(righe):
    """The number of the first wait with a time limit, the key's moment,
    among the pselect6 calls, or None."""
    attese = [r for r in righe if r.startswith("pselect6(")]
    return next((n for n, r in enumerate(attese, 1) if "tv_nsec=" in r), None)


def prima_del_modo(righe):
    """The number of the last ioctl call before the pause first sets its
    mode (the read of the settings), or None."""
    ultimo = None
    for n, r in chiamate_ioctl(righe):
        if re.search(r"\bTCSETSF?\b", r) and "ICANON" not in r.split("c_lflag=")[-1]:
            return ultimo
        ultimo = n
    return None



def conta_fino_a(trova, fino_a, argv, traccia, avvio, opzioni=("-e", "trace=ioctl")):
    """The number of the ioctl call that trova finds in a first run under
    strace with opzioni, which injects nothing: fino_a, then a key at the
    pause; or None."""
    s = Sessione(["strace", "-qq", "-o", traccia] + list(opzioni) + argv, avvio, traccia)
    try:
        fino_a(s)
        tasto_alla_pausa(s)
    finally:
        s.chiudi()
    return trova(sotto_strace(s))


def chiamate_della_pausa(argv, cartella, ignorati):
    """Each system call that the pause makes, in order, as (name, K): the
    K-th call of that name in the run, as strace's inject counts them. A
    first run under strace that injects nothing finds them: the pause's
    calls are those after standard output is closed, up to the exit."""
    traccia = os.path.join(cartella, "conta")
    s = Sessione(["strace", "-qq", "-o", traccia] + argv, Avvio(ignorati=ignorati, ambiente=(SENZA_LSAN,)), traccia)
    try:
        fino_alla_pausa(s)
        tasto_alla_pausa(s)
    finally:
        s.chiudi()
    contate = {}
    chiamate = []
    nella_pausa = False
    for riga in sotto_strace(s):
        m = re.match(r"(\w+)\(", riga)
        if not m:
            continue  # a signal, or the end
        nome = m.group(1)
        contate[nome] = contate.get(nome, 0) + 1
        if nome == "exit_group":
            break
        if nella_pausa:
            chiamate.append((nome, contate[nome]))
        nella_pausa = nella_pausa or riga.startswith("close(1)")
    return chiamate


def sessione_con_segnale(argv, cartella, ignorati, segnale, nome, k):
    """One run with segnale raised by strace at the k-th call named nome,
    completed as a person would: bg at the first stop, fg at the next (each
    with SIGCONT, which strace does not pass on from the leader), and one
    key once the pause shows. Every stop must have the user's settings
    back. What it finds wrong, or None."""
    traccia = os.path.join(cartella, "traccia")
    s = Sessione(["strace", "-qq", "-o", traccia, "-e", "inject=%s:signal=%s:when=%d" % (nome, segnale, k)] + argv,
                 Avvio(ignorati=ignorati, ambiente=(SENZA_LSAN,)), traccia)
    try:
        fino_al_cercato(s)
        try:
            pid = s.programma()
        except (IndexError, FileNotFoundError):
            pid = None  # already ended
        fermate = 0
        tasto = None  # when the key was typed
        in_pausa_da = None  # since when the pause has shown, in its mode
        limite = time.monotonic() + ATTESA
        while s.stato is None:
            if time.monotonic() > limite:
                return "did not end: %s" % " ".join(sotto_strace(s)[-3:])
            righe = sotto_strace(s)
            if sum(1 for r in righe if r.startswith("--- stopped by")) > fermate:
                fermate += 1
                if s.impostazioni() != s.prima:
                    return "stopped (%d) with the terminal not as the user left it" % fermate
                # The first stop is continued in the background (bg), where
                # the job must stop again without touching the terminal; the
                # next in the foreground (fg).
                s.comanda(b"bg" if fermate == 1 else b"fg")
                os.kill(pid, signal.SIGCONT)
                tasto = None
            elif not (pid and PAUSA in s.schermo and s.in_modo_pausa() and not fermo(pid)):
                in_pausa_da = None
            elif in_pausa_da is None:
                in_pausa_da = time.monotonic()
            elif (time.monotonic() - in_pausa_da > UN_MOMENTO and s.in_coda() == 0
                  and (tasto is None or time.monotonic() - tasto > QUIETE)):
                # A person reads the line before the key; a key typed the
                # instant before the pause dropped what was typed ahead is
                # dropped too, and typed again.
                s.scrivi(b"q")
                tasto = time.monotonic()
            s._pompa(PASSO_DELLA_SPAZZATA)
        if s.impostazioni() != s.prima:
            return "ended with the terminal not as the user left it"
        atteso = 0 if segnale in ("SIGTSTP", "SIGCONT") else getattr(signal, segnale)
        if atteso and not (os.WIFSIGNALED(s.stato) and os.WTERMSIG(s.stato) == atteso):
            return "did not end by %s (wait status %d)" % (segnale, s.stato)
        if not atteso and not (os.WIFEXITED(s.stato) and os.WEXITSTATUS(s.stato) == 0):
            return "did not end with status 0 (wait status %d)" % s.stato
        resto = s.per_la_shell()
        if resto:
            return "%r left for the shell" % resto
        return None
    except casi.Fallito as e:
        return str(e)
    finally:
        s.chiudi()


def caso_spazzata(segnale, ignorati=()):
    """The pause run once for each system call it makes, with segnale
    raised at that call: whatever the call, the run ends as the manual
    says, the terminal as the user left it at every stop and at the end."""
    def caso(argv, cartella):
        chiamate = chiamate_della_pausa(argv, cartella, ignorati)
        verifica(len(chiamate) > 20, "the first run found %d calls of the pause" % len(chiamate))
        falliti = []
        for nome, k in chiamate:
            errore = sessione_con_segnale(argv, cartella, ignorati, segnale, nome, k)
            if errore:
                falliti.append("%s #%d: %s" % (nome, k, errore))
        print("%d calls of the pause, %s at each: %d failed" % (len(chiamate), segnale, len(falliti)))
        verifica(not falliti, "%d of %d calls:\n  %s" % (len(falliti), len(chiamate), "\n  ".join(falliti)))
    return caso

