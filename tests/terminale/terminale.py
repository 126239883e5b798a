#!/usr/bin/env python3
"""Runs spesa on a pseudo-terminal as a person would: the cases.

    terminale.py --elenco          prints the name of every case
    terminale.py --spazzate        prints the sweeps, which run by name only
    terminale.py PROGRAM CASE      runs one case; exit 0 passed, 77 skipped

Each answer is typed only once its prompt has shown. In every case the
terminal's settings after the run must be those before it (tcgetattr, every
field). The driver is in parts: sessione.py plays the shell, passi.py holds
the steps that a person takes, traccia.py reads strace and runs the sweeps;
this file holds the cases and their table.

What each case needs, and why it may be skipped, is in its record (Caso;
see tests/supporto/casi.py). SPESA_ESEGUI is a launcher put before the
program (wine), for the cases that make sense under it.
"""
import dataclasses
import os
import re
import select
import signal
import sys
import termios
import time
from typing import Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import C, ESEMPIO, NOTIZIA_MEMORIA, NOTIZIA_SCRITTURA, PAUSA, N, P, R, T, Z, verifica  # noqa: E402
from passi import (UN_MOMENTO, aspetta_lo_stop, di_nuovo_la_riga, ferma_e_riprendi, finisce_bene, fino_al_cercato,  # noqa: E402
                   fino_alla_pausa, fino_alla_pausa_senza_riga, niente_per_la_shell, programma, tasto_alla_pausa)
from sessione import (PASSO, QUIETE, SENZA_LSAN, Avvio, Sessione, argomenti_della_chiamata,  # noqa: E402
                      chiamata_in_corso, fermo, in_lettura, stato_del_processo)
from traccia import (al_modo, al_ripristino, all_attimo_del_tasto, alla_riga, caso_spazzata, chiamate_della_pausa, conta_fino_a,  # noqa: E402
                     dalla_lettura_del_tasto, dopo_la_ripresa, prima_del_modo, prima_della_tenuta, sessione_con_segnale,
                     sotto_strace)

TRA_I_BYTE = 0.02  # between the bytes of one key sent apart, well within the pause's 50 ms


def caso_sessione(s):
    # Each answer is taken at Enter, not before.
    s.aspetta(P)
    s.scrivi(b"latte")
    verifica(Z not in s.resta_in_attesa(UN_MOMENTO), "the answer was taken before Enter")
    s.scrivi(b"\r")
    for prompt, risposta in [(Z, b"1.5"), (P, b"pane"), (Z, b"2"), (P, b"*"), (T + b"3.5\r\n\r\n" + C, b"pane")]:
        s.aspetta(prompt)
        s.scrivi(risposta + b"\r")
    s.aspetta(R + b"2\r\n\r\n")
    s.aspetta(PAUSA, "the pause line")
    tasto_alla_pausa(s)


def caso_tasti_prima_della_pausa(s):
    for prompt, risposta in [(P, b"*")]:
        s.aspetta(prompt)
        s.scrivi(risposta + b"\r")
    s.aspetta(C)
    s.scrivi(b"pane\rzz")  # zz typed ahead, before the pause
    s.aspetta(PAUSA, "the pause line")
    tasto_alla_pausa(s)



def caso_tasto_appena_compare_la_pausa(s):
    fino_alla_pausa(s)
    s.scrivi(b"q")  # at once: the terminal is already in the pause's mode
    finisce_bene(s)
    # The order of the calls, as strace saw them: the mode, the drop of what
    # was typed before it, then the line.
    righe = sotto_strace(s)
    modo = [i for i, r in enumerate(righe) if re.search(r"\bTCSETS\b", r) and "ICANON" not in r.split("c_lflag=")[-1]]
    svuota = [i for i, r in enumerate(righe) if "TCFLSH" in r and "TCIFLUSH" in r]
    riga = [i for i, r in enumerate(righe) if re.match(r'write\(\d+, "Premere', r)]
    verifica(modo and svuota and riga, "strace saw no mode, no flush or no line: %r" % righe[-8:])
    verifica(modo[0] < svuota[0] < riga[0], "the pause line was written before the mode was set and the input dropped")


def caso_tasto_di_piu_byte(tasto):
    """A key that sends several bytes ends the pause, and none of its bytes
    is left for the program that reads the terminal next, even when the
    first byte arrives on its own, a moment before the rest."""
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(UN_MOMENTO)
        s.scrivi(tasto[:1])
        time.sleep(TRA_I_BYTE)
        s.scrivi(tasto[1:])
        finisce_bene(s)
        niente_per_la_shell(s)
    return caso


def caso_tasto_spezzato(s):
    """An arrow key whose bytes arrive apart, as over a slow link: the
    escape first, the rest a moment later. The pause waits for the rest of
    the key, so that none of it is left for the shell."""
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"\x1b")
    time.sleep(TRA_I_BYTE)
    s.scrivi(b"[A")
    finisce_bene(s)
    niente_per_la_shell(s)



def caso_sigtstp_subito_dopo_la_ripresa(s):
    # strace raises SIGTSTP right after the call that takes the pause's mode
    # again on the resume (when=N, found by a first run): the second stop
    # must find the terminal's settings to put back, and put them back.
    programma = ferma_e_riprendi(s, ripresa=False)
    aspetta_lo_stop(s, programma, "the SIGTSTP raised after the resume did not stop the program with the user's "
                    "settings back")
    s.da_qui()
    os.kill(programma, signal.SIGCONT)
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode again")
    # strace's own signal comes from the kernel, the case's kill from a user.
    verifica(any(r.startswith("--- SIGTSTP") and "SI_KERNEL" in r for r in sotto_strace(s)), "strace raised no SIGTSTP")
    di_nuovo_la_riga(s)
    tasto_alla_pausa(s)



def caso_resto_del_tasto_dopo_un_segnale(s):
    # strace interrupts the first wait for the rest of a key (EINTR) and
    # sends SIGCONT then, while the program is not stopped: the rest of the
    # arrow key, 15 ms after its escape, is still taken as the same key.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"\x1b")
    time.sleep(0.015)
    s.scrivi(b"[A")
    finisce_bene(s)
    verifica(any("INJECTED" in r for r in sotto_strace(s)), "strace injected nothing")
    niente_per_la_shell(s)


def caso_ctrl_s_alla_pausa(s):
    # Ctrl+S is a key like any other at the pause; the user's flow control
    # comes back with the rest of the settings.
    verifica(s.prima[0] & termios.IXON, "the terminal does not start with flow control on")
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"\x13")
    finisce_bene(s)


def caso_impostazioni_cambiate_da_fermo(s):
    # While the job is stopped the user turns flow control off and sets
    # another erase key (stty -ixon erase ^H): the pause's mode, taken again,
    # is made of those settings, and they are the ones put back at the end.
    def da_shell():
        nuove = termios.tcgetattr(s.slave)
        nuove[0] &= ~termios.IXON
        nuove[6][termios.VERASE] = b"\x08"
        termios.tcsetattr(s.slave, termios.TCSANOW, nuove)
        s.prima = termios.tcgetattr(s.slave)
    ferma_e_riprendi(s, da_shell)
    verifica(s.impostazioni()[6][termios.VERASE] == b"\x08", "the pause's mode after the resume is made of the "
             "settings from before the stop")
    tasto_alla_pausa(s)


def caso_sigcont_mentre_si_sospende(s):
    # kill -TSTP, then kill -CONT while the stop's handler runs (strace holds
    # its call that puts the user's settings back for 0.3 s): without a
    # handler the program would have stopped and gone on. The handler sees
    # the CONT waiting and does not stop, which would make the system drop
    # that CONT and leave the program stopped.
    fino_alla_pausa(s)
    programma = s.programma()
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(programma, signal.SIGTSTP)
    time.sleep(0.1)
    os.kill(programma, signal.SIGCONT)
    time.sleep(0.5)
    verifica(any("DELAYED" in r for r in sotto_strace(s)), "strace delayed nothing")
    verifica(not fermo(programma), "the program stayed stopped after SIGCONT")
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode again")
    tasto_alla_pausa(s)


