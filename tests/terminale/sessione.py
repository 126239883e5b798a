"""The part of the terminal driver that plays the shell.

A Sessione runs the program on a new pseudo-terminal as a job of its own in
the foreground, under a small session leader that waits for the job,
stopped or ended, and tells the driver; or, for the orphaned cases, as the
leader itself. Avvio says how the program is started (its streams, limits,
signals and environment), as a shell would start it. The helpers below read
what the system says of the program: stopped, waiting in a read, what is
left in the terminal's queue.
"""
import dataclasses
import fcntl
import os
import re
import resource
import select
import signal
import socket
import struct
import sys
import termios
import time
import tty
from typing import Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
from casi import verifica  # noqa: E402

# How long to wait for anything the program should do; a program that
# waits for input, with nothing new shown for QUIETE, will not show more.
ATTESA = 10.0
QUIETE = 0.5
PASSO = 0.05  # how often a wait looks again
# For a run under strace: LeakSanitizer cannot run under a tracer, and says
# so by failing; a build without the sanitizers does not read the variable.
SENZA_LSAN = ("ASAN_OPTIONS", os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


@dataclasses.dataclass(frozen=True)
class Avvio:
    """How the program is started."""
    uscita: Optional[str] = None  # standard output to this file, else the terminal
    # Standard error: "terminale"; "tubo_chiuso", a pipe whose reader has
    # gone; "tubo_pieno", a full pipe whose reader is still there;
    # "tubo_quasi_pieno", the same pipe with room for one write, which the
    # pause's line takes, so that its end finds the pipe full; "assente";
    # "file_al_limite", the file file_errori with the size limit at 0, as
    # after ulimit -f 0; "file", that file with no limit, or with
    # limite_file; "altro_terminale", a second terminal, whose side
    # that the user types on is Sessione.errori; "altro_master", the
    # master side of a second terminal, whose other side is
    # Sessione.errori_slave; "tty_di_un_altra_sessione", /dev/tty as a
    # process of another session opens it, whose controlling terminal is
    # the second one (a shell's 2>/dev/tty, the command then given another
    # terminal, as setsid -c does).
    errori: str = "terminale"
    file_errori: Optional[str] = None
    limite_file: Optional[int] = None  # RLIMIT_FSIZE, in bytes, for errori="file"
    limite_memoria: Optional[int] = None  # RLIMIT_AS, in bytes
    ignorati: tuple = ()  # signals ignored, as nohup leaves SIGHUP
    bloccati: tuple = ()  # signals blocked, as a parent's mask can leave them
    non_bloccante: bool = False  # O_NONBLOCK on the terminal's open file
    non_canonico: bool = False  # the terminal raw before the program starts
    senza_ixon: bool = False  # flow control off, as stty -ixon leaves it
    colonne: int = 80  # the terminal's width, as the program reads it (TIOCGWINSZ)
    # None: a job under a leader that plays the shell; "orfano": the
    # program leads its own session, whose process group is orphaned;
    # "senza_controllo": as "orfano", and the terminal is not its controlling one.
    capo: Optional[str] = None
    console_wine: bool = False  # the screen is drawn by Wine's console
    ambiente: tuple = ()  # (NAME, VALUE) added to the program's environment


def testo_della_console(schermo):
    """The text that Wine's console draws, without its escape sequences: it
    writes blanks at the end of a line as a cursor move (ESC [ n C)."""
    schermo = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), schermo)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", schermo)


# The system calls in which a program waits for input, by number for each
# processor: /proc/PID/syscall gives the number first while it waits.
CHIAMATE = {
    "x86_64": {"read": 0, "write": 1, "pselect6": 270},
    "aarch64": {"read": 63, "write": 64, "pselect6": 72},
    "armv7l": {"read": 3, "write": 4, "pselect6": 335},
    "s390x": {"read": 3, "write": 4, "pselect6": 301},
}


