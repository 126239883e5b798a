#!/usr/bin/env python3
"""Runs spesa under real shells in a real terminal: bash, zsh, fish and dash,
each started without its user's files, in tmux.

    shell_vere.py --elenco          prints the name of every case
    shell_vere.py PROGRAM CASE      runs one case; exit 0 passed, 77 skipped

The cases of terminale.py play the shell with a session leader of their
own; these let the shells do it, each its own way (fish redraws its prompt,
zsh and bash put their settings back after a stop, dash sets nothing).
Each case has a tmux server of its own, in the case's folder, and reads the
screen as tmux renders it (capture-pane, wrapped rows joined). In every
case the pause's line shows, the run ends with status 0 as the shell reads
it, the shell's next command is read and echoed with the terminal as it
was (stty shows echo and canonical mode back), and nothing typed at the
pause reaches the shell.
"""
import dataclasses
import os
import re
import shlex
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402
from casi import ESEMPIO, PAUSA, verifica  # noqa: E402

ATTESA = 10.0  # seconds for anything the shell or the program should show
PASSO = 0.05
PROMPT = "pronto> "
# A server of its own, as the case's folder (TMUX_TMPDIR) holds its socket,
# without the user's settings.
TMUX = ["tmux", "-L", "spesa", "-f", "/dev/null"]
RIGA = PAUSA.decode().rstrip()  # tmux drops the blanks at a row's end

# Each shell as it starts without its user's files, with the prompt above,
# and how it gives the last command's status.
SHELL = {
    "bash": (["bash", "--norc", "--noprofile", "-i"], "$?"),
    "zsh": (["zsh", "-f", "-i"], "$?"),
    "fish": (["fish", "--no-config", "-C", "function fish_prompt; echo -n '%s'; end" % PROMPT, "-i"], "$status"),
    "dash": (["dash", "-i"], "$?"),
}


@dataclasses.dataclass(frozen=True)
class Caso(casi.Opzioni):
    shell: str = "bash"
    colonne: int = 80


class Schermo:
    """One tmux server with one pane, whose command is the shell."""

    def __init__(self, cartella, caso):
        self.cartella = cartella
        self.ambiente = {"TMUX_TMPDIR": cartella, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                         "HOME": cartella, "TERM": "screen"}
        argv, self.stato = SHELL[caso.shell]
        comando = ["env", "-i", "TERM=screen", "HOME=" + cartella, "PATH=" + self.ambiente["PATH"],
                   "LANG=C.UTF-8", "PS1=" + PROMPT] + argv
        self._tmux("new-session", "-d", "-x", str(caso.colonne), "-y", "50", "-s", "caso", shlex.join(comando))
        self.pane_pid = int(self._tmux("display-message", "-p", "-t", "caso", "#{pane_pid}").strip())

    def _tmux(self, *argomenti):
        fatto = subprocess.run(TMUX + list(argomenti), env=self.ambiente,
                               capture_output=True, text=True)
        verifica(fatto.returncode == 0, "tmux %s: %s" % (argomenti[0], fatto.stderr.strip()))
        return fatto.stdout

    def righe(self):
        """The screen's rows, and the history's above them, wrapped rows
        joined, without the blanks at their ends and the empty rows below."""
        righe = [r.rstrip() for r in self._tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "caso").split("\n")]
        while righe and not righe[-1]:
            righe.pop()
        return righe

    def aspetta(self, condizione, perche):
        limite = time.monotonic() + ATTESA
        while not condizione(self.righe()):
            verifica(time.monotonic() < limite, "%s; the screen:\n%s" % (perche, "\n".join(self.righe()[-15:])))
            time.sleep(PASSO)

    def aspetta_il_prompt(self, dopo, perche):
        """The shell's prompt, alone at the end of the rows, after the first dopo rows."""
        self.aspetta(lambda r: len(r) > dopo and r[-1] == PROMPT.rstrip(), perche)

    def scrivi(self, testo):
        self._tmux("send-keys", "-t", "caso", "-l", testo)

    def tasti(self, *nomi):
        self._tmux("send-keys", "-t", "caso", *nomi)

    def incolla(self, testo):
        """A paste, as a terminal hands it over: at once, each line end a CR."""
        self._tmux("set-buffer", "-b", "incolla", testo)
        self._tmux("paste-buffer", "-d", "-b", "incolla", "-t", "caso")

    def comando(self, testo):
        """A command typed at the shell's prompt, and its output, once the
        prompt comes back: the rows from the one it was typed on."""
        prima = len(self.righe())
        self.scrivi(testo)
        self.tasti("Enter")
        self.aspetta(lambda r: len(r) > prima and r[-1] == PROMPT.rstrip() and
                     any(testo in x for x in r[prima - 1:]), "the shell did not run %r" % testo)
        righe = self.righe()
        return righe[prima - 1:]

    def programma(self, percorso):
        """The program's process: the one below the pane's (the shell, or
        the sh -c that tmux may put before it) that runs percorso."""
        limite = time.monotonic() + ATTESA
        while True:
            figli = {}
            for voce in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/stat" % voce) as f:
                        figli.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(voce))
                except OSError:
                    continue
            sotto = list(figli.get(self.pane_pid, []))
            while sotto:
                pid = sotto.pop()
                try:
                    if os.readlink("/proc/%d/exe" % pid) == os.path.realpath(percorso):
                        return pid
                except OSError:
                    pass
                sotto += figli.get(pid, [])
            verifica(time.monotonic() < limite, "the shell started no program")
            time.sleep(PASSO)

    def chiudi(self):
        subprocess.run(TMUX + ["kill-server"], env=self.ambiente,
                       capture_output=True)