def ripresa_dopo_sigstop(s):
    """SIGCONT after a SIGSTOP that no handler saw: the pause takes its mode
    again, shows its line once more, and one key ends it."""
    s.da_qui()
    os.kill(s.pid, signal.SIGCONT)
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode again after SIGSTOP")
    di_nuovo_la_riga(s)
    tasto_alla_pausa(s)


def caso_sigstop_alla_pausa(s):
    # SIGSTOP cannot be caught: the terminal stays in the pause's mode while
    # the job is stopped, and the shell puts its own settings back. On
    # SIGCONT the pause takes its mode again: one key, without Enter, ends it.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGSTOP)
    s.aspetta_che(lambda: fermo(s.pid), "SIGSTOP did not stop the program")
    verifica(s.in_modo_pausa(), "the terminal left the pause's mode at SIGSTOP")
    termios.tcsetattr(s.slave, termios.TCSANOW, s.prima)  # as the shell does
    ripresa_dopo_sigstop(s)


def caso_attese_senza_poll(s):
    """poll answers POLLNVAL at once for a terminal, as macOS's does, and the
    terminal is non-blocking: each wait for a name, a price or the key
    costs no processor time, and an arrow key ends the pause with nothing
    left for the shell."""
    for prompt, risposta in [(P, b"latte"), (Z, b"1.5"), (P, b"*"), (C, b"latte")]:
        s.aspetta(prompt)
        s.resta_in_attesa(QUIETE)
        s.scrivi(risposta + b"\r")
    s.aspetta(PAUSA, "the pause line", terminale=True)
    s.resta_in_attesa(QUIETE)
    s.scrivi(b"\x1b[A")
    finisce_bene(s)
    niente_per_la_shell(s)
    # 2.5 s of waiting in all: a program that spins takes most of it, one
    # that waits takes a few milliseconds.
    verifica(s.processore < 0.25, "the waits took %.2f s of processor time" % s.processore)


def caso_virgola_poi_ctrl_d(s):
    # Ctrl+D right after the comma: the line so far is all there is, and the
    # next prompt shows at once.
    s.aspetta(P)
    s.scrivi(b"a 3,\x04")
    s.aspetta(Z)
    s.aspetta(P, "the product prompt after the comma")
    s.scrivi(b"\x04")  # the name "," ends with the input, and no price comes
    s.aspetta(T + b"3\r\n\r\n")
    s.aspetta(N)
    s.aspetta(PAUSA, "the pause line")
    tasto_alla_pausa(s)


def caso_ctrl_d_al_prodotto(s):
    s.aspetta(P)
    s.scrivi(b"latte 1\r")
    s.aspetta(P)
    s.scrivi(b"\x04")
    s.aspetta(T + b"1\r\n\r\n")
    s.aspetta(C)
    s.aspetta(N)
    s.aspetta(PAUSA, "the pause line")
    tasto_alla_pausa(s)


def caso_ctrl_d_alla_ricerca(s):
    s.aspetta(P)
    s.scrivi(b"latte 1\r")
    s.aspetta(P)
    s.scrivi(b"*\r")
    s.aspetta(C)
    verifica(N not in s.resta_in_attesa(UN_MOMENTO), "the lookup did not wait for its name")
    s.scrivi(b"\x04")
    s.aspetta(N)
    s.aspetta(PAUSA, "the pause line")
    tasto_alla_pausa(s)


def caso_uscita_su_file(s):
    fino_alla_pausa(s)
    tasto_alla_pausa(s)
    with open(s.avvio.uscita, "rb") as f:
        scritto = f.read()
    atteso = P + Z + P + Z + P + T + b"3.5\n\n" + C + R + b"2\n\n"
    verifica(scritto == atteso, "the file holds %r" % scritto)
    verifica(P not in s.schermo, "the dialogue reached the terminal")


def caso_segnale(numero):
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(UN_MOMENTO)
        os.kill(s.pid, numero)
        stato = s.fine()
        verifica(os.WIFSIGNALED(stato) and os.WTERMSIG(stato) == numero,
                 "the run did not end by signal %d (wait status %d)" % (numero, stato))
        s.terminale_come_prima()
    return caso


def caso_sigcont_a_raffica(s):
    # SIGCONT from outside, again and again, each taken by a wait of its
    # own, with no line to write in between (no standard error): the pause
    # keeps waiting, and ends on its key.
    fino_alla_pausa_senza_riga(s)
    for volta in range(100):
        os.kill(s.pid, signal.SIGCONT)
        s.resta_in_attesa(PASSO)
        s.aspetta_che(s.attende_ingresso, "the pause did not wait again after SIGCONT %d" % (volta + 1))
    s.scrivi(b"q")
    finisce_bene(s)


def caso_riagganciato_dopo_sigcont(s):
    # SIGCONT at the pause leaves errno at EINTR, from the wait it
    # interrupted; then the terminal hangs up, and a read of it returns 0,
    # the end of its input. Started as nohup starts it, the program lives
    # on, and the pause ends at once, rather than take the 0 for an
    # interrupted read and wait again on a terminal that is always ready.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGCONT)
    s.resta_in_attesa(PASSO)
    s.riaggancia()
    stato = s.fine()
    verifica(os.WIFEXITED(stato) and os.WEXITSTATUS(stato) == 0, "the run ended with wait status %d" % stato)
    verifica(s.processore < 1, "the pause took %.2f s of processor time after the hang-up" % s.processore)


def caso_sighup_ignorato(s):
    # Started as nohup starts it: SIGHUP at the pause changes nothing.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGHUP)
    tasto_alla_pausa(s)


def caso_sospensione(numero):
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(UN_MOMENTO)
        os.kill(s.pid, numero)
        s.aspetta_che(lambda: s.fermato, "signal %d did not stop the program" % numero)
        s.terminale_come_prima()  # the user's settings while it is stopped
        s.da_qui()
        os.kill(s.pid, signal.SIGCONT)
        s.aspetta_che(lambda: s.ripreso, "SIGCONT did not resume the program")
        s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode again")
        di_nuovo_la_riga(s)
        tasto_alla_pausa(s)
    return caso


def caso_sospensione_orfana(s):
    # The program leads its own session: its process group is orphaned, the
    # system drops the stop, and the pause must go on in its own mode.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGTSTP)
    s.resta_in_attesa(UN_MOMENTO)
    verifica(not s.fermato, "the program stopped in an orphaned process group")
    verifica(not s.impostazioni()[3] & termios.ICANON, "after the dropped stop the pause lost its mode")
    tasto_alla_pausa(s)


def in_sottofondo_prima_del_cercato(s):
    """The example session, the job put in the background before the
    lookup's answer, then the answer."""
    *prima, (domanda, cercato) = ESEMPIO
    for prompt, risposta in prima:
        s.aspetta(prompt)
        s.scrivi(risposta + b"\r")
    s.aspetta(domanda)
    # bg once the program waits in its read: a read begun in the background
    # would stop the job (or fail, with SIGTTIN ignored) before the pause.
    s.aspetta_che(lambda: in_lettura(s.programma()), "the program did not wait for the name to look up")
    s.comanda(b"bg")
    s.scrivi(cercato + b"\r")


def caso_in_sottofondo_poi_fg(s):
    # The job is put in the background before the lookup's answer: at the
    # pause it stops before it touches the terminal, as a read of the
    # terminal would stop it; brought back by fg, it pauses as usual.
    in_sottofondo_prima_del_cercato(s)
    s.aspetta_che(lambda: s.fermato, "the job in the background did not stop")
    s.terminale_come_prima()
    verifica(PAUSA not in s.schermo, "the pause line showed in the background")
    s.comanda(b"fg")
    s.aspetta(PAUSA, "the pause line after fg")
    tasto_alla_pausa(s)


def caso_sigttin_ignorato_in_sottofondo(s):
    # With SIGTTIN ignored the job that reaches the pause in the background
    # cannot stop there, and the terminal is not its to set: it ends at
    # once, without the pause, with status 0.
    in_sottofondo_prima_del_cercato(s)
    s.aspetta(R + b"2\r\n\r\n")
    finisce_bene(s)
    verifica(PAUSA not in s.schermo, "the pause line showed in the background")