def campi_della_chiamata(pid):
    """What /proc/PID/syscall says of the call that pid is in: its number,
    then its arguments in hexadecimal; [] when it cannot be read."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()
    except (FileNotFoundError, PermissionError, ProcessLookupError):
        return []


def chiamata_in_corso(pid):
    """The name of the call that pid waits in, among those above; None when
    it waits in none of them, or it is not known here."""
    numeri = {str(n): nome for nome, n in CHIAMATE.get(os.uname().machine, {}).items()}
    campi = campi_della_chiamata(pid)
    return numeri.get(campi[0]) if campi else None


def argomenti_della_chiamata(pid):
    """The arguments of the call that pid is in, as numbers; () when it is
    in none, or has ended."""
    campi = campi_della_chiamata(pid)
    return tuple(int(c, 16) for c in campi[1:7]) if len(campi) >= 7 else ()


def in_lettura(pid):
    """Waiting in read(2); true where the number is not known here."""
    if os.uname().machine not in CHIAMATE:
        return True
    return chiamata_in_corso(pid) == "read"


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


class Sessione:
    """One run of the program on a new pseudo-terminal. traccia is the file
    of strace's lines when argv runs the program under strace."""

    def __init__(self, argv, avvio=Avvio(), traccia=None, lanciato=False):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, avvio.colonne, 0, 0))
        if avvio.non_canonico:
            # Raw, as a program that reads keys sets it: no line editing,
            # echo or signal keys, and bytes pass as they are, fast.
            tty.setraw(self.slave)
        if avvio.senza_ixon:
            impostazioni = termios.tcgetattr(self.slave)
            impostazioni[0] &= ~termios.IXON
            termios.tcsetattr(self.slave, termios.TCSANOW, impostazioni)
        self.prima = termios.tcgetattr(self.slave)
        self.errori = self.errori_slave = None
        if avvio.errori in ("altro_terminale", "altro_master", "tty_di_un_altra_sessione"):
            self.errori, self.errori_slave = os.openpty()
        if avvio.errori == "altro_master":
            tty.setraw(self.errori_slave)  # what the master is written, read as it comes
            os.set_blocking(self.errori_slave, False)
        self.schermo = b""  # everything the terminal showed
        self.segni = {False: 0, True: 0}  # where the next wait starts looking, in the file and on the terminal
        self.avvio = avvio
        self.traccia = traccia
        self.lanciato = lanciato  # argv is a launcher (strace, unshare) whose one child is the program
        # Whether the program's own pid can be watched in /proc: not under
        # a launcher (Wine, an emulator), whose process is not the program.
        self.osservabile = not os.environ.get("SPESA_ESEGUI")
        self.pid = None
        self.stato = None  # the wait status once the program has ended
        self.processore = None  # and the processor time it took, in seconds
        self.fermato = False
        self.ripreso = False
        self.fatti = 0
        notizie_r, notizie_w = os.pipe()
        via_r, via_w = os.pipe()
        comandi_r, comandi_w = os.pipe()
        leader = os.fork()
        if leader == 0:
            if avvio.capo:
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
        avvio = self.avvio
        # Python ignores SIGPIPE and SIGXFSZ, and a child inherits that: a
        # shell starts a program with both at their default.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        signal.signal(signal.SIGHUP, signal.SIG_DFL)  # which the leader ignores
        for numero in avvio.ignorati:
            signal.signal(numero, signal.SIG_IGN)
        signal.pthread_sigmask(signal.SIG_BLOCK, avvio.bloccati)
        os.dup2(self.slave, 0)
        if avvio.uscita:
            os.dup2(os.open(avvio.uscita, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 1)
        else:
            os.dup2(self.slave, 1)
        if avvio.errori == "tubo_chiuso":
            lettore, scrittore = os.pipe()
            os.close(lettore)
            os.dup2(scrittore, 2)
        elif avvio.errori in ("tubo_pieno", "tubo_quasi_pieno"):
            # Its reader is the program itself, which never reads it. Each
            # write of a page takes one of the pipe's slots, and the wait
            # says the pipe takes a write while a slot is free.
            lettore, scrittore = os.pipe()
            os.set_blocking(scrittore, False)
            pagina = os.sysconf("SC_PAGE_SIZE")
            pagine = fcntl.fcntl(scrittore, fcntl.F_GETPIPE_SZ) // pagina
            try:
                for _ in range(pagine - 1 if avvio.errori == "tubo_quasi_pieno" else pagine):
                    os.write(scrittore, b"x" * pagina)
            except BlockingIOError:
                pass
            os.set_blocking(scrittore, True)
            os.set_inheritable(lettore, True)
            os.dup2(scrittore, 2)
        elif avvio.errori == "assente":
            os.close(2)
        elif avvio.errori == "altro_terminale":
            os.dup2(self.errori_slave, 2)
        elif avvio.errori == "altro_master":
            os.dup2(self.errori, 2)
        elif avvio.errori == "tty_di_un_altra_sessione":
            os.dup2(self._tty_di_un_altra_sessione(), 2)
        elif avvio.errori == "file":
            os.dup2(os.open(avvio.file_errori, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 2)
            if avvio.limite_file is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (avvio.limite_file, avvio.limite_file))
        elif avvio.errori == "file_al_limite":
            os.dup2(os.open(avvio.file_errori, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600), 2)
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
        else:
            os.dup2(self.slave, 2)
        if avvio.non_bloccante:
            os.set_blocking(0, False)  # the terminal's open file, shared by 0, 1 and 2
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if avvio.limite_memoria:
            resource.setrlimit(resource.RLIMIT_AS, (avvio.limite_memoria, avvio.limite_memoria))
        os.execvpe(argv[0], argv, dict(os.environ, **dict(avvio.ambiente)))

    def _tty_di_un_altra_sessione(self):
        """A descriptor named /dev/tty that leads to the second terminal: a
        process leads a session of its own with that terminal, opens
        /dev/tty there and hands the descriptor over."""
        qui, li = socket.socketpair()
        aiutante = os.fork()
        if aiutante == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.errori_slave, termios.TIOCSCTTY, 0)
                socket.send_fds(li, [b"!"], [os.open("/dev/tty", os.O_WRONLY)])
            finally:
                os._exit(0)
        _, descrittori, _, _ = socket.recv_fds(qui, 1, 1)
        os.waitpid(aiutante, 0)
        return descrittori[0]

    def _da_capo(self, argv, notizie_w):
        """The program leads a session of its own, with no shell: its
        process group is orphaned, so the system drops a stop."""
        try:
            os.close(self.master)
            os.setsid()
            if self.avvio.capo != "senza_controllo":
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
            # The terminal's hang-up signals its session's leader: this one
            # lives on, to report what becomes of the program.
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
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
        if self.avvio.capo and self.stato is None and self.pid:
            pid, stato, uso = os.wait4(self.pid, os.WNOHANG | os.WUNTRACED | os.WCONTINUED)
            if pid and os.WIFSTOPPED(stato):
                self.fermato, self.ripreso = True, False
            elif pid and os.WIFCONTINUED(stato):
                self.fermato, self.ripreso = False, True
            elif pid:
                self.stato, self.processore = stato, uso.ru_utime + uso.ru_stime
        pronti, _, _ = select.select([f for f in (self.master, self.notizie) if f is not None], [], [], secondi)
        if self.master is not None and self.master in pronti:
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

    def programma(self):
        """The program's pid: under strace or another launcher, its only child."""
        if not self.traccia and not self.lanciato:
            return self.pid
        with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as f:
            return int(f.read().split()[0])

    def attende_ingresso(self):
        """The program waits for input (a read, or the pause's wait), as
        /proc says; false when that cannot be seen here."""
        if not self.osservabile or self.stato is not None:
            return False
        try:
            return chiamata_in_corso(self.programma()) in ("read", "pselect6")
        except (FileNotFoundError, IndexError, ValueError):
            return False

    def visto(self, terminale=False):
        """What the program has shown so far: the terminal, or its output file."""
        if self.avvio.uscita and not terminale:
            try:
                with open(self.avvio.uscita, "rb") as f:
                    return f.read()
            except FileNotFoundError:
                return b""
        if self.avvio.console_wine:
            # Without the lines of Wine's own trace, when there is one.
            return testo_della_console(re.sub(rb"[0-9a-f]{4}:(?:trace|fixme|warn|err):[^\n]*\n", b"", self.schermo))
        return self.schermo

    def aspetta(self, testo, perche=None, terminale=False):
        """Waits until testo shows after the last thing waited for: on the
        terminal, or in the output file when there is one. A program that
        has ended, or waits for input with nothing new for QUIETE, will not
        show it: the wait fails then, not at its limit."""
        limite = time.monotonic() + ATTESA
        mostrato, quieto_da = None, None
        while True:
            visto = self.visto(terminale)
            dove = visto.find(testo, self.segni[terminale])
            if dove >= 0:
                self.segni[terminale] = dove + len(testo)
                return
            ora = time.monotonic()
            if len(visto) != mostrato or not self.attende_ingresso():
                mostrato, quieto_da = len(visto), ora
            fallito = "%s did not show; it showed %r" % (perche or testo, visto[-300:])
            verifica(ora - quieto_da < QUIETE, fallito + " and waits for input")
            verifica(ora < limite and self.stato is None, fallito)
            self._pompa(PASSO)

    def aspetta_che(self, condizione, perche):
        limite = time.monotonic() + ATTESA
        while not condizione():
            verifica(time.monotonic() < limite, perche)
            self._pompa(PASSO)

    def resta_in_attesa(self, secondi=QUIETE):
        """The program is still running, and shows nothing new, after secondi."""
        mostrato = len(self.schermo)
        limite = time.monotonic() + secondi
        while time.monotonic() < limite:
            self._pompa(PASSO)
        verifica(self.stato is None, "the program ended instead of waiting")
        return self.schermo[mostrato:]

    def da_qui(self):
        """The next wait looks only at what shows from now on."""
        self.segni = {False: len(self.visto()), True: len(self.visto(True))}

    def scrivi(self, testo):
        os.write(self.master, testo)

    def riaggancia(self):
        """The terminal hangs up, as when its window is closed: its master
        side is closed, and the program's reads of it end."""
        os.close(self.master)
        self.master = None

    def fine(self):
        """Waits for the end; the wait status."""
        self.aspetta_che(lambda: self.stato is not None, "the program did not end")
        return self.stato

    def impostazioni(self):
        return termios.tcgetattr(self.slave)

    def in_modo_pausa(self):
        return not self.impostazioni()[3] & termios.ICANON

    def terminale_come_prima(self):
        dopo = self.impostazioni()
        nomi = ["iflag", "oflag", "cflag", "lflag", "ispeed", "ospeed", "cc"]
        diversi = [n for n, a, b in zip(nomi, self.prima, dopo) if a != b]
        verifica(not diversi, "terminal settings changed: %s" % ", ".join(diversi))

    def in_coda(self):
        """Bytes typed that the program has not read yet."""
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.TIOCINQ, b"\0" * 4))[0]

    def per_la_shell(self):
        """What the next program to read the terminal would get at once: the
        terminal is read as a raw one for a moment, so that a line not ended
        counts too, then put back."""
        prima = termios.tcgetattr(self.slave)
        grezzo = termios.tcgetattr(self.slave)
        grezzo[3] &= ~termios.ICANON
        grezzo[6][termios.VMIN] = 0
        grezzo[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, grezzo)
        try:
            return os.read(self.slave, 1024)
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, prima)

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
        for fd in (self.master, self.slave, self.notizie, self.comandi, self.errori, self.errori_slave):
            if fd is not None:
                os.close(fd)
