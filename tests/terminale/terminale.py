#!/usr/bin/env python3
"""Runs spesa on a pseudo-terminal as a person would.

    terminale.py --elenco          prints the name of every case
    terminale.py --spazzate        prints the sweeps, which run by name only
    terminale.py PROGRAM CASE      runs one case; exit 0 passed, 77 skipped

Each answer is typed only once its prompt has shown. The program runs as a
job of its own in the foreground of the terminal, under a small session
leader that plays the shell: it waits for the job, stopped or ended, and
tells the driver. In every case the terminal's settings after the run must
be those before it (tcgetattr, every field).

What each case needs, and why it may be skipped, is in its options
("serve"; see tests/supporto/casi.py). SPESA_ESEGUI is a launcher put
before the program (wine), for the cases that make sense under it.
"""
import fcntl
import os
import re
import resource
import select
import signal
import struct
import sys
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import C, ESEMPIO, NOTIZIA_MEMORIA, NOTIZIA_SCRITTURA, PAUSA, N, P, R, T, Z, verifica  # noqa: E402

ATTESA = 10.0  # seconds to wait for anything the program should do


def testo_della_console(schermo):
    """The text that Wine's console draws, without its escape sequences: it
    writes blanks at the end of a line as a cursor move (ESC [ n C)."""
    schermo = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), schermo)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", schermo)