def caso_tcsetattr_interrotto(s):
    # strace makes the call that sets the pause's mode fail with EINTR once
    # (when=N, N found by a first run): the call is made again and the pause
    # waits as usual.
    fino_alla_pausa(s)
    tasto_alla_pausa(s)
    righe = sotto_strace(s)
    interrotti = [r for r in righe if re.search(r"\bTCSETS\b", r) and "EINTR" in r and "INJECTED" in r]
    verifica(interrotti, "strace injected nothing: %r" % righe[-6:])


def caso_lettura_del_tasto_fallita(s):
    # Every read of the key fails (strace's EIO, as on a terminal gone): the
    # pause ends as at a hang-up, once, the settings back, instead of trying
    # the read again for ever.
    fino_alla_pausa(s)
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(any("EIO" in r and "INJECTED" in r for r in sotto_strace(s)), "strace injected nothing")


def caso_errori_senza_riga(s):
    # Standard error a pipe whose reader has gone, or no standard error at
    # all (2>&-): the pause's line cannot show, and the pause still waits
    # for its key and ends the run with 0.
    fino_alla_pausa_senza_riga(s)
    verifica(s.resta_in_attesa(QUIETE) == b"", "something showed during the pause")
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(s.schermo.endswith(R + b"2\r\n\r\n"), "something showed after the answer: %r" % s.schermo[-40:])



def caso_memoria_esaurita(s):
    # A name typed without end, a block at a time, each once the program has
    # read the one before, until memory runs out under the limit.
    s.aspetta(P)
    blocco = b"a" * 65536
    limite = time.monotonic() + 60
    while NOTIZIA_MEMORIA not in s.schermo:
        verifica(time.monotonic() < limite and s.stato is None, "no memory notice: %r" % s.schermo[-300:])
        if s.in_coda() == 0:
            try:
                os.write(s.master, blocco)
            except BlockingIOError:
                pass  # the terminal still holds bytes on their way
        s._pompa(0.001)
    s.aspetta(NOTIZIA_MEMORIA)
    s.aspetta(PAUSA, "the pause line after the notice")
    # The pause may already have been ended by a block typed in the instant
    # before the notice: the key then finds the terminal's queue full and is
    # left unread, and the status counts.
    try:
        s.scrivi(b"q")
    except BlockingIOError:
        pass
    finisce_bene(s, 1)


def caso_sessione_windows(s):
    # PAUSE is the command interpreter's, in the language of the prefix: a
    # line that ends in dots, then a wait for a key.
    for prompt, risposta in [(P, b"latte"), (Z, b"1.5"), (P, b"pane"), (Z, b"2"), (P, b"*"), (T + b"3.5", b""),
                             (C, b"pane")]:
        s.aspetta(prompt)
        if risposta:
            s.scrivi(risposta + b"\r")
    s.aspetta(R + b"2")
    s.aspetta_che(lambda: re.search(rb"\.(?: ?\.){2}", s.visto()[s.segni[False]:]), "PAUSE's line did not show")
    s.resta_in_attesa(1.0)  # PAUSE waits for its key
    s.scrivi(b"q")
    finisce_bene(s)


def caso_scrittura_fallita(s):
    # Standard output is /dev/full: no prompt shows, so the answers are typed
    # at once; the failure is told on the terminal, and the pause follows.
    s.scrivi(b"*\rpane\r")
    s.aspetta(NOTIZIA_SCRITTURA, "the write failure notice", terminale=True)
    s.aspetta(PAUSA, "the pause line after the notice", terminale=True)
    tasto_alla_pausa(s, 1)


def caso_ctrl_c(s):
    s.aspetta(P)
    s.scrivi(b"latte 1\r")
    s.aspetta(P)
    s.scrivi(b"\x03")
    stato = s.fine()
    verifica(os.WIFSIGNALED(stato) and os.WTERMSIG(stato) == signal.SIGINT,
             "Ctrl+C did not end the run by SIGINT (wait status %d)" % stato)
    s.terminale_come_prima()



def in_sottofondo_poi_fg(s, pid):
    """A job stopped at the pause's start, continued in the background (bg):
    there the terminal is the shell's, and the job stops again (by SIGTTIN)
    without touching it; fg brings the pause back, and its line."""
    s.comanda(b"bg")
    os.kill(pid, signal.SIGCONT)  # as bg does: strace does not pass on the leader's
    s.aspetta_che(lambda: any("stopped by SIGTTIN" in r for r in sotto_strace(s)) or s.impostazioni() != s.prima,
                  "the job in the background did not stop at the pause")
    aspetta_lo_stop(s, pid, "the job in the background did not stay stopped with the user's settings")
    s.da_qui()
    s.comanda(b"fg")
    os.kill(pid, signal.SIGCONT)  # as fg does
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode after fg")
    di_nuovo_la_riga(s)


def caso_sigtstp_prima_del_modo(s):
    # SIGTTOU ignored, as the manual's own case: strace raises SIGTSTP as
    # the pause reads the settings, just before it sets its mode. The
    # job stops; bg takes the foreground and continues it in the
    # background, where it must stop again (by SIGTTIN) without touching
    # the terminal; fg brings the pause back.
    fino_al_cercato(s)
    programma = s.programma()
    aspetta_lo_stop(s, programma, "the SIGTSTP raised before the mode did not stop the program")
    in_sottofondo_poi_fg(s, programma)
    tasto_alla_pausa(s)


def caso_impostazioni_cambiate_prima_della_tenuta(s):
    # strace raises SIGTSTP as the pause reads the settings, before it holds
    # its signals: the job stops there, by the signal's own action. The user
    # turns flow control off and sets another erase key (stty -ixon erase
    # ^H), then fg: the pause's mode is made of those settings, and they are
    # the ones put back at the end.
    fino_al_cercato(s)
    pid = s.programma()
    aspetta_lo_stop(s, pid, "the SIGTSTP raised at the pause's first read did not stop the program")
    nuove = termios.tcgetattr(s.slave)
    nuove[0] &= ~termios.IXON
    nuove[6][termios.VERASE] = b"\x08"
    termios.tcsetattr(s.slave, termios.TCSANOW, nuove)
    s.prima = termios.tcgetattr(s.slave)
    os.kill(pid, signal.SIGCONT)  # as fg does
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode after fg")
    verifica(s.impostazioni()[6][termios.VERASE] == b"\x08", "the pause's mode is made of the settings from before "
             "the stop")
    s.aspetta(PAUSA, "the pause line", terminale=True)
    tasto_alla_pausa(s)


def caso_errori_su_file_al_limite(s):
    # Standard error a file at its size limit (ulimit -f 0, 2>>file): the
    # pause's line cannot be written, and the SIGXFSZ of that write is the
    # write's failure. The pause waits for its key and the run ends with 0.
    fino_alla_pausa_senza_riga(s)
    verifica(s.resta_in_attesa(QUIETE) == b"", "something showed during the pause")
    s.scrivi(b"q")
    finisce_bene(s)


def caso_errori_su_file_fino_alla_riga(s):
    # Standard error a file with room for the pause's line and not one byte
    # more (ulimit -f): the line is written whole, and the SIGXFSZ that its
    # end's write raises is that write's failure, not the end of the run.
    fino_alla_pausa_senza_riga(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"q")
    finisce_bene(s)
    with open(s.avvio.file_errori, "rb") as f:
        scritto = f.read()
    verifica(scritto == PAUSA, "standard error's file holds %r" % scritto)


