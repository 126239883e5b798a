// The pause on a POSIX terminal: one key, unechoed, without Enter.
//
// While the pause holds the terminal in its own mode it owns putting the
// user's settings back on every way out: a key; every signal whose default
// action ends the process (with ISIG off they can only come from outside);
// and every stop, after which CONT takes the pause's mode again. A signal
// that was ignored when the pause began stays ignored, as nohup leaves HUP.
// The handlers are in place only for the length of the pause and make only
// async-signal-safe calls: tcgetattr, tcsetattr, tcgetpgrp, getpgrp,
// sigaction, sigprocmask, sigpending, raise, and errno saved around them.
#include "flussi.hpp"
#include "messaggi.hpp"
#include "pausa.hpp"

#include <termios.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace spesa {
namespace {

// C handlers with internal linkage: nothing outside this file calls them.
extern "C" {
static void alla_fine(int segnale);
static void alla_sospensione(int segnale);
static void alla_ripresa(int segnale);
}

// Every signal whose default action ends the process, by name; the
// real-time ones, which also end it, are added by number.
constexpr std::array segnali_di_fine = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The one table of the pause's signals: what handles each one, by its
// number. A null entry is a signal the pause leaves alone.
using gestore = void (*)(int);
struct tabella_dei_segnali {
    std::array<gestore, NSIG> di{};