class Sessione:
    """One run of the program on a new pseudo-terminal."""

    def __init__(self, argv, uscita=None, limite_memoria=None, non_canonico=False, console_wine=False,
                 ignorati=(), capo=False, errori_chiusi=False, non_bloccante=False, precaricata=None,
                 errori_pieni=False, errori_assenti=False):
        self.master, self.slave = os.openpty()
        if non_canonico:
            # Raw, as a program that reads keys sets it: no line editing,
            # echo or signal keys, and bytes pass as they are, fast.
            tty.setraw(self.slave)
        self.prima = termios.tcgetattr(self.slave)
        self.schermo = b""  # everything the terminal showed
        self.segni = {False: 0, True: 0}  # where the next wait starts looking, in the file and on the terminal
        self.file_uscita = uscita
        self.console_wine = console_wine
        self.pid = None
        self.stato = None  # the wait status once the program has ended
        self.processore = None  # and the processor time it took, in seconds
        self.fermato = False
        self.ripreso = False
        self.fatti = 0
        self.opzioni_figlio = (uscita, limite_memoria, ignorati, errori_chiusi, non_bloccante, precaricata,
                               errori_pieni, errori_assenti)
        notizie_r, notizie_w = os.pipe()
        via_r, via_w = os.pipe()
        comandi_r, comandi_w = os.pipe()
        self.capo = capo
        leader = os.fork()
        if leader == 0:
            if capo:
                self._da_capo(argv, notizie_w)
            self._guida(argv, notizie_w, via_r, via_w, comandi_r)
        os.close(notizie_w)
        os.close(via_r)
        os.close(via_w)
        os.close(comandi_r)
        self.comandi = comandi_w
        self.leader = leader
        self.notizie = notizie_r
        self._resto_notizie = b""
        os.set_blocking(self.master, False)
        limite = time.monotonic() + ATTESA
        while self.pid is None:
            verifica(time.monotonic() < limite, "the program did not start")
            self._pompa(0.1)

    def _prepara_ed_esegui(self, argv):
        """In the child: the standard streams and limits of the case, the
        signals as a shell leaves them, then the program. Never returns."""
        (uscita, limite_memoria, ignorati, errori_chiusi, non_bloccante, precaricata, errori_pieni,
         errori_assenti) = self.opzioni_figlio
        # Python ignores SIGPIPE and SIGXFSZ, and a child inherits that: a
        # shell starts a program with both at their default.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        for numero in ignorati:  # as nohup leaves SIGHUP
            signal.signal(numero, signal.SIG_IGN)
        os.dup2(self.slave, 0)
        os.dup2(os.open(uscita, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600) if uscita else self.slave, 1)
        if errori_chiusi:
            # Standard error a pipe whose reader has gone.
            lettore, scrittore = os.pipe()
            os.close(lettore)
            os.dup2(scrittore, 2)
        elif errori_pieni:
            # Standard error a pipe that is full, whose reader (the program
            # itself, which never reads it) is still there.
            lettore, scrittore = os.pipe()
            os.set_blocking(scrittore, False)
            try:
                while True:
                    os.write(scrittore, b"x" * 4096)
            except BlockingIOError:
                pass
            os.set_blocking(scrittore, True)
            os.set_inheritable(lettore, True)
            os.dup2(scrittore, 2)
        elif errori_assenti:
            os.close(2)
        else:
            os.dup2(self.slave, 2)
        if non_bloccante:
            os.set_blocking(0, False)  # the terminal's open file, shared by 0, 1 and 2
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if limite_memoria:
            resource.setrlimit(resource.RLIMIT_AS, (limite_memoria, limite_memoria))
        if precaricata:
            os.environ["LD_PRELOAD"] = precaricata
        os.execvp(argv[0], argv)

    def _da_capo(self, argv, notizie_w):
        """The program leads a session of its own, with no shell: its
        process group is orphaned, so the system drops a stop. With capo
        "senza_controllo" the terminal is not even its controlling one: it
        is only the file of its standard streams."""
        try:
            os.close(self.master)
            os.setsid()
            if self.capo != "senza_controllo":
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            os.write(notizie_w, b"pid %d\n" % os.getpid())
            self._prepara_ed_esegui(argv)
        finally:
            os._exit(127)

    def _guida(self, argv, notizie_w, via_r, via_w, comandi_r):
        """The session leader: puts the program in the foreground and
        reports what becomes of it; on command it takes the foreground back
        (bg) or gives it again with SIGCONT (fg), as a shell does. Never
        returns."""
        try:
            os.close(self.master)
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            figlio = os.fork()
            if figlio == 0:
                os.setpgid(0, 0)
                os.close(via_w)
                os.read(via_r, 1)  # in the foreground now
                self._prepara_ed_esegui(argv)
            os.setpgid(figlio, figlio)
            os.tcsetpgrp(self.slave, figlio)
            os.write(via_w, b"!")
            os.write(notizie_w, b"pid %d\n" % figlio)
            while True:
                pronti, _, _ = select.select([comandi_r], [], [], 0.01)
                if pronti:
                    comando = os.read(comandi_r, 3)
                    if comando == b"bg\n":
                        os.tcsetpgrp(self.slave, os.getpgrp())
                    elif comando == b"fg\n":
                        os.tcsetpgrp(self.slave, figlio)
                        os.kill(figlio, signal.SIGCONT)
                    os.write(notizie_w, b"done\n")
                pid, stato, uso = os.wait4(figlio, os.WNOHANG | os.WUNTRACED | os.WCONTINUED)
                if pid == 0:
                    continue
                if os.WIFSTOPPED(stato):
                    os.write(notizie_w, b"stopped\n")
                elif os.WIFCONTINUED(stato):
                    os.write(notizie_w, b"continued\n")
                else:
                    os.write(notizie_w, b"ended %d %f\n" % (stato, uso.ru_utime + uso.ru_stime))
                    break
        finally:
            os._exit(0)

    def comanda(self, comando):
        """bg or fg, as a shell does them; returns once the leader has."""
        self.fatti = 0
        os.write(self.comandi, comando + b"\n")
        self.aspetta_che(lambda: self.fatti, "the leader did not do %r" % comando)

    def _pompa(self, secondi):
        """Takes what the terminal shows and what the leader reports."""
        if self.capo and self.stato is None and self.pid:
            pid, stato, uso = os.wait4(self.pid, os.WNOHANG | os.WUNTRACED | os.WCONTINUED)
            if pid and os.WIFSTOPPED(stato):
                self.fermato, self.ripreso = True, False
            elif pid and os.WIFCONTINUED(stato):
                self.fermato, self.ripreso = False, True
            elif pid:
                self.stato, self.processore = stato, uso.ru_utime + uso.ru_stime
        pronti, _, _ = select.select([self.master, self.notizie], [], [], secondi)
        if self.master in pronti:
            try:
                self.schermo += os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                pass
        if self.notizie in pronti:
            self._resto_notizie += os.read(self.notizie, 4096)
            *righe, self._resto_notizie = self._resto_notizie.split(b"\n")
            for riga in righe:
                parole = riga.split()
                if parole[0] == b"pid":
                    self.pid = int(parole[1])
                elif parole[0] == b"stopped":
                    self.fermato, self.ripreso = True, False
                elif parole[0] == b"continued":
                    self.fermato, self.ripreso = False, True
                elif parole[0] == b"ended":
                    self.stato, self.processore = int(parole[1]), float(parole[2])
                elif parole[0] == b"done":
                    self.fatti = 1

    def visto(self, terminale=False):
        """What the program has shown so far: the terminal, or its output file."""
        if self.file_uscita and not terminale:
            try:
                with open(self.file_uscita, "rb") as f:
                    return f.read()
            except FileNotFoundError:
                return b""
        if self.console_wine:
            # Without the lines of Wine's own trace, when there is one.
            return testo_della_console(re.sub(rb"[0-9a-f]{4}:(?:trace|fixme|warn|err):[^\n]*\n", b"", self.schermo))
        return self.schermo

    def aspetta(self, testo, perche=None, terminale=False):
        """Waits until testo shows after the last thing waited for: on the
        terminal, or in the output file when there is one."""
        limite = time.monotonic() + ATTESA
        while True:
            dove = self.visto(terminale).find(testo, self.segni[terminale])
            if dove >= 0:
                self.segni[terminale] = dove + len(testo)
                return
            verifica(time.monotonic() < limite and self.stato is None,
                     "%s did not show; it showed %r" % (perche or testo, self.visto(terminale)[-300:]))
            self._pompa(0.05)

    def aspetta_che(self, condizione, perche):
        limite = time.monotonic() + ATTESA
        while not condizione():
            verifica(time.monotonic() < limite, perche)
            self._pompa(0.05)

    def resta_in_attesa(self, secondi=0.5):
        """The program is still running, and shows nothing new, after secondi."""
        mostrato = len(self.schermo)
        limite = time.monotonic() + secondi
        while time.monotonic() < limite:
            self._pompa(0.05)
        verifica(self.stato is None, "the program ended instead of waiting")
        return self.schermo[mostrato:]

    def scrivi(self, testo):
        os.write(self.master, testo)

    def fine(self):
        """Waits for the end; the wait status."""
        self.aspetta_che(lambda: self.stato is not None, "the program did not end")
        return self.stato

    def impostazioni(self):
        return termios.tcgetattr(self.slave)

    def terminale_come_prima(self):
        dopo = self.impostazioni()
        nomi = ["iflag", "oflag", "cflag", "lflag", "ispeed", "ospeed", "cc"]
        diversi = [n for n, a, b in zip(nomi, self.prima, dopo) if a != b]
        verifica(not diversi, "terminal settings changed: %s" % ", ".join(diversi))

    def chiudi(self):
        if self.stato is None and self.pid:
            # The whole process group: under strace, a tracee outlives its
            # tracer.
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.waitpid(self.leader, 0)
        except ChildProcessError:
            pass
        for fd in (self.master, self.slave, self.notizie, self.comandi):
            os.close(fd)