def caso_tempo_e_minimo_dell_utente(s):
    # The user's settings hold a read timer and a minimum (stty time 10 min
    # 5), which count only outside canonical mode: the pause's mode sets the
    # minimum to 1 and the timer to 0, as raw-mode programs do, and the
    # user's come back.
    nuove = termios.tcgetattr(s.slave)
    nuove[6][termios.VTIME] = bytes([10])
    nuove[6][termios.VMIN] = bytes([5])
    termios.tcsetattr(s.slave, termios.TCSANOW, nuove)
    s.prima = termios.tcgetattr(s.slave)
    fino_alla_pausa(s)
    modo = s.impostazioni()[6]
    verifica(modo[termios.VTIME] == 0 and modo[termios.VMIN] == 1,
             "the pause's mode keeps the user's timer %r and minimum %r" % (modo[termios.VTIME], modo[termios.VMIN]))
    tasto_alla_pausa(s)


def caso_sigstop_prima_del_modo(s):
    # strace raises SIGSTOP, which no handler sees, as the pause reads the
    # settings, just before it sets its mode; bg continues the job in
    # the background. There the terminal is the shell's: the kernel refuses
    # the mode, the job stops by SIGTTIN without touching it, and fg brings
    # the pause back.
    fino_al_cercato(s)
    pid = s.programma()
    s.aspetta_che(lambda: fermo(pid) and any("stopped by SIGSTOP" in r for r in sotto_strace(s)),
                  "the SIGSTOP raised before the mode did not stop the program")
    s.terminale_come_prima()
    in_sottofondo_poi_fg(s, pid)
    tasto_alla_pausa(s)


def caso_tasti_dopo_la_ripresa(s):
    # Stopped at the pause, the user types ahead at the shell: bash reads
    # fg and its Enter a byte at a time and leaves what follows in the
    # input. On SIGCONT the pause takes its mode again and drops that, as at
    # its start: the line shows, and the pause waits for a key.
    ferma_e_riprendi(s, dopo_lo_stop=lambda: s.scrivi(b"zz"))
    tasto_alla_pausa(s)


def caso_tasti_dopo_fg_dal_sottofondo(s):
    # The job reached the pause in the background and stopped there; what
    # is typed before fg brings it back is dropped when the line first
    # shows, and the pause waits for a key.
    in_sottofondo_prima_del_cercato(s)
    s.aspetta_che(lambda: s.fermato, "the job in the background did not stop")
    s.scrivi(b"zz")
    s.comanda(b"fg")
    s.aspetta(PAUSA, "the pause line after fg")
    tasto_alla_pausa(s)


def caso_sigcont_alla_pausa(s):
    # SIGCONT from outside, the job not stopped, nothing written since the
    # line: the line shows again over itself, once on its row, and one key
    # ends the pause.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.da_qui()
    os.kill(s.pid, signal.SIGCONT)
    di_nuovo_la_riga(s)
    tasto_alla_pausa(s)


def dopo_ctrl_q(s):
    """What standard error's other terminal shows once Ctrl+Q there lets its
    stopped output go on."""
    os.write(s.errori, b"\x11")
    time.sleep(0.1)
    visto = b""
    while select.select([s.errori], [], [], 0)[0]:
        visto += os.read(s.errori, 4096)
    return visto


def caso_uscita_ferma(poi):
    def caso(s):
        # Standard error is another terminal, and its output is stopped
        # (Ctrl+S there) after the wait said it had room and before the
        # line's write, which strace holds at its start: the one instant
        # where the pause waits on standard error. The write waits in the
        # kernel with the signals let through: SIGTERM still ends the run;
        # a key waits until the output goes on (Ctrl+Q there).
        fino_al_cercato(s)
        pid = s.programma()
        # The line's write, told from the answer's by its length: the key
        # must come after the pause has dropped what was typed ahead.
        s.aspetta_che(lambda: chiamata_in_corso(pid) == "write" and argomenti_della_chiamata(pid)[2:3] == (len(PAUSA),),
                      "the pause did not begin the line's write")
        os.write(s.errori, b"\x13")
        s.aspetta_che(lambda: stato_del_processo(pid) == "S", "the line's write did not wait")
        if poi == "sigcont":
            # A signal that does not end the program ends the write: the
            # terminal, still stopped, takes no line, and a key ends the run
            # at once; after Ctrl+Q the terminal shows nothing of the line.
            os.kill(pid, signal.SIGCONT)
            s.aspetta_che(lambda: chiamata_in_corso(pid) != "write", "SIGCONT did not end the line's write")
            s.resta_in_attesa(UN_MOMENTO)
            s.scrivi(b"q")
            finisce_bene(s)
            visto = dopo_ctrl_q(s)
            verifica(PAUSA not in visto, "the stopped terminal got the line after all: %r" % visto)
        elif poi == "sigterm":
            os.kill(pid, signal.SIGTERM)
            stato = s.fine()
            verifica(os.WIFSIGNALED(stato) and os.WTERMSIG(stato) == signal.SIGTERM,
                     "the run did not end by SIGTERM (wait status %d)" % stato)
            s.terminale_come_prima()
        else:
            s.scrivi(b"q")
            s.resta_in_attesa(UN_MOMENTO)
            os.write(s.errori, b"\x11")
            finisce_bene(s)
    return caso


def riga_sull_altro_terminale(s, fd):
    """The example session up to the pause, whose line must show on the
    other terminal that standard error leads to, read from fd, and the
    pause's mode: what that terminal got."""
    fino_al_cercato(s)
    limite, visto = time.monotonic() + 10, b""
    while PAUSA not in visto:
        verifica(time.monotonic() < limite and s.stato is None,
                 "the pause line did not reach standard error's terminal: %r" % visto[-80:])
        pronti, _, _ = select.select([fd], [], [], 0.05)
        if pronti:
            visto += os.read(fd, 4096)
        s._pompa(0)
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode")
    s.resta_in_attesa(UN_MOMENTO)
    return visto


def caso_errori_su_un_master(s):
    # Standard error is the master side of another terminal, whose name,
    # /dev/ptmx, would open a new one: the line goes where standard error
    # goes, and shows on that terminal's other side, with its end.
    visto = riga_sull_altro_terminale(s, s.errori_slave)
    s.scrivi(b"q")
    finisce_bene(s)
    try:
        visto += os.read(s.errori_slave, 4096)
    except BlockingIOError:
        pass
    verifica(visto == PAUSA + b"\n", "standard error's terminal got %r" % visto)


def caso_errori_su_dev_tty_di_un_altra_sessione(s):
    # Standard error is /dev/tty of another session, whose terminal is the
    # second one: its name, opened by the program, would lead to the
    # program's own terminal. The line goes where standard error goes.
    riga_sull_altro_terminale(s, s.errori)
    verifica(PAUSA not in s.schermo, "the pause line showed on the program's own terminal too")
    s.scrivi(b"q")
    finisce_bene(s)


def nell_attimo_del_tasto(pid):
    """Waiting for the rest of a key: the one wait with a time limit."""
    argomenti = argomenti_della_chiamata(pid)
    return chiamata_in_corso(pid) == "pselect6" and len(argomenti) > 4 and argomenti[4] != 0


def caso_sigtstp_nell_attimo_del_tasto(s):
    # A line pasted at the pause in two pieces, as a terminal emulator or
    # ssh hands it over, and a SIGTSTP (raised by strace as the wait for the
    # rest of the key begins) between them: the signal is held through the
    # key's moment, the second piece, Enter included, is the same key, and
    # the job stops only once the key is whole and dropped and the settings
    # are back. After fg the run ends, and nothing of the line is the
    # shell's, which would run it.
    fino_alla_pausa(s)
    pid = s.programma()
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"echo primo; ")
    # Looked at every millisecond: the moment's quiet gap is a few tens.
    limite = time.monotonic() + 10
    while not (nell_attimo_del_tasto(pid) or (fermo(pid) and not s.in_modo_pausa())):
        verifica(time.monotonic() < limite, "the pause neither waited for the rest of the key nor stopped")
        time.sleep(0.001)
    time.sleep(0.005)
    s.scrivi(b"echo secondo\r")
    aspetta_lo_stop(s, pid, "the SIGTSTP did not stop the program, once the key was whole, with the user's "
                    "settings back")
    verifica(s.in_coda() == 0, "%d bytes of the paste were left for the shell while the job was stopped" % s.in_coda())
    os.kill(pid, signal.SIGCONT)
    finisce_bene(s)
    niente_per_la_shell(s, "the paste")