def fino_al(schermo, percorso, fino_a):
    """The program started at the prompt, then the example session typed
    prompt by prompt, its first fino_a answers."""
    schermo.aspetta_il_prompt(0, "the shell showed no prompt")
    schermo.scrivi(shlex.quote(percorso))
    schermo.tasti("Enter")
    chiesti = {}
    for prompt, risposta in ESEMPIO[:fino_a]:
        testo = prompt.decode().rstrip()
        chiesti[testo] = chiesti.get(testo, 0) + 1
        schermo.aspetta(lambda r, t=testo, n=chiesti[testo]: "\n".join(r).count(t) >= n,
                        "the program did not ask %r" % testo)
        schermo.scrivi(risposta.decode())
        schermo.tasti("Enter")


def alla_pausa(schermo, percorso):
    fino_al(schermo, percorso, len(ESEMPIO))
    schermo.aspetta(lambda r: any(RIGA in x for x in r), "the pause's line did not show")
    time.sleep(0.2)  # a person reads the line


def riga_di_nuovo(schermo, dopo):
    """After fg, the pause's line again on a row of its own, whole."""
    schermo.aspetta(lambda r: any(RIGA in x for x in r[dopo:]), "the pause's line did not show again after fg")
    righe = [x for x in schermo.righe()[dopo:] if RIGA in x]
    verifica(righe[-1].startswith(RIGA), "the pause's line shows again within a row: %r" % righe[-1])
    time.sleep(0.2)


def finisce_bene(schermo, caso, dopo):
    """The key ended the pause: the prompt after the line, status 0 as the
    shell gives it, and the terminal as the shell had it, echo included."""
    schermo.aspetta_il_prompt(dopo, "the shell's prompt did not come back after the pause")
    stato = "echo stato=" + SHELL[caso.shell][1]
    uscita = schermo.comando(stato)
    verifica(uscita[0].endswith(stato), "the shell did not echo what was typed: %r" % uscita[0])
    verifica("stato=0" in uscita[1:], "the run did not end with status 0: %r" % uscita)
    impostazioni = " ".join(schermo.comando("stty -a")[1:])
    for voce in ("echo", "icanon", "isig"):
        verifica(re.search(r"(?<![\w-])%s(?!\w)" % voce, impostazioni), "after the run stty shows -%s" % voce)