    tabella_dei_segnali() noexcept {
        for (const int segnale : segnali_di_fine) {
            di[static_cast<std::size_t>(segnale)] = alla_fine;
        }
#ifdef SIGRTMIN
        for (int segnale = SIGRTMIN; segnale <= SIGRTMAX && segnale < NSIG; ++segnale) {
            di[static_cast<std::size_t>(segnale)] = alla_fine;
        }
#endif
        for (const int segnale : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            di[static_cast<std::size_t>(segnale)] = alla_sospensione;
        }
        di[static_cast<std::size_t>(SIGCONT)] = alla_ripresa;
    }
};

// Shared with the handlers. The settings are written before the handlers
// are installed, and by a handler on a resume while the pause wants its
// mode. voluto says that the pause wants its mode on; applicato that the
// terminal may be in it, so that the user's settings must go back; ripreso
// that a CONT came.
termios impostazioni_utente{};
termios modo_pausa{};
volatile std::sig_atomic_t voluto = 0;
volatile std::sig_atomic_t applicato = 0;
volatile std::sig_atomic_t ripreso = 0;

// tcgetattr, made again when a signal interrupts it.
bool leggi_impostazioni(termios& dove) noexcept {
    while (::tcgetattr(STDIN_FILENO, &dove) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// One key, unechoed, without Enter, from the user's settings. Signal keys
// count as a key too, so that Ctrl+C cannot leave the terminal in this
// state, and so do Ctrl+S and Ctrl+Q: with flow control on, Ctrl+S would
// not end the pause and would hold the program's next write.
void componi_modo() noexcept {
    modo_pausa = impostazioni_utente;
    modo_pausa.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    modo_pausa.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modo_pausa.c_cc[VMIN] = 1;
    modo_pausa.c_cc[VTIME] = 0;
}

// tcsetattr, made again when a signal interrupts it.
bool imposta(int quando, const termios& modo) noexcept {
    while (::tcsetattr(STDIN_FILENO, quando, &modo) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A job in the background must not touch the terminal: it is the shell's,
// or another job's, and there a handler's tcsetattr would not even stop it.
// A terminal that is not the controlling one has no foreground to ask about.
bool in_primo_piano() noexcept {
    const pid_t gruppo = ::tcgetpgrp(STDIN_FILENO);
    return gruppo == -1 || gruppo == ::getpgrp();
}

void rendi_terminale() noexcept {
    if (applicato != 0 && in_primo_piano()) {
        static_cast<void>(imposta(TCSANOW, impostazioni_utente));
        applicato = 0;
    }
}

// On a resume: the user's settings went back at the stop, and the user may
// have changed them at the shell since (stty), so they are taken afresh
// before the pause takes its mode again. After a stop that no handler saw
// (SIGSTOP), the terminal may still be in the pause's mode: the settings
// read before stand. applicato is set before the mode, so that a stop
// right after it puts the user's settings back.
void riprendi_modo() noexcept {
    if (voluto == 0 || !in_primo_piano()) {
        return;
    }
    termios attuali{};
    if (applicato == 0 && leggi_impostazioni(attuali)) {
        impostazioni_utente = attuali;
        componi_modo();
    }
    applicato = 1;
    static_cast<void>(imposta(TCSANOW, modo_pausa));
}

// Takes the default action of the signal now: the handler's own signal is
// blocked while it runs, so it is unblocked before it is raised again, and
// blocked again once the action is over (a stop, then CONT), so that the
// rest of the handler runs whole.
void azione_predefinita(int segnale) noexcept {
    struct sigaction predefinita {};
    predefinita.sa_handler = SIG_DFL;
    sigemptyset(&predefinita.sa_mask);
    static_cast<void>(::sigaction(segnale, &predefinita, nullptr));
    sigset_t solo{};
    sigemptyset(&solo);
    sigaddset(&solo, segnale);
    static_cast<void>(::sigprocmask(SIG_UNBLOCK, &solo, nullptr));
    static_cast<void>(::raise(segnale));
    static_cast<void>(::sigprocmask(SIG_BLOCK, &solo, nullptr));
}

// True when a CONT is waiting for the running handler to end: the stop it
// handles has already been undone by the user. Raising the stop now would
// make the system drop that CONT, and the program would stay stopped.
bool ripresa_in_attesa() noexcept {
    sigset_t in_attesa{};
    return ::sigpending(&in_attesa) == 0 && sigismember(&in_attesa, SIGCONT) == 1;
}

void installa(int segnale, gestore g) noexcept {
    struct sigaction azione {};
    azione.sa_handler = g;
    // Every other signal waits while a handler runs, so that two handlers
    // never interleave their terminal settings.
    sigfillset(&azione.sa_mask);
    static_cast<void>(::sigaction(segnale, &azione, nullptr));
}

extern "C" {

static void alla_fine(int segnale) {
    rendi_terminale();
    azione_predefinita(segnale);  // the process ends here, by that signal
}

static void alla_sospensione(int segnale) {
    const int errno_salvato = errno;
    rendi_terminale();
    if (!ripresa_in_attesa()) {
        azione_predefinita(segnale);  // the process stops here until CONT
        installa(segnale, alla_sospensione);
    }
    // In an orphaned process group the system drops the stop, and no CONT
    // follows: the pause goes on in its own mode all the same.
    riprendi_modo();
    errno = errno_salvato;
}

static void alla_ripresa(int /*segnale*/) {
    const int errno_salvato = errno;
    ripreso = 1;
    riprendi_modo();
    errno = errno_salvato;
}

}  // extern "C"

// The handlers of the pause, and the dispositions they replace.
class gestori_della_pausa {
public:
    gestori_della_pausa() noexcept {
        for (std::size_t segnale = 1; segnale < tabella_.di.size(); ++segnale) {
            if (tabella_.di[segnale] != nullptr) {
                const int numero = static_cast<int>(segnale);
                static_cast<void>(::sigaction(numero, nullptr, &prima_[segnale]));
                if (prima_[segnale].sa_handler != SIG_IGN) {
                    installa(numero, tabella_.di[segnale]);
                }
            }
        }
    }
    ~gestori_della_pausa() {
        for (std::size_t segnale = 1; segnale < tabella_.di.size(); ++segnale) {
            if (tabella_.di[segnale] != nullptr) {
                static_cast<void>(::sigaction(static_cast<int>(segnale), &prima_[segnale], nullptr));
            }
        }
    }
    gestori_della_pausa(const gestori_della_pausa&) = delete;
    gestori_della_pausa& operator=(const gestori_della_pausa&) = delete;
    gestori_della_pausa(gestori_della_pausa&&) = delete;
    gestori_della_pausa& operator=(gestori_della_pausa&&) = delete;

private:
    tabella_dei_segnali tabella_;
    std::array<struct sigaction, NSIG> prima_{};
};

// Puts the user's settings back on every return from the pause where the
// terminal may be in its mode, unless the job is in the background.
class ripristino {
public:
    ripristino() noexcept = default;
    ~ripristino() {
        voluto = 0;
        rendi_terminale();
    }
    ripristino(const ripristino&) = delete;
    ripristino& operator=(const ripristino&) = delete;
    ripristino(ripristino&&) = delete;
    ripristino& operator=(ripristino&&) = delete;
};

// Writes a text of the pause on standard error. The pause's own text is a
// courtesy: when standard error is a pipe that nobody reads, the write
// fails and the pause goes on waiting for its key, as after any other
// failed write, rather than ending the run by SIGPIPE, which would turn a
// dialogue that went well into a failure over a line nobody could see.
void mostra(std::string_view testo) noexcept {
    struct sigaction ignora {};
    ignora.sa_handler = SIG_IGN;
    sigemptyset(&ignora.sa_mask);
    struct sigaction prima {};
    static_cast<void>(::sigaction(SIGPIPE, &ignora, &prima));
    static_cast<void>(scrivi_tutto(canale::errori, testo));
    static_cast<void>(::sigaction(SIGPIPE, &prima, nullptr));
}

// A key can send more than one byte: an escape sequence (an arrow key) or
// a letter of several bytes in UTF-8. The first read takes what has
// arrived; what comes right after it, within a moment, is the same key,
// and is read here so that it does not reach the next program.
void prendi_il_resto_del_tasto(char primo) noexcept {
    const auto byte = static_cast<unsigned char>(primo);
    if (byte != 0x1b && byte < 0xc0) {
        return;  // a key of one byte
    }
    constexpr int attesa_ms = 50;  // keys of one press arrive together
    std::array<char, 64> resto{};
    for (int volte = 0; volte < 64 && leggi_entro(canale::ingresso, resto.data(), resto.size(), attesa_ms) != 0;
         ++volte) {
    }
}

// A job in the background must not change the terminal, even where the
// system would let it (SIGTTOU ignored): it stops itself by SIGTTIN, as a
// read of the terminal would stop it, until the shell brings it to the
// foreground (fg). False when it stays in the background without having
// stopped (SIGTTIN ignored or blocked, or an orphaned process group, where
// the system drops a stop): then it cannot read the terminal at all.
bool in_primo_piano_o_fermo() noexcept {
    while (!in_primo_piano()) {
        ripreso = 0;
        static_cast<void>(::raise(SIGTTIN));
        if (ripreso == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void pausa() noexcept {
    if (!terminale(canale::ingresso) || !leggi_impostazioni(impostazioni_utente)) {
        return;  // no terminal to wait on
    }
    componi_modo();

    const gestori_della_pausa gestori;
    const ripristino alla_fine_della_pausa;
    voluto = 1;
    if (!in_primo_piano_o_fermo()) {
        return;
    }
    // From here the terminal may be in the pause's mode. TCSAFLUSH drops
    // what was typed ahead, so that only a key pressed now ends the pause.
    // A job sent to the background from here is stopped by SIGTTOU; once
    // the shell brings it back (fg), the call is made again.
    applicato = 1;
    if (!imposta(TCSAFLUSH, modo_pausa)) {
        return;
    }
    // The line shows only once the mode is set, so a key pressed as soon as
    // it appears counts. A pause that cannot show its line still waits.
    mostra(messaggi::pausa);
    std::array<char, 64> tasto{};
    if (leggi_da(canale::ingresso, tasto.data(), tasto.size()).quanti != 0) {
        prendi_il_resto_del_tasto(tasto[0]);
    }
    voluto = 0;
    rendi_terminale();
    mostra("\n");
}

}  // namespace spesa