def caso_sigstop_alla_pausa_senza_la_shell(s):
    # SIGSTOP, and a shell that does not put its own settings back (dash,
    # Debian's sh, never sets the terminal): the pause's mode stays on the
    # terminal, and the shell's next read of it must wait for a key, as
    # under any raw-mode program, not come back empty, which a shell takes
    # for the end of its input and exits. On SIGCONT the pause goes on.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGSTOP)
    s.aspetta_che(lambda: fermo(s.pid), "SIGSTOP did not stop the program")
    modo = s.impostazioni()[6]
    verifica(modo[termios.VMIN] == 1 and modo[termios.VTIME] == 0,
             "the pause's mode has the minimum %r and the timer %r" % (modo[termios.VMIN], modo[termios.VTIME]))
    # A read as the shell's own, on a file of its own, that does not wait.
    come_la_shell = os.open(os.ttyname(s.slave), os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        letto = os.read(come_la_shell, 1)
        verifica(False, "a read of the terminal while the job is stopped came back with %r, not waiting: a shell "
                 "takes that for the end of its input" % letto)
    except BlockingIOError:
        pass
    finally:
        os.close(come_la_shell)
    ripresa_dopo_sigstop(s)


def caso_riagganciato_alla_pausa(s):
    # The terminal hangs up at the pause, the program started as nohup
    # starts it: the pause ends at once, on the one read that finds the end
    # of the input, with status 0.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.riaggancia()
    stato = s.fine()
    verifica(os.WIFEXITED(stato) and os.WEXITSTATUS(stato) == 0, "the run ended with wait status %d" % stato)
    vuote = [r for r in sotto_strace(s) if re.match(r'read\(0, "", \d+\)\s*= 0$', r)]
    verifica(len(vuote) == 1, "the pause read the hung-up terminal %d times" % len(vuote))


def uscita_ferma(dopo_la_riga):
    def caso(s):
        # Standard error is another terminal, whose output is stopped
        # (Ctrl+S there) before the line shows, or after it has shown
        # whole: the pause never waits on standard error, so a key ends the
        # run at once with 0, and what standard error could not take then is
        # dropped, the line or its end. After Ctrl+Q that terminal shows the
        # line only if it had shown before.
        if dopo_la_riga:
            visto = riga_sull_altro_terminale(s, s.errori)
            os.write(s.errori, b"\x13")
        else:
            for prompt, risposta in ESEMPIO[:-1]:
                s.aspetta(prompt)
                s.scrivi(risposta + b"\r")
            s.aspetta(C)
            os.write(s.errori, b"\x13")
            s.scrivi(ESEMPIO[-1][1] + b"\r")
            s.aspetta(R + b"2\r\n\r\n")
            s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode")
            s.resta_in_attesa(UN_MOMENTO)
            visto = b""
        s.scrivi(b"q")
        finisce_bene(s)
        visto += dopo_ctrl_q(s)
        atteso = PAUSA if dopo_la_riga else b""
        verifica(visto == atteso, "standard error's terminal got %r, not %r" % (visto, atteso))
    return caso


def caso_errori_su_file_dopo_una_sospensione(s):
    # Standard error a file, and a stop and a resume at the pause: the file
    # holds the line once, and its end, byte for byte.
    fino_alla_pausa_senza_riga(s)
    pid = s.programma()

    def nel_file():
        with open(s.avvio.file_errori, "rb") as f:
            return f.read()
    s.aspetta_che(lambda: nel_file() == PAUSA, "the line did not reach standard error's file")
    os.kill(pid, signal.SIGTSTP)
    aspetta_lo_stop(s, pid, "SIGTSTP did not stop the program with the user's settings back")
    os.kill(pid, signal.SIGCONT)
    s.aspetta_che(lambda: not fermo(pid) and s.in_modo_pausa(), "the pause did not take its mode again")
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(nel_file() == PAUSA + b"\n", "standard error's file holds %r" % nel_file())


def caso_sigterm_come_processo_1(s):
    # Process 1 of a PID namespace, as a container runs its command: the
    # system ignores a default action there, so the pause, once it has put
    # the settings back, ends with the status a shell gives for SIGTERM.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.programma(), signal.SIGTERM)
    finisce_bene(s, 128 + signal.SIGTERM)


def caso_errori_su_file_dopo_fg(s):
    # Standard error a file, and the job reaches the pause in the
    # background, stops, and comes back by fg: the file holds the line once,
    # as it first shows, and its end, byte for byte.
    in_sottofondo_prima_del_cercato(s)
    s.aspetta_che(lambda: s.fermato, "the job in the background did not stop")
    s.comanda(b"fg")
    s.aspetta_che(s.in_modo_pausa, "the pause did not take its mode after fg")
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"q")
    finisce_bene(s)
    with open(s.avvio.file_errori, "rb") as f:
        scritto = f.read()
    verifica(scritto == PAUSA + b"\n", "standard error's file holds %r" % scritto)


def caso_flusso_dopo_un_escape(s):
    # An escape, then bytes that never stop coming, each well within a
    # moment of the one before (a key held down, a stream): the key's
    # moment runs from its first byte, not from the last, and ends the
    # pause well before the stream ends, with status 0.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    s.scrivi(b"\x1b")
    inizio = time.monotonic()
    while s.stato is None and time.monotonic() - inizio < 2:
        # The terminal's queue kept full: written until it takes no more,
        # not on after that, since writes that the queue refuses only keep
        # the machine busier.
        for _ in range(100):
            try:
                s.scrivi(b"[A" * 1024)
            except BlockingIOError:
                break
        s._pompa(0)
    verifica(s.stato is not None, "the pause was still waiting after 2 s of the key's stream")
    verifica(time.monotonic() - inizio < 1, "the pause took %.2f s to end the key" % (time.monotonic() - inizio))
    finisce_bene(s)


def caso_incolla(pezzi):
    """A line pasted at the pause, longer than one read of the key, that the
    terminal hands over in pieces a few milliseconds apart (a terminal
    emulator or ssh does), or at once: its first byte, a plain letter,
    begins the key, every piece is the same key, and none of the line, its
    Enter included, reaches the shell, which would run it."""
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(UN_MOMENTO)
        for pezzo in pezzi:
            s.scrivi(pezzo)
            time.sleep(0.0025)
        finisce_bene(s)
        niente_per_la_shell(s, "the paste")
    return caso


def caso_sigpipe_da_fuori_con_errori_pieni(s):
    # Standard error is a pipe that is full and that nobody reads: the
    # pause's line cannot be written. A SIGPIPE from outside still puts the
    # user's settings back and ends the run by that signal.
    fino_alla_pausa_senza_riga(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGPIPE)
    stato = s.fine()
    verifica(os.WIFSIGNALED(stato) and os.WTERMSIG(stato) == signal.SIGPIPE,
             "the run did not end by SIGPIPE (wait status %d)" % stato)
    s.terminale_come_prima()


def caso_tasto_con_errori_pieni(s):
    # The same full pipe, or one with room for the line only, whose end
    # then finds it full: a key still ends the pause, unechoed, and the run
    # ends with status 0, although the line's end could not be written.
    fino_alla_pausa_senza_riga(s)
    verifica(s.resta_in_attesa(QUIETE) == b"", "something showed during the pause")
    mostrato = len(s.schermo)
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(s.schermo[mostrato:] == b"", "the key of the pause was echoed: %r" % s.schermo[mostrato:])


def caso_impostazioni_cambiate_dopo_sigstop(s):
    # SIGSTOP, which no handler sees; the shell puts its settings back and
    # the user turns flow control off (stty -ixon); fg: those settings are
    # the ones put back at the end.
    fino_alla_pausa(s)
    s.resta_in_attesa(UN_MOMENTO)
    os.kill(s.pid, signal.SIGSTOP)
    s.aspetta_che(lambda: fermo(s.pid), "SIGSTOP did not stop the program")
    nuove = list(s.prima)
    nuove[0] &= ~termios.IXON
    termios.tcsetattr(s.slave, termios.TCSANOW, nuove)
    s.prima = termios.tcgetattr(s.slave)
    ripresa_dopo_sigstop(s)