def un_tasto(schermo, caso):
    dopo = len(schermo.righe())
    schermo.scrivi("q")
    finisce_bene(schermo, caso, dopo - 1)


def caso_dialogo(schermo, caso, percorso):
    alla_pausa(schermo, percorso)
    un_tasto(schermo, caso)


def caso_ctrl_z_nel_dialogo(schermo, caso, percorso):
    # Ctrl+Z at the second product, fg, and the rest of the dialogue.
    fino_al(schermo, percorso, 2)
    time.sleep(0.2)
    schermo.tasti("C-z")
    schermo.aspetta_il_prompt(0, "Ctrl+Z did not give the prompt back")
    dopo = len(schermo.righe())
    schermo.scrivi("fg")
    schermo.tasti("Enter")
    schermo.aspetta(lambda r: len(r) > dopo, "the shell said nothing of fg")
    for _, risposta in ESEMPIO[2:]:
        time.sleep(0.2)
        schermo.scrivi(risposta.decode())
        schermo.tasti("Enter")
    schermo.aspetta(lambda r: any(RIGA in x for x in r), "the pause's line did not show")
    time.sleep(0.2)
    un_tasto(schermo, caso)


def fermato_da_fuori(segnale):
    def caso(schermo, caso, percorso):
        # A stop from outside at the pause (another window's kill), fg,
        # then a key. dash sets nothing: after SIGSTOP the terminal keeps
        # the pause's mode and fg is typed unechoed.
        alla_pausa(schermo, percorso)
        pid = schermo.programma(percorso)
        os.kill(pid, segnale)
        schermo.aspetta_il_prompt(0, "the stop did not give the prompt back")
        dopo = len(schermo.righe())
        schermo.scrivi("fg")
        schermo.tasti("Enter")
        riga_di_nuovo(schermo, dopo - 1)
        un_tasto(schermo, caso)
    return caso


def caso_incolla(schermo, caso, percorso):
    # 500 bytes pasted at the pause, ending in Enter: the key, and none of
    # it, the command that would make a file among it, reaches the shell.
    alla_pausa(schermo, percorso)
    segno = os.path.join(schermo.cartella, "incollato")
    testo = "echo hi; " * 52 + "touch " + segno + "\n"
    dopo = len(schermo.righe())
    schermo.incolla(testo)
    finisce_bene(schermo, caso, dopo - 1)
    verifica(not os.path.exists(segno), "the shell ran the paste")


def caso_freccia(schermo, caso, percorso):
    # An arrow key: its escape sequence is one key, none of it the shell's.
    alla_pausa(schermo, percorso)
    dopo = len(schermo.righe())
    schermo.tasti("Up")
    finisce_bene(schermo, caso, dopo - 1)


SCENARI = {
    "dialogo": caso_dialogo,
    "ctrl_z_nel_dialogo": caso_ctrl_z_nel_dialogo,
    "sigtstp_alla_pausa": fermato_da_fuori(signal.SIGTSTP),
    "sigstop_alla_pausa": fermato_da_fuori(signal.SIGSTOP),
    "incolla_alla_pausa": caso_incolla,
    "freccia_alla_pausa": caso_freccia,
}
# The stops, where the line shows again, on a terminal narrower than the line too.
STRETTI = ("sigtstp_alla_pausa", "sigstop_alla_pausa")

CASI = {}
for _shell in SHELL:
    for _nome, _funzione in SCENARI.items():
        _serve = ("comando:tmux", "comando:" + _shell)
        CASI["%s_%s" % (_shell, _nome)] = (_funzione, Caso(serve=_serve, shell=_shell))
        if _nome in STRETTI:
            CASI["%s_%s_a_30_colonne" % (_shell, _nome)] = (_funzione, Caso(serve=_serve, shell=_shell, colonne=30))


def esegui(funzione, caso, percorso, cartella):
    schermo = Schermo(cartella, caso)
    try:
        funzione(schermo, caso, os.path.abspath(percorso))
    finally:
        schermo.chiudi()


if __name__ == "__main__":
    sys.exit(casi.principale(CASI, esegui))
