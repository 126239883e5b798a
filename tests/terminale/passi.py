"""What a person does at the terminal, in the steps that the cases and the
sweeps share: the example session typed prompt by prompt, the key at the
pause, a stop and a resume."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import ESEMPIO, PAUSA, R, verifica  # noqa: E402
from sessione import QUIETE, fermo  # noqa: E402

UN_MOMENTO = 0.2  # seconds a person takes to read a line before the next key


def programma(percorso):
    """The command that runs the program: its launcher first, if any."""
    return os.environ.get("SPESA_ESEGUI", "").split() + [percorso]


def finisce_bene(s, stato_atteso=0):
    stato = s.fine()
    verifica(os.WIFEXITED(stato) and os.WEXITSTATUS(stato) == stato_atteso,
             "the run did not end with status %d (wait status %d)" % (stato_atteso, stato))
    s.terminale_come_prima()


def fino_al_cercato(s):
    """The example session up to the name to look up, each answer typed
    after its prompt."""
    for prompt, risposta in ESEMPIO:
        s.aspetta(prompt)
        s.scrivi(risposta + b"\r")


def fino_alla_pausa(s):
    """The example session, then the pause's line."""
    fino_al_cercato(s)
    s.aspetta(PAUSA, "the pause line", terminale=True)


def fino_alla_pausa_senza_riga(s):
    """The example session, its answer, then the pause's mode, for a pause
    whose line cannot show."""
    fino_al_cercato(s)
    s.aspetta(R + b"2\r\n\r\n")
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode")


def tasto_alla_pausa(s, stato=0):
    """The pause waits; one key without Enter ends it, unechoed, and the run
    ends with that status."""
    mostrato = s.resta_in_attesa(QUIETE)
    verifica(mostrato == b"", "something showed during the pause: %r; before it %r" % (mostrato[-120:], s.schermo[-len(mostrato) - 200:-len(mostrato)]))
    s.scrivi(b"q")
    finisce_bene(s, stato)
    dopo_la_pausa = s.schermo[s.schermo.rfind(PAUSA) + len(PAUSA):]
    verifica(b"q" not in dopo_la_pausa, "the key of the pause was echoed: %r" % dopo_la_pausa)
    # Once the whole line has shown, the key ends it: the shell's prompt
    # comes on a line of its own.
    verifica(PAUSA not in s.schermo or dopo_la_pausa == b"\r\n", "the pause's line was not ended: %r" % dopo_la_pausa)


def niente_per_la_shell(s, di_che="the key"):
    """Nothing of what was typed at the pause is left, a moment after the
    run has ended, for the next program that reads the terminal."""
    time.sleep(0.1)
    resto = s.per_la_shell()
    verifica(resto == b"", "%r of %s was left for the shell" % (resto[:40], di_che))


def aspetta_lo_stop(s, pid, perche):
    """The program stopped, with the user's settings back. Under strace a
    process shows stopped while strace holds a signal on its way too, so
    the state must hold a moment later as well."""
    s.aspetta_che(lambda: fermo(pid) and s.impostazioni() == s.prima, perche)
    s.resta_in_attesa(UN_MOMENTO)
    verifica(fermo(pid), "%s: it went on" % perche)
    s.terminale_come_prima()


def ferma_e_riprendi(s, dopo_lo_stop=None, ripresa=True):
    """SIGTSTP at the pause; the user's settings while stopped; whatever the
    case does then (as the user at the shell), and SIGCONT: the program goes
    on and, when ripresa is true, the pause takes its mode again."""
    fino_alla_pausa(s)
    pid = s.programma()
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(pid, signal.SIGTSTP)
    aspetta_lo_stop(s, pid, "SIGTSTP did not stop the program with the user's settings back")
    if dopo_lo_stop:
        dopo_lo_stop()
    s.da_qui()
    os.kill(pid, signal.SIGCONT)
    if ripresa:
        s.aspetta_che(lambda: not fermo(pid), "SIGCONT did not resume the program")
        s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode again")
        di_nuovo_la_riga(s)
    return pid


def righe_dello_schermo(s):
    """The rows that a terminal of the case's width shows for what the
    program wrote, as a real terminal renders it (pyte): rows that wrap,
    carriage returns, line feeds and escape sequences."""
    casi.richiedi("pyte")
    pyte = casi.pyte()
    schermo = pyte.Screen(s.avvio.colonne, 1000)  # tall enough that nothing scrolls away
    pyte.ByteStream(schermo).feed(s.schermo)
    return schermo.display


def di_nuovo_la_riga(s):
    """After a stop, under whatever the shell showed, the pause's line once
    more, and whole on the rows where it starts: the user must see that a
    key is wanted. A row holds the line's start once, and where the line
    wraps it goes on at the start of the next row."""
    s.aspetta(PAUSA, "the pause line again after the resume", terminale=True)
    righe = righe_dello_schermo(s)
    riga, inizio = PAUSA.decode(), PAUSA[:7].decode()
    doppie = [r for r in righe if r.count(inizio) > 1]
    verifica(not doppie, "the pause line shows twice on one row: %r" % doppie[:1])
    for n, r in enumerate(righe):
        dove = r.find(inizio)
        if dove >= 0:
            letta = "".join([r[dove:]] + righe[n + 1:n + 1 + len(riga) // s.avvio.colonne])[:len(riga)]
            verifica(letta == riga, "the pause line is not whole where it starts, at %d columns: %r" %
                     (s.avvio.colonne, righe[n:n + 3]))