def caso_modo_senza_iexten(s):
    # The pause's mode, read from the terminal while it waits: no line
    # editing, echo, signal keys, flow control or extended keys (Ctrl+V and
    # Ctrl+O act under IEXTEN on the BSD and macOS drivers).
    verifica(s.prima[3] & termios.IEXTEN, "the terminal does not start with IEXTEN on")
    fino_alla_pausa(s)
    modo = s.impostazioni()
    for nome, campo, bit in [("ICANON", 3, termios.ICANON), ("ECHO", 3, termios.ECHO), ("ISIG", 3, termios.ISIG),
                             ("IEXTEN", 3, termios.IEXTEN), ("IXON", 0, termios.IXON)]:
        verifica(not modo[campo] & bit, "%s is on during the pause" % nome)
    tasto_alla_pausa(s)




def caso_console_utf8(cercato, prezzo, notizia=False):
    """A console in UTF-8 (chcp 65001): two names that differ only in an
    accented letter stay two names, and the lookup finds the one typed.
    Standard input is read as UTF-16 (ReadConsoleW, in Wine's trace of the
    console) and converted by the program. With notizia, a comma notice
    quotes an accented letter, and the console shows it whole."""
    def caso(s):
        risposte = [(P, "caff\u00e8"), (Z, "1.5"), (P, "caff\u00e9"), (Z, "2")]
        if notizia:
            risposte += [(P, "x"), (Z, "3,5\u00e8"), (Z, "4")]
        for prompt, risposta in risposte + [(P, "*"), (C, cercato)]:
            s.aspetta(prompt)
            s.scrivi(risposta.encode() + b"\r")
        s.aspetta(R + prezzo.encode() + b"\r\n")
        letto = s.schermo  # what the program did, before PAUSE reads the console too
        verifica(s.visto().count(R) == 1, "more than one price was found: %r" % s.visto()[-200:])
        if notizia:
            verifica(",5\u00e8 sara'".encode() in s.visto(), "the notice did not show the letter: %r" % s.visto()[-400:])
        s.resta_in_attesa(1.0)  # PAUSE waits for its key
        s.scrivi(b"q")
        finisce_bene(s)
        verifica(b":ReadConsoleW" in letto, "standard input was not read as UTF-16")
    return caso


def caso_console_850(s):
    # The same names in code page 850: its bytes, read as they are, with
    # no UTF-16 in between.
    for prompt, risposta in [(P, "caff\u00e8"), (Z, "1.5"), (P, "caff\u00e9"), (Z, "2"), (P, "*"), (C, "caff\u00e8")]:
        s.aspetta(prompt)
        s.scrivi(risposta.encode() + b"\r")
    s.aspetta(R + b"1.5\r\n")
    letto = s.schermo  # what the program did, before PAUSE reads the console too
    s.resta_in_attesa(1.0)
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(b":trace:console:" in letto, "Wine traced nothing of the console")
    verifica(b":ReadConsoleW" not in letto, "standard input was read as UTF-16 in code page 850")


# Run by hand or by CI on spesa.exe, with SPESA_ESEGUI=wine. Wine's console
# does its own echo and line editing, and takes the terminal as a raw one.
# With a code page, the program runs under the command interpreter after
# chcp, and Wine traces its console calls on the terminal.


@dataclasses.dataclass(frozen=True)
class Caso(casi.Opzioni):
    """How a case runs: what it needs (serve), how the program starts, and
    what runs around it."""
    avvio: Avvio = Avvio()
    uscita_su_file: bool = False  # standard output to a file in the case's folder
    strace: Optional[tuple] = None  # the program runs under strace with these options
    # (finder, steps): the injection is for the call that the finder picks
    # in a first run of those steps, as strace's when= (N, or N+ for N and
    # every call after it).
    al_ioctl: Optional[tuple] = None
    precarica: Optional[str] = None  # a library of the build's, preloaded (SPESA_PRECARICA_NAME)
    chcp: Optional[int] = None  # under Wine's command interpreter, in that code page
    spazzata: bool = False  # a sweep: the function runs the program itself
    processo_1: bool = False  # the program is process 1 of a new PID namespace (casi.come_processo_1)


STRACE = ("strace",)
POLL_COME_MACOS = dict(precarica="poll_come_macos", serve=("precarica:poll_come_macos",))
# The C library's first real-time signal: Python's is glibc's; musl keeps
# one more for itself (SPESA_SIGRTMIN, set by the musl preset).
SIGRTMIN = int(os.environ.get("SPESA_SIGRTMIN", signal.SIGRTMIN))

# Standard error on a terminal of its own, and the line's first write held
# half a second at its start; the write is found by what it writes.
USCITA_FERMA = Caso(serve=STRACE, strace_dinamico=True, avvio=Avvio(errori="altro_terminale"),
                    strace=("-e", "trace=write", "-e", "inject=write:delay_enter=500000"),
                    al_ioctl=(alla_riga, fino_alla_pausa))