def programma():
    lanciatore = os.environ.get("SPESA_ESEGUI", "").split()
    return lanciatore + [sys.argv[1]]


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


def tasto_alla_pausa(s, stato=0):
    """The pause waits; one key without Enter ends it, unechoed, and the run
    ends with that status."""
    verifica(s.resta_in_attesa(0.5) == b"", "something showed during the pause")
    s.scrivi(b"q")
    finisce_bene(s, stato)
    dopo_la_pausa = s.schermo[s.schermo.rfind(PAUSA) + len(PAUSA):]
    verifica(b"q" not in dopo_la_pausa, "the key of the pause was echoed: %r" % dopo_la_pausa)
    # Once the whole line has shown, the key ends it: the shell's prompt
    # comes on a line of its own.
    verifica(PAUSA not in s.schermo or dopo_la_pausa == b"\r\n", "the pause's line was not ended: %r" % dopo_la_pausa)


def caso_sessione(s):
    # Each answer is taken at Enter, not before.
    s.aspetta(P)
    s.scrivi(b"latte")
    verifica(Z not in s.resta_in_attesa(0.3), "the answer was taken before Enter")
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


def sotto_strace(s):
    """The lines that strace wrote of the run, when the case runs under it."""
    with open(s.traccia) as f:
        return f.read().splitlines()


def caso_tasto_appena_compare_la_pausa(s):
    fino_alla_pausa(s)
    s.scrivi(b"q")  # at once: the terminal is already in the pause's mode
    finisce_bene(s)
    # The order of the calls, as strace saw them: the drop of what was typed
    # ahead, the mode, then the line.
    righe = sotto_strace(s)
    modo = [i for i, r in enumerate(righe) if re.search(r"\bTCSETS\b", r) and "ICANON" not in r.split("c_lflag=")[-1]]
    svuota = [i for i, r in enumerate(righe) if "TCFLSH" in r and "TCIFLUSH" in r]
    riga = [i for i, r in enumerate(righe) if r.startswith('write(2, "Premere')]
    verifica(modo and svuota and riga, "strace saw no mode, no flush or no line: %r" % righe[-8:])
    verifica(svuota[0] < modo[0] < riga[0], "the pause line was written before the input was dropped and the mode set")


def caso_tasto_di_piu_byte(tasto):
    """A key that sends several bytes ends the pause, and none of its bytes
    is left for the program that reads the terminal next, even when the
    first byte arrives on its own, a moment before the rest."""
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(0.3)
        s.scrivi(tasto[:1])
        time.sleep(0.02)
        s.scrivi(tasto[1:])
        finisce_bene(s)
        time.sleep(0.1)
        resto = per_la_shell(s)
        verifica(resto == b"", "%r of the key was left for the shell" % resto)
    return caso


def caso_tasto_spezzato(s):
    """An arrow key whose bytes arrive apart, as over a slow link: the
    escape first, the rest a moment later. The pause waits for the rest of
    the key, so that none of it is left for the shell."""
    fino_alla_pausa(s)
    s.resta_in_attesa(0.3)
    s.scrivi(b"\x1b")
    time.sleep(0.02)
    s.scrivi(b"[A")
    finisce_bene(s)
    time.sleep(0.1)
    resto = per_la_shell(s)
    verifica(resto == b"", "%r of the key was left for the shell" % resto)


