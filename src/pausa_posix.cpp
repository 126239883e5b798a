// The pause on a POSIX terminal: one key, unechoed, without Enter.
//
// While the pause holds the terminal in its own mode it owns putting the
// user's settings back on every way out: a key, a signal that ends the
// process (TERM, HUP, INT, QUIT: with ISIG off they can only come from
// outside), and a stop (TSTP), after which CONT takes the pause's mode again.
// The handlers are in place only for the length of the pause and make only
// async-signal-safe calls: tcsetattr, sigaction, sigprocmask, raise, and
// errno saved around them.
#include "pausa.hpp"

#include "descrittore.hpp"
#include "messaggi.hpp"

#include <termios.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>

namespace spesa {
namespace {

extern "C" void alla_fine(int segnale);
extern "C" void alla_sospensione(int segnale);
extern "C" void alla_ripresa(int segnale);

// The signals of the pause, each with its handler.
struct gestito {
    int segnale;
    void (*gestore)(int);
};
constexpr std::array<gestito, 6> gestiti = {{
    {SIGTERM, alla_fine},
    {SIGHUP, alla_fine},
    {SIGINT, alla_fine},
    {SIGQUIT, alla_fine},
    {SIGTSTP, alla_sospensione},
    {SIGCONT, alla_ripresa},
}};

// Shared with the handlers: written only before they are installed, apart
// from in_pausa, which says whether the pause's mode should be on.
termios impostazioni_utente{};
termios modo_pausa{};
volatile std::sig_atomic_t in_pausa = 0;

void rendi_terminale() noexcept { static_cast<void>(::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioni_utente)); }

// Takes the default action of the signal now: the handler's own signal is
// blocked while it runs, so it is unblocked before it is raised again.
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
}

void installa(int segnale, void (*gestore)(int)) noexcept {
    struct sigaction azione {};
    azione.sa_handler = gestore;
    sigemptyset(&azione.sa_mask);
    // The other signals of the pause wait while a handler runs, so that
    // two handlers never interleave their terminal settings.
    for (const gestito& altro : gestiti) {
        sigaddset(&azione.sa_mask, altro.segnale);
    }
    static_cast<void>(::sigaction(segnale, &azione, nullptr));
}

extern "C" void alla_fine(int segnale) {
    rendi_terminale();
    azione_predefinita(segnale);  // the process ends here, by that signal
}

void riprendi_modo() noexcept {
    if (in_pausa != 0) {
        static_cast<void>(::tcsetattr(STDIN_FILENO, TCSANOW, &modo_pausa));
    }
}

extern "C" void alla_sospensione(int segnale) {
    const int errno_salvato = errno;
    rendi_terminale();
    azione_predefinita(segnale);  // the process stops here until CONT
    installa(segnale, alla_sospensione);
    // In an orphaned process group the system ignores the stop, and no CONT
    // follows: the pause goes on in its own mode all the same.
    riprendi_modo();
    errno = errno_salvato;
}

extern "C" void alla_ripresa(int /*segnale*/) {
    const int errno_salvato = errno;
    riprendi_modo();
    errno = errno_salvato;
}

// The handlers of the pause, and the dispositions they replace. A signal
// that was ignored (as nohup ignores HUP) stays ignored.
class gestori_della_pausa {
public:
    gestori_della_pausa() noexcept {
        for (std::size_t i = 0; i < gestiti.size(); ++i) {
            static_cast<void>(::sigaction(gestiti[i].segnale, nullptr, &prima_[i]));
            if (prima_[i].sa_handler != SIG_IGN) {
                installa(gestiti[i].segnale, gestiti[i].gestore);
            }
        }
    }
    ~gestori_della_pausa() {
        for (std::size_t i = 0; i < gestiti.size(); ++i) {
            static_cast<void>(::sigaction(gestiti[i].segnale, &prima_[i], nullptr));
        }
    }
    gestori_della_pausa(const gestori_della_pausa&) = delete;
    gestori_della_pausa& operator=(const gestori_della_pausa&) = delete;
    gestori_della_pausa(gestori_della_pausa&&) = delete;
    gestori_della_pausa& operator=(gestori_della_pausa&&) = delete;

private:
    std::array<struct sigaction, gestiti.size()> prima_{};
};

}  // namespace

void pausa() noexcept {
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &impostazioni_utente) != 0) {
        return;  // no terminal to wait on
    }
    // One key, unechoed, without Enter. Signal keys count as a key too, so
    // that Ctrl+C cannot leave the terminal in this state.
    modo_pausa = impostazioni_utente;
    modo_pausa.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    modo_pausa.c_cc[VMIN] = 1;
    modo_pausa.c_cc[VTIME] = 0;

    const gestori_della_pausa gestori;
    in_pausa = 1;
    // TCSAFLUSH drops what was typed ahead, so that only a key pressed now
    // ends the pause; the line shows only once the mode is set, so a key
    // pressed as soon as it appears counts.
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &modo_pausa) == 0) {
        // Best effort: a pause that cannot show its line still waits.
        static_cast<void>(scrivi_tutto(canale::errori, messaggi::pausa));
        char tasto = 0;
        while (::read(STDIN_FILENO, &tasto, 1) < 0 && errno == EINTR) {
        }
        in_pausa = 0;
        rendi_terminale();
        static_cast<void>(scrivi_tutto(canale::errori, "\n"));
    }
    in_pausa = 0;
}

}  // namespace spesa