CASI = {
    "sessione": (caso_sessione, Caso()),
    "tasti_prima_della_pausa": (caso_tasti_prima_della_pausa, Caso()),
    "tasto_appena_compare_la_pausa": (caso_tasto_appena_compare_la_pausa,
                                      Caso(serve=STRACE, strace_dinamico=True, strace=("-e", "trace=ioctl,write"))),
    "tasto_freccia_alla_pausa": (caso_tasto_di_piu_byte(b"\x1b[A"), Caso()),
    "tasto_e_accentata_alla_pausa": (caso_tasto_di_piu_byte("\u00e8".encode()), Caso()),
    "tasto_spezzato_alla_pausa": (caso_tasto_spezzato, Caso()),
    # 0xC0, the lowest lead of a byte pair (and "A" with a grave accent on
    # a Latin-1 terminal): the byte that follows within the moment is
    # taken with it, as after every lead from 0xC0 up.
    "tasto_c0_alla_pausa": (caso_tasto_di_piu_byte(b"\xc0\x80"), Caso()),
    "attese_con_poll_come_macos": (caso_attese_senza_poll, Caso(avvio=Avvio(non_bloccante=True), **POLL_COME_MACOS)),
    "tasto_freccia_con_poll_come_macos": (caso_tasto_di_piu_byte(b"\x1b[A"), Caso(**POLL_COME_MACOS)),
    "ctrl_d_al_prodotto": (caso_ctrl_d_al_prodotto, Caso()),
    "ctrl_d_alla_ricerca": (caso_ctrl_d_alla_ricerca, Caso()),
    "virgola_poi_ctrl_d": (caso_virgola_poi_ctrl_d, Caso()),
    "uscita_su_file": (caso_uscita_su_file, Caso(uscita_su_file=True)),
    "terminale_non_bloccante": (caso_sessione, Caso(avvio=Avvio(non_bloccante=True))),
    "sigterm_alla_pausa": (caso_segnale(signal.SIGTERM), Caso()),
    "sighup_alla_pausa": (caso_segnale(signal.SIGHUP), Caso()),
    "sigint_alla_pausa": (caso_segnale(signal.SIGINT), Caso()),
    "sigquit_alla_pausa": (caso_segnale(signal.SIGQUIT), Caso()),
    "sigusr1_alla_pausa": (caso_segnale(signal.SIGUSR1), Caso()),
    "sigalrm_alla_pausa": (caso_segnale(signal.SIGALRM), Caso()),
    "sigpipe_alla_pausa": (caso_segnale(signal.SIGPIPE), Caso()),
    "sigxfsz_alla_pausa": (caso_segnale(signal.SIGXFSZ), Caso()),
    "sigrtmin_alla_pausa": (caso_segnale(SIGRTMIN), Caso()),
    "sigrtmax_alla_pausa": (caso_segnale(signal.SIGRTMAX), Caso()),
    "sigtstp_e_sigcont_alla_pausa": (caso_sospensione(signal.SIGTSTP), Caso()),
    "sigttin_e_sigcont_alla_pausa": (caso_sospensione(signal.SIGTTIN), Caso()),
    "sigttou_e_sigcont_alla_pausa": (caso_sospensione(signal.SIGTTOU), Caso()),
    "sigtstp_in_gruppo_orfano": (caso_sospensione_orfana, Caso(avvio=Avvio(capo="orfano"))),
    "sigusr1_senza_terminale_di_controllo": (caso_segnale(signal.SIGUSR1), Caso(avvio=Avvio(capo="senza_controllo"))),
    "in_sottofondo_poi_fg": (caso_in_sottofondo_poi_fg, Caso()),
    # SIGTTOU ignored, as some shells' children have it: the system would
    # let a job in the background change the terminal; the pause does not.
    "sigttou_ignorato_in_sottofondo": (caso_in_sottofondo_poi_fg, Caso(avvio=Avvio(ignorati=(signal.SIGTTOU,)))),
    "sigttin_ignorato_in_sottofondo": (caso_sigttin_ignorato_in_sottofondo,
                                       Caso(avvio=Avvio(ignorati=(signal.SIGTTIN,)))),
    # Blocked, SIGTTIN is as ignored to the kernel: the job cannot stop by it.
    "sigttin_bloccato_in_sottofondo": (caso_sigttin_ignorato_in_sottofondo,
                                       Caso(avvio=Avvio(bloccati=(signal.SIGTTIN,)))),
    "sigtstp_subito_dopo_la_ripresa": (caso_sigtstp_subito_dopo_la_ripresa,
                                       Caso(serve=STRACE, strace_dinamico=True,
                                            strace=("-e", "trace=ioctl", "-e", "inject=ioctl:signal=SIGTSTP"),
                                            al_ioctl=(dopo_la_ripresa, ferma_e_riprendi))),
    "sigcont_mentre_si_sospende": (caso_sigcont_mentre_si_sospende,
                                   Caso(serve=STRACE, strace_dinamico=True,
                                        strace=("-e", "trace=ioctl", "-e", "inject=ioctl:delay_exit=300000"),
                                        al_ioctl=(al_ripristino, ferma_e_riprendi))),
    "resto_del_tasto_dopo_un_segnale": (caso_resto_del_tasto_dopo_un_segnale,
                                        Caso(serve=STRACE, strace_dinamico=True,
                                             strace=("-e", "trace=poll,select,pselect6", "-e",
                                                     "inject=poll,select,pselect6:error=EINTR:signal=SIGCONT:when=1"))),
    "ctrl_s_alla_pausa": (caso_ctrl_s_alla_pausa, Caso()),
    "impostazioni_cambiate_da_fermo": (caso_impostazioni_cambiate_da_fermo, Caso()),
    "sigstop_alla_pausa": (caso_sigstop_alla_pausa, Caso()),
    # The line's first write takes no byte (strace's retval=0): the rest is
    # written when standard error takes it, whole, and the key ends the pause.
    "riga_scritta_a_zero_byte": (lambda s: (fino_alla_pausa(s), tasto_alla_pausa(s)),
                                 Caso(serve=STRACE, strace_dinamico=True,
                                      strace=("-e", "trace=write", "-e", "inject=write:retval=0"),
                                      al_ioctl=(alla_riga, fino_alla_pausa))),
    "tcsetattr_interrotto": (caso_tcsetattr_interrotto,
                             Caso(serve=STRACE, strace_dinamico=True,
                                  strace=("-e", "trace=ioctl", "-e", "inject=ioctl:error=EINTR"),
                                  al_ioctl=(al_modo, fino_alla_pausa))),
    "lettura_del_tasto_fallita": (caso_lettura_del_tasto_fallita,
                                  Caso(serve=STRACE, strace_dinamico=True,
                                       strace=("-e", "trace=read", "-e", "inject=read:error=EIO"),
                                       al_ioctl=(dalla_lettura_del_tasto, fino_alla_pausa))),
    "errori_su_tubo_chiuso": (caso_errori_senza_riga, Caso(avvio=Avvio(errori="tubo_chiuso"))),
    "errori_assenti": (caso_errori_senza_riga, Caso(avvio=Avvio(errori="assente"))),
    "sigcont_a_raffica_senza_errori": (caso_sigcont_a_raffica, Caso(avvio=Avvio(errori="assente"))),
    "sigtstp_prima_del_modo": (caso_sigtstp_prima_del_modo,
                               Caso(serve=STRACE, strace_dinamico=True, avvio=Avvio(ignorati=(signal.SIGTTOU,)),
                                    strace=("-e", "trace=ioctl", "-e", "inject=ioctl:signal=SIGTSTP"),
                                    al_ioctl=(prima_del_modo, fino_alla_pausa))),
    "sigpipe_da_fuori_con_errori_pieni": (caso_sigpipe_da_fuori_con_errori_pieni,
                                          Caso(avvio=Avvio(errori="tubo_pieno"))),
    "tasto_con_errori_pieni": (caso_tasto_con_errori_pieni, Caso(avvio=Avvio(errori="tubo_pieno"))),
    "fine_riga_con_errori_pieni": (caso_tasto_con_errori_pieni, Caso(avvio=Avvio(errori="tubo_quasi_pieno"))),
    "sigcont_ignorato_in_sottofondo": (caso_in_sottofondo_poi_fg, Caso(avvio=Avvio(ignorati=(signal.SIGCONT,)))),
    "impostazioni_cambiate_dopo_sigstop": (caso_impostazioni_cambiate_dopo_sigstop, Caso()),
    "modo_senza_iexten": (caso_modo_senza_iexten, Caso()),
    "sighup_ignorato_alla_pausa": (caso_sighup_ignorato, Caso(avvio=Avvio(ignorati=(signal.SIGHUP,)))),
    "riagganciato_dopo_sigcont": (caso_riagganciato_dopo_sigcont, Caso(avvio=Avvio(ignorati=(signal.SIGHUP,)))),
    "memoria_esaurita": (caso_memoria_esaurita,
                         Caso(serve=("ulimit",), avvio=Avvio(limite_memoria=32 << 20, non_canonico=True))),
    "scrittura_fallita": (caso_scrittura_fallita, Caso(avvio=Avvio(uscita="/dev/full"))),
    "ctrl_c_nel_dialogo": (caso_ctrl_c, Caso()),
    "impostazioni_cambiate_prima_della_tenuta": (
        caso_impostazioni_cambiate_prima_della_tenuta,
        Caso(serve=STRACE, strace_dinamico=True,
             strace=("-e", "trace=ioctl,rt_sigprocmask", "-e", "inject=ioctl:signal=SIGTSTP"),
             al_ioctl=(prima_della_tenuta, fino_alla_pausa))),
    "errori_su_file_al_limite": (caso_errori_su_file_al_limite, Caso(avvio=Avvio(errori="file_al_limite"))),
    "errori_su_file_fino_alla_riga": (caso_errori_su_file_fino_alla_riga,
                                      Caso(avvio=Avvio(errori="file", limite_file=len(PAUSA)))),
    "tempo_e_minimo_dell_utente": (caso_tempo_e_minimo_dell_utente, Caso()),
    "sigstop_prima_del_modo": (caso_sigstop_prima_del_modo,
                               Caso(serve=STRACE, strace_dinamico=True,
                                    strace=("-e", "trace=ioctl", "-e", "inject=ioctl:signal=SIGSTOP"),
                                    al_ioctl=(prima_del_modo, fino_alla_pausa))),
    "incolla_alla_pausa": (caso_incolla([b"echo hi; " * 20 + b"\r"]), Caso()),
    "flusso_dopo_un_escape": (caso_flusso_dopo_un_escape, Caso()),
    "errori_su_file_dopo_fg": (caso_errori_su_file_dopo_fg, Caso(avvio=Avvio(errori="file"))),
    "tasti_dopo_la_ripresa": (caso_tasti_dopo_la_ripresa, Caso()),
    "tasti_dopo_fg_dal_sottofondo": (caso_tasti_dopo_fg_dal_sottofondo, Caso()),
    "sigcont_alla_pausa": (caso_sigcont_alla_pausa, Caso()),
    # A parent can leave SIGCONT blocked, and exec keeps the mask: the job
    # goes on at SIGCONT all the same, and so must the pause.
    "sigstop_con_sigcont_bloccato": (caso_sigstop_alla_pausa, Caso(avvio=Avvio(bloccati=(signal.SIGCONT,)))),
    "uscita_ferma_poi_sigterm": (caso_uscita_ferma("sigterm"), USCITA_FERMA),
    "uscita_ferma_poi_tasto": (caso_uscita_ferma("tasto"), USCITA_FERMA),
    "uscita_ferma_poi_sigcont": (caso_uscita_ferma("sigcont"), USCITA_FERMA),
    "errori_su_un_master": (caso_errori_su_un_master, Caso(avvio=Avvio(errori="altro_master"))),
    "errori_su_dev_tty_di_un_altra_sessione": (caso_errori_su_dev_tty_di_un_altra_sessione,
                                               Caso(avvio=Avvio(errori="tty_di_un_altra_sessione"))),
    "incolla_a_pezzi": (caso_incolla([(b"echo hi; " * 55 + b"\r")[k:k + 100] for k in range(0, 496, 100)]), Caso()),
    "sigtstp_nell_attimo_del_tasto": (caso_sigtstp_nell_attimo_del_tasto,
                                      Caso(serve=STRACE, strace_dinamico=True,
                                           strace=("-e", "trace=pselect6", "-e", "inject=pselect6:signal=SIGTSTP"),
                                           al_ioctl=(all_attimo_del_tasto, fino_alla_pausa))),
    "sigstop_alla_pausa_senza_la_shell": (caso_sigstop_alla_pausa_senza_la_shell, Caso()),
    "riagganciato_alla_pausa": (caso_riagganciato_alla_pausa,
                                Caso(serve=STRACE, strace_dinamico=True, avvio=Avvio(ignorati=(signal.SIGHUP,)),
                                     strace=("-e", "trace=read"))),
    "uscita_ferma_prima_della_riga": (uscita_ferma(False), Caso(avvio=Avvio(errori="altro_terminale"))),
    "uscita_ferma_dopo_la_riga": (uscita_ferma(True), Caso(avvio=Avvio(errori="altro_terminale"))),
    "errori_su_file_dopo_una_sospensione": (caso_errori_su_file_dopo_una_sospensione,
                                            Caso(avvio=Avvio(errori="file"))),
    "sigterm_come_processo_1": (caso_sigterm_come_processo_1, Caso(serve=("processo_1",), processo_1=True)),
    # Many users turn flow control off so that Ctrl+S reaches their shell.
    "impostazioni_cambiate_da_fermo_senza_ixon": (caso_impostazioni_cambiate_da_fermo,
                                                  Caso(avvio=Avvio(senza_ixon=True))),
}
# The cases that look at the line shown again, on a terminal narrower than
# the line too (a split pane), where it wraps.
for _nome in ("sigcont_alla_pausa", "sigtstp_e_sigcont_alla_pausa", "sigstop_alla_pausa", "tasti_dopo_la_ripresa",
              "impostazioni_cambiate_da_fermo"):
    _funzione, _caso = CASI[_nome]
    CASI[_nome + "_a_30_colonne"] = (_funzione, dataclasses.replace(
        _caso, avvio=dataclasses.replace(_caso.avvio, colonne=30)))