def stato_del_processo(pid):
    """The state letter of /proc/PID/stat: T stopped, t stopped under a tracer."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def fermo(pid):
    """Stopped; a process that has just ended is not."""
    try:
        return stato_del_processo(pid) in ("T", "t")
    except FileNotFoundError:
        return False


# The number of read(2), which /proc/PID/syscall gives first while a
# process waits in a call.
NUMERO_DI_READ = {"x86_64": 0, "aarch64": 63, "armv7l": 3, "s390x": 3}


def in_lettura(pid):
    """Waiting in read(2); true where the number is not known here."""
    numero = NUMERO_DI_READ.get(os.uname().machine)
    if numero is None:
        return True
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] == str(numero)
    except (FileNotFoundError, IndexError):
        return False


def il_programma(s):
    """The program's pid: under strace, the tracer's only child."""
    if not s.traccia:
        return s.pid
    with open("/proc/%d/task/%d/children" % (s.pid, s.pid)) as f:
        return int(f.read().split()[0])


def in_modo_pausa(s):
    return not s.impostazioni()[3] & termios.ICANON


def aspetta_lo_stop(s, programma, perche):
    """The program stopped, with the user's settings back. Under strace a
    process shows stopped while strace holds a signal on its way too, so
    the state must hold a moment later as well."""
    s.aspetta_che(lambda: fermo(programma) and s.impostazioni() == s.prima, perche)
    s.resta_in_attesa(0.2)
    verifica(fermo(programma), "%s: it went on" % perche)
    s.terminale_come_prima()


def ferma_e_riprendi(s, dopo_lo_stop=None, ripresa=True):
    """SIGTSTP at the pause; the user's settings while stopped; whatever the
    case does then (as the user at the shell), and SIGCONT: the program goes
    on and, when ripresa is true, the pause takes its mode again."""
    fino_alla_pausa(s)
    programma = il_programma(s)
    s.resta_in_attesa(0.2)
    os.kill(programma, signal.SIGTSTP)
    aspetta_lo_stop(s, programma, "SIGTSTP did not stop the program with the user's settings back")
    if dopo_lo_stop:
        dopo_lo_stop()
    os.kill(programma, signal.SIGCONT)
    if ripresa:
        s.aspetta_che(lambda: not fermo(programma), "SIGCONT did not resume the program")
        s.aspetta_che(lambda: in_modo_pausa(s), "the pause did not take its mode again")
    return programma


def caso_sigtstp_subito_dopo_la_ripresa(s):
    # strace raises SIGTSTP right after the call that takes the pause's mode
    # again on the resume (when=N, found by a first run): the second stop
    # must find the terminal's settings to put back, and put them back.
    programma = ferma_e_riprendi(s, ripresa=False)
    aspetta_lo_stop(s, programma, "the SIGTSTP raised after the resume did not stop the program with the user's "
                    "settings back")
    os.kill(programma, signal.SIGCONT)
    s.aspetta_che(lambda: in_modo_pausa(s), "the pause did not take its mode again")
    # strace's own signal comes from the kernel, the case's kill from a user.
    verifica(any(r.startswith("--- SIGTSTP") and "SI_KERNEL" in r for r in sotto_strace(s)), "strace raised no SIGTSTP")
    tasto_alla_pausa(s)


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


def caso_resto_del_tasto_dopo_un_segnale(s):
    # strace interrupts the first wait for the rest of a key (EINTR) and
    # sends SIGCONT then, while the program is not stopped: the rest of the
    # arrow key, 15 ms after its escape, is still taken as the same key.
    fino_alla_pausa(s)
    s.resta_in_attesa(0.3)
    s.scrivi(b"\x1b")
    time.sleep(0.015)
    s.scrivi(b"[A")
    finisce_bene(s)
    verifica(any("INJECTED" in r for r in sotto_strace(s)), "strace injected nothing")
    time.sleep(0.1)
    resto = per_la_shell(s)
    verifica(resto == b"", "%r of the key was left for the shell" % resto)


def caso_ctrl_s_alla_pausa(s):
    # Ctrl+S is a key like any other at the pause; the user's flow control
    # comes back with the rest of the settings.
    verifica(s.prima[0] & termios.IXON, "the terminal does not start with flow control on")
    fino_alla_pausa(s)
    s.resta_in_attesa(0.3)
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
    programma = il_programma(s)
    s.resta_in_attesa(0.2)
    os.kill(programma, signal.SIGTSTP)
    time.sleep(0.1)
    os.kill(programma, signal.SIGCONT)
    time.sleep(0.5)
    verifica(any("DELAYED" in r for r in sotto_strace(s)), "strace delayed nothing")
    verifica(not fermo(programma), "the program stayed stopped after SIGCONT")
    s.aspetta_che(lambda: in_modo_pausa(s), "the pause did not take its mode again")
    tasto_alla_pausa(s)


def caso_sigstop_alla_pausa(s):
    # SIGSTOP cannot be caught: the terminal stays in the pause's mode while
    # the job is stopped, and the shell puts its own settings back. On
    # SIGCONT the pause takes its mode again: one key, without Enter, ends it.
    fino_alla_pausa(s)
    s.resta_in_attesa(0.2)
    os.kill(s.pid, signal.SIGSTOP)
    s.aspetta_che(lambda: fermo(s.pid), "SIGSTOP did not stop the program")
    verifica(in_modo_pausa(s), "the terminal left the pause's mode at SIGSTOP")
    termios.tcsetattr(s.slave, termios.TCSANOW, s.prima)  # as the shell does
    os.kill(s.pid, signal.SIGCONT)
    s.aspetta_che(lambda: in_modo_pausa(s), "the pause did not take its mode again after SIGSTOP")
    tasto_alla_pausa(s)


def caso_attese_senza_poll(s):
    """poll answers POLLNVAL at once for a terminal, as macOS's does, and the
    terminal is non-blocking: each wait for a name, a price or the key
    costs no processor time, and an arrow key ends the pause with nothing
    left for the shell."""
    for prompt, risposta in [(P, b"latte"), (Z, b"1.5"), (P, b"*"), (C, b"latte")]:
        s.aspetta(prompt)
        s.resta_in_attesa(0.5)
        s.scrivi(risposta + b"\r")
    s.aspetta(PAUSA, "the pause line", terminale=True)
    s.resta_in_attesa(0.5)
    s.scrivi(b"\x1b[A")
    finisce_bene(s)
    resto = per_la_shell(s)
    verifica(resto == b"", "%r of the key was left for the shell" % resto)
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
    verifica(N not in s.resta_in_attesa(0.3), "the lookup did not wait for its name")
    s.scrivi(b"\x04")
    s.aspetta(N)
    s.aspetta(PAUSA, "the pause line")
    tasto_alla_pausa(s)


def caso_uscita_su_file(s):
    fino_alla_pausa(s)
    tasto_alla_pausa(s)
    with open(s.file_uscita, "rb") as f:
        scritto = f.read()
    atteso = P + Z + P + Z + P + T + b"3.5\n\n" + C + R + b"2\n\n"
    verifica(scritto == atteso, "the file holds %r" % scritto)
    verifica(P not in s.schermo, "the dialogue reached the terminal")


def caso_segnale(numero):
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(0.2)
        os.kill(s.pid, numero)
        stato = s.fine()
        verifica(os.WIFSIGNALED(stato) and os.WTERMSIG(stato) == numero,
                 "the run did not end by signal %d (wait status %d)" % (numero, stato))
        s.terminale_come_prima()
    return caso


def caso_sighup_ignorato(s):
    # Started as nohup starts it: SIGHUP at the pause changes nothing.
    fino_alla_pausa(s)
    s.resta_in_attesa(0.2)
    os.kill(s.pid, signal.SIGHUP)
    tasto_alla_pausa(s)


def caso_sospensione(numero):
    def caso(s):
        fino_alla_pausa(s)
        s.resta_in_attesa(0.2)
        os.kill(s.pid, numero)
        s.aspetta_che(lambda: s.fermato, "signal %d did not stop the program" % numero)
        s.terminale_come_prima()  # the user's settings while it is stopped
        os.kill(s.pid, signal.SIGCONT)
        s.aspetta_che(lambda: s.ripreso, "SIGCONT did not resume the program")
        s.aspetta_che(lambda: not s.impostazioni()[3] & termios.ICANON, "the pause did not take its mode again")
        tasto_alla_pausa(s)
    return caso


def caso_sospensione_orfana(s):
    # The program leads its own session: its process group is orphaned, the
    # system drops the stop, and the pause must go on in its own mode.
    fino_alla_pausa(s)
    s.resta_in_attesa(0.2)
    os.kill(s.pid, signal.SIGTSTP)
    s.resta_in_attesa(0.3)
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
    s.aspetta_che(lambda: in_lettura(il_programma(s)), "the program did not wait for the name to look up")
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


def caso_errori_senza_riga(s):
    # Standard error a pipe whose reader has gone, or no standard error at
    # all (2>&-): the pause's line cannot show, and the pause still waits
    # for its key and ends the run with 0.
    fino_alla_pausa_senza_riga(s)
    verifica(s.resta_in_attesa(0.5) == b"", "something showed during the pause")
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(s.schermo.endswith(R + b"2\r\n\r\n"), "something showed after the answer: %r" % s.schermo[-40:])


def fino_alla_pausa_senza_riga(s):
    """The example session, its answer, then the pause's mode, for a pause
    whose line cannot show."""
    fino_al_cercato(s)
    s.aspetta(R + b"2\r\n\r\n")
    s.aspetta_che(lambda: not s.impostazioni()[3] & termios.ICANON, "the pause did not take its mode")


def in_coda(s):
    """Bytes typed that the program has not read yet."""
    return struct.unpack("i", fcntl.ioctl(s.slave, termios.TIOCINQ, b"\0" * 4))[0]


def per_la_shell(s):
    """What the next program to read the terminal would get at once: the
    terminal is read as a raw one for a moment, so that a line not ended
    counts too, then put back."""
    prima = termios.tcgetattr(s.slave)
    grezzo = termios.tcgetattr(s.slave)
    grezzo[3] &= ~termios.ICANON
    grezzo[6][termios.VMIN] = 0
    grezzo[6][termios.VTIME] = 0
    termios.tcsetattr(s.slave, termios.TCSANOW, grezzo)
    try:
        return os.read(s.slave, 1024)
    finally:
        termios.tcsetattr(s.slave, termios.TCSANOW, prima)


def caso_memoria_esaurita(s):
    # A name typed without end, a block at a time, each once the program has
    # read the one before, until memory runs out under the limit.
    s.aspetta(P)
    blocco = b"a" * 65536
    limite = time.monotonic() + 60
    while NOTIZIA_MEMORIA not in s.schermo:
        verifica(time.monotonic() < limite and s.stato is None, "no memory notice: %r" % s.schermo[-300:])
        if in_coda(s) == 0:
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


def prima_del_modo(righe):
    """The number of the last ioctl call that asks for the foreground
    (TIOCGPGRP) before the pause first sets its mode, or None."""
    ultimo = None
    for n, r in chiamate_ioctl(righe):
        if "TIOCGPGRP" in r:
            ultimo = n
        elif re.search(r"\bTCSETSF?\b", r) and "ICANON" not in r.split("c_lflag=")[-1]:
            return ultimo
    return None


def caso_sigtstp_prima_del_modo(s):
    # SIGTTOU ignored, as the manual's own case: strace raises SIGTSTP right
    # after the pause asks for the foreground, before it sets its mode. The
    # job stops; bg takes the foreground and continues it in the
    # background, where it must stop again (by SIGTTIN) without touching
    # the terminal; fg brings the pause back.
    fino_al_cercato(s)
    programma = il_programma(s)
    aspetta_lo_stop(s, programma, "the SIGTSTP raised before the mode did not stop the program")
    s.comanda(b"bg")
    os.kill(programma, signal.SIGCONT)  # as bg does
    s.aspetta_che(lambda: any("stopped by SIGTTIN" in r for r in sotto_strace(s)),
                  "the job in the background did not stop at the pause")
    aspetta_lo_stop(s, programma, "the job in the background did not stay stopped with the user's settings")
    s.comanda(b"fg")
    os.kill(programma, signal.SIGCONT)  # as fg does
    s.aspetta_che(lambda: in_modo_pausa(s), "the pause did not take its mode after fg")
    tasto_alla_pausa(s)


def caso_sigpipe_da_fuori_con_errori_pieni(s):
    # Standard error is a pipe that is full and that nobody reads: the
    # pause's line cannot be written. A SIGPIPE from outside still puts the
    # user's settings back and ends the run by that signal.
    fino_alla_pausa_senza_riga(s)
    s.resta_in_attesa(0.3)
    os.kill(s.pid, signal.SIGPIPE)
    stato = s.fine()
    verifica(os.WIFSIGNALED(stato) and os.WTERMSIG(stato) == signal.SIGPIPE,
             "the run did not end by SIGPIPE (wait status %d)" % stato)
    s.terminale_come_prima()


def caso_tasto_con_errori_pieni(s):
    # The same full pipe: a key still ends the pause, unechoed, and the run
    # ends with status 0, although neither the line nor its end could be
    # written.
    fino_alla_pausa_senza_riga(s)
    verifica(s.resta_in_attesa(0.5) == b"", "something showed during the pause")
    mostrato = len(s.schermo)
    s.scrivi(b"q")
    finisce_bene(s)
    verifica(s.schermo[mostrato:] == b"", "the key of the pause was echoed: %r" % s.schermo[mostrato:])


def caso_impostazioni_cambiate_dopo_sigstop(s):
    # SIGSTOP, which no handler sees; the shell puts its settings back and
    # the user turns flow control off (stty -ixon); fg: those settings are
    # the ones put back at the end.
    fino_alla_pausa(s)
    s.resta_in_attesa(0.2)
    os.kill(s.pid, signal.SIGSTOP)
    s.aspetta_che(lambda: fermo(s.pid), "SIGSTOP did not stop the program")
    nuove = list(s.prima)
    nuove[0] &= ~termios.IXON
    termios.tcsetattr(s.slave, termios.TCSANOW, nuove)
    s.prima = termios.tcgetattr(s.slave)
    os.kill(s.pid, signal.SIGCONT)
    s.aspetta_che(lambda: in_modo_pausa(s), "the pause did not take its mode again after SIGSTOP")
    tasto_alla_pausa(s)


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


CASI = {
    "sessione": (caso_sessione, {}),
    "tasti_prima_della_pausa": (caso_tasti_prima_della_pausa, {}),
    "tasto_appena_compare_la_pausa": (caso_tasto_appena_compare_la_pausa, {"serve": ["strace"], "strace": ["-e", "trace=ioctl,write"]}),
    "tasto_freccia_alla_pausa": (caso_tasto_di_piu_byte(b"\x1b[A"), {}),
    "tasto_e_accentata_alla_pausa": (caso_tasto_di_piu_byte("\u00e8".encode()), {}),
    "tasto_spezzato_alla_pausa": (caso_tasto_spezzato, {}),
    "attese_con_poll_come_macos": (caso_attese_senza_poll, {"non_bloccante": True, "precarica": "poll_come_macos",
                                                           "serve": ["precarica:poll_come_macos"]}),
    "tasto_freccia_con_poll_come_macos": (caso_tasto_di_piu_byte(b"\x1b[A"),
                                          {"precarica": "poll_come_macos", "serve": ["precarica:poll_come_macos"]}),
    "ctrl_d_al_prodotto": (caso_ctrl_d_al_prodotto, {}),
    "ctrl_d_alla_ricerca": (caso_ctrl_d_alla_ricerca, {}),
    "virgola_poi_ctrl_d": (caso_virgola_poi_ctrl_d, {}),
    "uscita_su_file": (caso_uscita_su_file, {"uscita": True}),
    "terminale_non_bloccante": (caso_sessione, {"non_bloccante": True}),
    "sigterm_alla_pausa": (caso_segnale(signal.SIGTERM), {}),
    "sighup_alla_pausa": (caso_segnale(signal.SIGHUP), {}),
    "sigint_alla_pausa": (caso_segnale(signal.SIGINT), {}),
    "sigquit_alla_pausa": (caso_segnale(signal.SIGQUIT), {}),
    "sigusr1_alla_pausa": (caso_segnale(signal.SIGUSR1), {}),
    "sigalrm_alla_pausa": (caso_segnale(signal.SIGALRM), {}),
    "sigpipe_alla_pausa": (caso_segnale(signal.SIGPIPE), {}),
    "sigxfsz_alla_pausa": (caso_segnale(signal.SIGXFSZ), {}),
    # The C library's first real-time signal: Python's is glibc's; musl
    # keeps one more for itself (SPESA_SIGRTMIN, set by the musl preset).
    "sigrtmin_alla_pausa": (caso_segnale(int(os.environ.get("SPESA_SIGRTMIN", signal.SIGRTMIN))), {}),
    "sigtstp_e_sigcont_alla_pausa": (caso_sospensione(signal.SIGTSTP), {}),
    "sigttin_e_sigcont_alla_pausa": (caso_sospensione(signal.SIGTTIN), {}),
    "sigttou_e_sigcont_alla_pausa": (caso_sospensione(signal.SIGTTOU), {}),
    "sigtstp_in_gruppo_orfano": (caso_sospensione_orfana, {"capo": True}),
    "sigusr1_senza_terminale_di_controllo": (caso_segnale(signal.SIGUSR1), {"capo": "senza_controllo"}),
    "in_sottofondo_poi_fg": (caso_in_sottofondo_poi_fg, {}),
    # SIGTTOU ignored, as some shells' children have it: the system would
    # let a job in the background change the terminal; the pause does not.
    "sigttou_ignorato_in_sottofondo": (caso_in_sottofondo_poi_fg, {"ignorati": (signal.SIGTTOU,)}),
    "sigttin_ignorato_in_sottofondo": (caso_sigttin_ignorato_in_sottofondo, {"ignorati": (signal.SIGTTIN,)}),
    "sigtstp_subito_dopo_la_ripresa": (caso_sigtstp_subito_dopo_la_ripresa,
                                       {"serve": ["strace"], "strace": ["-e", "trace=ioctl", "-e", "inject=ioctl:signal=SIGTSTP"],
                                        "al_ioctl": (dopo_la_ripresa, ferma_e_riprendi), "strace_dinamico": True}),
    "sigcont_mentre_si_sospende": (caso_sigcont_mentre_si_sospende,
                                   {"serve": ["strace"], "strace": ["-e", "trace=ioctl", "-e", "inject=ioctl:delay_exit=300000"],
                                    "al_ioctl": (al_ripristino, ferma_e_riprendi), "strace_dinamico": True}),
    "resto_del_tasto_dopo_un_segnale": (caso_resto_del_tasto_dopo_un_segnale,
                                        {"serve": ["strace"], "strace": ["-e", "trace=poll,select,pselect6", "-e",
                                                    "inject=poll,select,pselect6:error=EINTR:signal=SIGCONT:when=1"],
                                         "strace_dinamico": True}),
    "ctrl_s_alla_pausa": (caso_ctrl_s_alla_pausa, {}),
    "impostazioni_cambiate_da_fermo": (caso_impostazioni_cambiate_da_fermo, {}),
    "sigstop_alla_pausa": (caso_sigstop_alla_pausa, {}),
    "tcsetattr_interrotto": (caso_tcsetattr_interrotto, {"serve": ["strace"], "strace": ["-e", "trace=ioctl", "-e", "inject=ioctl:error=EINTR"],
                                                        "al_ioctl": (al_modo, fino_alla_pausa)}),
    "errori_su_tubo_chiuso": (caso_errori_senza_riga, {"errori_chiusi": True}),
    "errori_assenti": (caso_errori_senza_riga, {"errori_assenti": True}),
    "sigtstp_prima_del_modo": (caso_sigtstp_prima_del_modo,
                               {"serve": ["strace"], "ignorati": (signal.SIGTTOU,), "strace_dinamico": True,
                                "strace": ["-e", "trace=ioctl", "-e", "inject=ioctl:signal=SIGTSTP"],
                                "al_ioctl": (prima_del_modo, fino_alla_pausa)}),
    "sigpipe_da_fuori_con_errori_pieni": (caso_sigpipe_da_fuori_con_errori_pieni, {"errori_pieni": True}),
    "tasto_con_errori_pieni": (caso_tasto_con_errori_pieni, {"errori_pieni": True}),
    "sigcont_ignorato_in_sottofondo": (caso_in_sottofondo_poi_fg, {"ignorati": (signal.SIGCONT,)}),
    "impostazioni_cambiate_dopo_sigstop": (caso_impostazioni_cambiate_dopo_sigstop, {}),
    "modo_senza_iexten": (caso_modo_senza_iexten, {}),
    "sighup_ignorato_alla_pausa": (caso_sighup_ignorato, {"ignorati": (signal.SIGHUP,)}),
    "memoria_esaurita": (caso_memoria_esaurita, {"limite_memoria": 32 << 20, "non_canonico": True, "serve": ["ulimit"]}),
    "scrittura_fallita": (caso_scrittura_fallita, {"uscita": "/dev/full"}),
    "ctrl_c_nel_dialogo": (caso_ctrl_c, {}),
}


def chiamate_della_pausa(programma, cartella, ignorati):
    """Each system call that the pause makes, in order, as (name, K): the
    K-th call of that name in the run, as strace's inject counts them. A
    first run under strace that injects nothing finds them: the pause's
    calls are those after standard output is closed, up to the exit."""
    traccia = os.path.join(cartella, "conta")
    s = Sessione(["strace", "-qq", "-o", traccia] + programma, ignorati=ignorati)
    s.traccia = traccia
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
                 ignorati=ignorati)
    s.traccia = traccia
    try:
        fino_al_cercato(s)
        try:
            programma = il_programma(s)
        except (IndexError, FileNotFoundError):
            programma = None  # already ended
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
                os.kill(programma, signal.SIGCONT)
                tasto = None
            elif not (programma and PAUSA in s.schermo and in_modo_pausa(s) and not fermo(programma)):
                in_pausa_da = None
            elif in_pausa_da is None:
                in_pausa_da = time.monotonic()
            elif (time.monotonic() - in_pausa_da > 0.2 and in_coda(s) == 0
                  and (tasto is None or time.monotonic() - tasto > 0.5)):
                # A person reads the line before the key; a key typed the
                # instant before the pause dropped what was typed ahead is
                # dropped too, and typed again.
                s.scrivi(b"q")
                tasto = time.monotonic()
            s._pompa(0.02)
        if s.impostazioni() != s.prima:
            return "ended with the terminal not as the user left it"
        atteso = 0 if segnale in ("SIGTSTP", "SIGCONT") else getattr(signal, segnale)
        if atteso and not (os.WIFSIGNALED(s.stato) and os.WTERMSIG(s.stato) == atteso):
            return "did not end by %s (wait status %d)" % (segnale, s.stato)
        if not atteso and not (os.WIFEXITED(s.stato) and os.WEXITSTATUS(s.stato) == 0):
            return "did not end with status 0 (wait status %d)" % s.stato
        resto = per_la_shell(s)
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
    def caso(cartella):
        chiamate = chiamate_della_pausa(programma(), cartella, ignorati)
        verifica(len(chiamate) > 20, "the first run found %d calls of the pause" % len(chiamate))
        falliti = []
        for nome, k in chiamate:
            errore = sessione_con_segnale(programma(), cartella, ignorati, segnale, nome, k)
            if errore:
                falliti.append("%s #%d: %s" % (nome, k, errore))
        print("%d calls of the pause, %s at each: %d failed" % (len(chiamate), segnale, len(falliti)))
        verifica(not falliti, "%d of %d calls:\n  %s" % (len(falliti), len(chiamate), "\n  ".join(falliti)))
    return caso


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
CASI_WINDOWS = {
    "sessione_windows": (caso_sessione_windows, {"non_canonico": True, "console_wine": True}),
    "console_utf8_caffe_grave": (caso_console_utf8("caff\u00e8", "1.5"),
                                 {"non_canonico": True, "console_wine": True, "chcp": 65001}),
    "console_utf8_caffe_acuto": (caso_console_utf8("caff\u00e9", "2", notizia=True),
                                 {"non_canonico": True, "console_wine": True, "chcp": 65001}),
    "console_850": (caso_console_850, {"non_canonico": True, "console_wine": True, "chcp": 850}),
}


def conta_fino_a(trova, fino_a, argv, traccia):
    """The number of the ioctl call that trova finds in a first run under
    strace that injects nothing: fino_a, then a key at the pause; or None."""
    s = Sessione(["strace", "-qq", "-o", traccia, "-e", "trace=ioctl"] + argv)
    s.traccia = traccia
    try:
        fino_a(s)
        tasto_alla_pausa(s)
    finally:
        s.chiudi()
    return trova(sotto_strace(s))


def esegui(caso, opzioni, percorso, cartella):
    """Runs one case on a new pseudo-terminal, with what its options ask."""
    opzioni = dict(opzioni)
    opzioni.pop("serve", None)
    opzioni.pop("strace_dinamico", None)
    uscita = opzioni.pop("uscita", None)
    if uscita is True:
        opzioni["uscita"] = os.path.join(cartella, "out")
    elif uscita:
        opzioni["uscita"] = uscita
    argv = programma()
    codice = opzioni.pop("chcp", None)
    if codice:
        argv = ["wine", "cmd", "/c", "chcp %d >NUL & Z:%s" % (codice, os.path.abspath(percorso).replace("/", "\\"))]
        os.environ["WINEDEBUG"] = "trace+console"
    precarica = opzioni.pop("precarica", None)
    if precarica:
        # A library put before the C library's: the dynamically linked build
        # only, and no sanitizer, whose run time must come first.
        opzioni["precaricata"] = os.environ["SPESA_PRECARICA_" + precarica.upper()]
    traccia = None
    strace = opzioni.pop("strace", None)
    al_ioctl = opzioni.pop("al_ioctl", None)
    if strace is not None:
        traccia = os.path.join(cartella, "strace")
        # LeakSanitizer cannot run under a tracer, and says so by failing;
        # a build without the sanitizers does not read the variable.
        os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        if al_ioctl:
            # which ioctl the injection is for, from a first run
            trova, fino_a = al_ioctl
            n = conta_fino_a(trova, fino_a, argv, traccia)
            verifica(n is not None, "the first run under strace showed no call for %s" % trova.__name__)
            strace = strace[:-1] + [strace[-1] + ":when=%d" % n]
        argv = ["strace", "-qq", "-o", traccia] + strace + argv
    if opzioni.pop("spazzata", False):
        caso(cartella)
        return
    s = Sessione(argv, **opzioni)
    s.traccia = traccia
    try:
        caso(s)
    finally:
        s.chiudi()


# The sweep, one case per signal, with SIGTTOU at its default and ignored;
# each runs the pause some 140 times, so they run by name only (CI's pausa
# stage), on a statically linked build.
CASI_SPAZZATA = {}
for _segnale in ("SIGTSTP", "SIGTERM", "SIGPIPE", "SIGCONT"):
    for _suffisso, _ignorati in (("", ()), ("_sigttou_ignorato", (signal.SIGTTOU,))):
        CASI_SPAZZATA["spazzata_%s%s" % (_segnale.lower(), _suffisso)] = (
            caso_spazzata(_segnale, _ignorati), {"serve": ["strace"], "spazzata": True})


if __name__ == "__main__":
    if sys.argv[1:] == ["--spazzate"]:
        print("\n".join(CASI_SPAZZATA))
        sys.exit(0)
    sys.exit(casi.principale(CASI, esegui, dict(CASI_WINDOWS, **CASI_SPAZZATA)))