# Run by hand or by CI on spesa.exe, with SPESA_ESEGUI=wine. Wine's console
# does its own echo and line editing, and takes the terminal as a raw one.
# With a code page, the program runs under the command interpreter after
# chcp, and Wine traces its console calls on the terminal.
CONSOLE_WINE = Avvio(non_canonico=True, console_wine=True)
CASI_WINDOWS = {
    "sessione_windows": (caso_sessione_windows, Caso(avvio=CONSOLE_WINE)),
    "console_utf8_caffe_grave": (caso_console_utf8("caff\u00e8", "1.5"), Caso(avvio=CONSOLE_WINE, chcp=65001)),
    "console_utf8_caffe_acuto": (caso_console_utf8("caff\u00e9", "2", notizia=True),
                                 Caso(avvio=CONSOLE_WINE, chcp=65001)),
    "console_850": (caso_console_850, Caso(avvio=CONSOLE_WINE, chcp=850)),
}


def caso_sighup_dopo_la_pausa(argv, cartella):
    # Once the pause has put every disposition and the mask back, SIGHUP
    # ends the run by its default action, as without the pause: strace
    # raises it at the pause's last call on the mask.
    ultima = [c for c in chiamate_della_pausa(argv, cartella, ()) if c[0] == "rt_sigprocmask"][-1]
    errore = sessione_con_segnale(argv, cartella, (), "SIGHUP", *ultima)
    verifica(errore is None, "SIGHUP at rt_sigprocmask #%d: %s" % (ultima[1], errore))


# The sweep, one case per signal, with SIGTTOU at its default and ignored;
# each runs the pause some 140 times, so they run by name only (CI's pausa
# stage), on a statically linked build.
CASI_SPAZZATA = {
    "spazzata_%s%s" % (segnale.lower(), suffisso): (caso_spazzata(segnale, ignorati),
                                                     Caso(serve=STRACE, spazzata=True))
    for segnale in ("SIGTSTP", "SIGTERM", "SIGPIPE", "SIGCONT")
    for suffisso, ignorati in (("", ()), ("_sigttou_ignorato", (signal.SIGTTOU,)))
}
# One call only, so among the cases of every build, not by name.
CASI["sighup_dopo_la_pausa"] = (caso_sighup_dopo_la_pausa, Caso(serve=STRACE, strace_dinamico=True, spazzata=True))


def esegui(funzione, caso, percorso, cartella):
    """Runs one case on a new pseudo-terminal, as its record says."""
    argv = programma(percorso)
    if caso.spazzata:
        funzione(argv, cartella)
        return
    avvio = caso.avvio
    if caso.uscita_su_file:
        avvio = dataclasses.replace(avvio, uscita=os.path.join(cartella, "out"))
    if avvio.errori in ("file", "file_al_limite"):
        avvio = dataclasses.replace(avvio, file_errori=os.path.join(cartella, "err"))
    if caso.chcp:
        argv = ["wine", "cmd", "/c", "chcp %d >NUL & Z:%s" % (caso.chcp, os.path.abspath(percorso).replace("/", "\\"))]
        avvio = dataclasses.replace(avvio, ambiente=avvio.ambiente + (("WINEDEBUG", "trace+console"),))
    if caso.precarica:
        # A library put before the C library's: the dynamically linked build
        # only, and no sanitizer, whose run time must come first.
        libreria = os.environ["SPESA_PRECARICA_" + caso.precarica.upper()]
        avvio = dataclasses.replace(avvio, ambiente=avvio.ambiente + (("LD_PRELOAD", libreria),))
    traccia = None
    if caso.processo_1:
        argv = casi.come_processo_1() + argv
    if caso.strace is not None:
        traccia = os.path.join(cartella, "strace")
        avvio = dataclasses.replace(avvio, ambiente=avvio.ambiente + (SENZA_LSAN,))
        strace = list(caso.strace)
        if caso.al_ioctl:
            trova, fino_a = caso.al_ioctl
            n = conta_fino_a(trova, fino_a, argv, traccia, Avvio(ambiente=(SENZA_LSAN,)), strace[:-2])
            verifica(n is not None, "the first run under strace showed no call for %s" % trova.__name__)
            strace[-1] += ":when=%s" % n
        argv = ["strace", "-qq", "-o", traccia] + strace + argv
    s = Sessione(argv, avvio, traccia, lanciato=caso.processo_1)
    try:
        funzione(s)
    finally:
        s.chiudi()


if __name__ == "__main__":
    if sys.argv[1:] == ["--spazzate"]:
        print("\n".join(CASI_SPAZZATA))
        sys.exit(0)
    sys.exit(casi.principale(CASI, esegui, dict(CASI_WINDOWS, **CASI_SPAZZATA)))
