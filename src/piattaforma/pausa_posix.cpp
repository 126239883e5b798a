// The pause on a POSIX terminal: one key, unechoed, without Enter.
//
// While the pause holds the terminal in its own mode it owns putting the
// user's settings back on every way out: a key; every signal whose default
// action ends the process (with ISIG off they can only come from outside);
// and every stop, after which CONT takes the pause's mode again. A signal
// that was ignored when the pause began stays ignored, as nohup leaves HUP.
//
// Signals are taken at one place. For the length of the pause every signal
// it handles is blocked, and unblocked only inside its one wait, pselect,
// which swaps the mask in the same step as it waits. The handler only notes
// which signal came; once the wait returns, the main flow does the rest
// with ordinary calls: it puts the user's settings back, takes the default
// action, and after a resume reads the settings afresh and takes the mode
// again. So no signal can fall between a check and the call that relies on
// it. Nothing that can block without bound runs while the signals are
// held: the mode is set at once (TCSANOW), the line is written only when
// the wait says that standard error can take it, and the key is read only
// when the wait says it is there (VMIN 0: a read never waits).
#include "messaggi.hpp"
#include "pausa.hpp"

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>
#include <string_view>

namespace spesa {
namespace {

constexpr int ingresso = STDIN_FILENO;
constexpr int errori = STDERR_FILENO;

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

enum class genere : unsigned char { nessuno, fine, sospensione, ripresa };

// The one table of the pause's signals: what each one does, by its number.
struct tabella_dei_segnali {
    std::array<genere, NSIG> di{};

    tabella_dei_segnali() noexcept {
        for (const int segnale : segnali_di_fine) {
            di[static_cast<std::size_t>(segnale)] = genere::fine;
        }
#ifdef SIGRTMIN
        for (int segnale = SIGRTMIN; segnale <= SIGRTMAX && segnale < NSIG; ++segnale) {
            di[static_cast<std::size_t>(segnale)] = genere::fine;
        }
#endif
        for (const int segnale : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            di[static_cast<std::size_t>(segnale)] = genere::sospensione;
        }
        di[static_cast<std::size_t>(SIGCONT)] = genere::ripresa;
    }
};

// What the handler noted, by signal: written only inside the wait, read and
// cleared by the main flow with the signals held.
std::array<volatile std::sig_atomic_t, NSIG> arrivati{};

extern "C" {
// Internal linkage: nothing outside this file calls it. It makes no call,
// so errno is untouched.
static void annota(int segnale) {
    if (segnale > 0 && segnale < NSIG) {
        arrivati[static_cast<std::size_t>(segnale)] = 1;
    }
}
}

bool uguali(const termios& a, const termios& b) noexcept {
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            return false;
        }
    }
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// One key, unechoed, without Enter, from the user's settings, as cfmakeraw
// leaves the flags that matter here. Signal keys count as a key, so that
// Ctrl+C cannot leave the terminal in this mode; so do Ctrl+S and Ctrl+Q,
// which with flow control on would hold the program's next write, and
// Ctrl+V and Ctrl+O, which the BSD and macOS drivers act on under IEXTEN
// even without ICANON. A read never waits (VMIN 0): the wait says when a
// key is there.
termios modo_da(const termios& utente) noexcept {
    termios modo = utente;
    modo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modo.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modo.c_cc[VMIN] = 0;
    modo.c_cc[VTIME] = 0;
    return modo;
}

// The calls of the terminal, made again when interrupted.
bool leggi_impostazioni(termios& dove) noexcept {
    while (::tcgetattr(ingresso, &dove) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool imposta(const termios& modo) noexcept {
    while (::tcsetattr(ingresso, TCSANOW, &modo) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A job in the background must not touch the terminal: it is the shell's,
// or another job's. A terminal that is not the controlling one has no
// foreground to ask about. With the signals held the answer cannot change
// under the caller: the shell takes the foreground back only once the job
// has stopped, and it stops only where the pause lets it.
bool in_primo_piano() noexcept {
    const pid_t gruppo = ::tcgetpgrp(ingresso);
    return gruppo == -1 || gruppo == ::getpgrp();
}

// Puts gestore in place for segnale; the disposition it replaces in prima,
// when asked.
void azione(int segnale, void (*gestore)(int), struct sigaction* prima = nullptr) noexcept {
    struct sigaction a {};
    a.sa_handler = gestore;
    sigemptyset(&a.sa_mask);
    static_cast<void>(::sigaction(segnale, &a, prima));
}

bool in_attesa(int segnale) noexcept {
    sigset_t in_attesa{};
    return ::sigpending(&in_attesa) == 0 && sigismember(&in_attesa, segnale) == 1;
}

// The pause from its start to its end: the terminal, the signals and the
// line, driven by one loop around the one wait.
class pausa_in_corso {
public:
    // Blocks the pause's signals and puts the noting handler in place of
    // each one that was not ignored; CONT always, since ignoring it cannot
    // keep a job from being continued, and the pause must know of it.
    explicit pausa_in_corso(const termios& utente) noexcept : utente_(utente), modo_(modo_da(utente)) {
        if (::fcntl(errori, F_GETFL) == -1) {
            riga_fallita_ = true;  // no standard error to show the line on: the pause waits all the same
            da_mostrare_ = {};
        }
        sigset_t tenuti{};
        sigemptyset(&tenuti);
        for (std::size_t segnale = 1; segnale < tabella_.di.size(); ++segnale) {
            if (tabella_.di[segnale] != genere::nessuno) {
                sigaddset(&tenuti, static_cast<int>(segnale));
            }
        }
        static_cast<void>(::sigprocmask(SIG_BLOCK, &tenuti, &maschera_prima_));
        for (std::size_t segnale = 1; segnale < tabella_.di.size(); ++segnale) {
            if (tabella_.di[segnale] == genere::nessuno) {
                continue;
            }
            const int numero = static_cast<int>(segnale);
            arrivati[segnale] = 0;
            azione(numero, annota, &prima_[segnale]);
            if (prima_[segnale].sa_handler == SIG_IGN && numero != SIGCONT) {
                // Held all along, so none came in between.
                static_cast<void>(::sigaction(numero, &prima_[segnale], nullptr));
            }
        }
    }

    // The user's settings back where the terminal may be in the pause's
    // mode, then the dispositions and the mask from before the pause: a
    // signal still held is then taken as if there had been no pause.
    ~pausa_in_corso() {
        rendi_terminale();
        rimetti_le_disposizioni();
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera_prima_, nullptr));
    }
    pausa_in_corso(const pausa_in_corso&) = delete;
    pausa_in_corso& operator=(const pausa_in_corso&) = delete;
    pausa_in_corso(pausa_in_corso&&) = delete;
    pausa_in_corso& operator=(pausa_in_corso&&) = delete;

    void esegui() noexcept {
        for (;;) {
            if (!prendi_i_segnali()) {
                return;
            }
            if (voluto_ && !applicato_) {
                if (!in_primo_piano()) {
                    // The job reached the pause in the background: it stops,
                    // as a read of the terminal would stop it, until fg.
                    if (!fermati_in_sottofondo()) {
                        return;  // it cannot stop: it cannot have the terminal either
                    }
                    continue;
                }
                if (!prendi_il_modo()) {
                    return;
                }
            }
            const bool riga = !da_mostrare_.empty() && mostrabile_;
            if (!voluto_ && !riga) {
                return;
            }
            fd_set leggibili;
            fd_set scrivibili;
            const int pronti = attendi(leggibili, scrivibili, riga);
            if (pronti < 0) {
                if (errno == EINTR) {
                    continue;  // a signal: it is taken at the top of the loop
                }
                return;
            }
            if (pronti == 0) {
                if (!voluto_) {
                    return;  // no room for the line's end
                }
                tasto_finito();  // nothing more of the key came in time
                continue;
            }
            if (riga && FD_ISSET(errori, &scrivibili)) {
                scrivi_la_riga();
            }
            if (voluto_ && FD_ISSET(ingresso, &leggibili)) {
                leggi_il_tasto();
            }
        }
    }

private:
    // Takes each signal noted by the handler. A signal that ends the
    // process ends it here, with the user's settings back; false when the
    // pause is to end without its key.
    bool prendi_i_segnali() noexcept {
        for (const genere g : {genere::fine, genere::sospensione, genere::ripresa}) {
            for (std::size_t segnale = 1; segnale < tabella_.di.size(); ++segnale) {
                if (tabella_.di[segnale] != g || arrivati[segnale] == 0) {
                    continue;
                }
                arrivati[segnale] = 0;
                const int numero = static_cast<int>(segnale);
                if (g == genere::fine) {
                    termina(numero);
                    return false;
                }
                if (g == genere::sospensione) {
                    rendi_terminale();
                    static_cast<void>(fermati(numero));
                }
                // After a stop, or on a CONT alone (SIGSTOP, which no
                // handler sees, or a CONT from outside).
                ripreso();
            }
        }
        return true;
    }

    // Ends the process by that signal's default action, as it would have
    // ended without the pause: the user's settings, the dispositions and
    // the mask from before go back first.
    void termina(int segnale) noexcept {
        rendi_terminale();
        rimetti_le_disposizioni();
        azione(segnale, SIG_DFL);
        static_cast<void>(::raise(segnale));  // held, until the mask lets it through
        sigset_t maschera = maschera_prima_;
        sigdelset(&maschera, segnale);
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera, nullptr));  // the process ends here
    }

    // The dispositions from before the pause, ignored ones included.
    void rimetti_le_disposizioni() noexcept {
        for (std::size_t segnale = 1; segnale < tabella_.di.size(); ++segnale) {
            if (tabella_.di[segnale] != genere::nessuno) {
                static_cast<void>(::sigaction(static_cast<int>(segnale), &prima_[segnale], nullptr));
            }
        }
    }

    // Stops the process by that stop signal's default action, until CONT;
    // true when a CONT came. A CONT that came while the pause was getting
    // there has undone the stop already: stopping then would make the
    // system drop it, and the job would stay stopped. The CONT is taken
    // here, as the end of the stop.
    bool fermati(int segnale) noexcept {
        if (!in_attesa(SIGCONT)) {
            azione(segnale, SIG_DFL);
            static_cast<void>(::raise(segnale));
            sigset_t solo{};
            sigemptyset(&solo);
            sigaddset(&solo, segnale);
            static_cast<void>(::sigprocmask(SIG_UNBLOCK, &solo, nullptr));  // stopped here until CONT
            static_cast<void>(::sigprocmask(SIG_BLOCK, &solo, nullptr));
            azione(segnale, annota);
        }
        // In an orphaned process group the system drops the stop, and no
        // CONT follows.
        const bool continuato = in_attesa(SIGCONT);
        if (continuato) {
            azione(SIGCONT, SIG_IGN);  // an ignored signal that is held is dropped
            azione(SIGCONT, annota);
        }
        return continuato;
    }

    // A job in the background stops by SIGTTIN; false when it cannot
    // (SIGTTIN ignored or held when the pause began, or an orphaned
    // process group, where the system drops the stop).
    bool fermati_in_sottofondo() noexcept {
        const auto ttin = static_cast<std::size_t>(SIGTTIN);
        if (prima_[ttin].sa_handler == SIG_IGN || sigismember(&maschera_prima_, SIGTTIN) == 1 || !fermati(SIGTTIN)) {
            return false;
        }
        ripreso();
        return true;
    }

    // On a resume the user may have changed the settings at the shell
    // (stty) while the job was stopped: they are read afresh, unless the
    // terminal is still in the pause's mode (after SIGSTOP, which no
    // handler sees, the shell may leave it so). The loop then takes the
    // mode again, or stops the job while it is in the background.
    void ripreso() noexcept {
        if (!voluto_) {
            return;
        }
        if (in_primo_piano()) {
            termios attuali{};
            if (leggi_impostazioni(attuali) && !uguali(attuali, modo_)) {
                utente_ = attuali;
                modo_ = modo_da(attuali);
            }
        }
        applicato_ = false;  // in the background the terminal is not the job's to put back
    }

    // The pause's mode. The first time, what was typed ahead is dropped
    // just before, so that only a key pressed once the line shows ends the
    // pause, and one pressed as soon as the mode is on counts; TCSAFLUSH
    // would do both in one call, but waits for the output to drain, which a
    // stalled terminal can make last without end.
    bool prendi_il_modo() noexcept {
        if (!mostrabile_) {
            static_cast<void>(::tcflush(ingresso, TCIFLUSH));
        }
        applicato_ = true;
        if (!imposta(modo_)) {
            return false;
        }
        mostrabile_ = true;  // the line shows only once the mode is set
        return true;
    }

    void rendi_terminale() noexcept {
        if (applicato_ && in_primo_piano()) {
            static_cast<void>(imposta(utente_));
            applicato_ = false;
        }
    }

    // The one wait: for the key, for room for the line, for the rest of a
    // key within a moment, and for the pause's signals, which the mask from
    // before the pause lets through here alone. select, not poll: macOS's
    // poll does not support devices.
    int attendi(fd_set& leggibili, fd_set& scrivibili, bool riga) noexcept {
        FD_ZERO(&leggibili);
        FD_ZERO(&scrivibili);
        if (voluto_) {
            FD_SET(ingresso, &leggibili);
        }
        if (riga) {
            FD_SET(errori, &scrivibili);
        }
        // After the key the line's end is written only if standard error
        // takes it at once (no time at all): a full pipe must not hold the
        // end of the run. During a key, what is left of its moment.
        timespec resta{};
        if (nel_tasto_) {
            timespec ora{};
            static_cast<void>(::clock_gettime(CLOCK_MONOTONIC, &ora));
            const long long ns = (scadenza_.tv_sec - ora.tv_sec) * 1000000000LL + (scadenza_.tv_nsec - ora.tv_nsec);
            if (ns <= 0) {
                return 0;
            }
            resta.tv_sec = static_cast<time_t>(ns / 1000000000LL);
            resta.tv_nsec = static_cast<long>(ns % 1000000000LL);
        }
        const bool a_tempo = !voluto_ || nel_tasto_;
        return ::pselect(errori + 1, &leggibili, &scrivibili, nullptr, a_tempo ? &resta : nullptr, &maschera_prima_);
    }

    // The line is a courtesy: when standard error is a pipe that nobody
    // reads, the write fails and the pause goes on waiting for its key, as
    // after any other failed write, rather than ending the run by SIGPIPE,
    // which would turn a dialogue that went well into a failure over a line
    // nobody could see. A SIGPIPE that came from outside before the write
    // stays, and ends the process at the wait.
    void scrivi_la_riga() noexcept {
        const bool pipe_da_fuori = in_attesa(SIGPIPE);
        const ssize_t scritti = ::write(errori, da_mostrare_.data(), da_mostrare_.size());
        if (scritti > 0) {
            da_mostrare_.remove_prefix(static_cast<std::size_t>(scritti));
        } else if (scritti < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            da_mostrare_ = {};
            riga_fallita_ = true;
            const auto pipe = static_cast<std::size_t>(SIGPIPE);
            if (errno == EPIPE && !pipe_da_fuori && prima_[pipe].sa_handler != SIG_IGN) {
                azione(SIGPIPE, SIG_IGN);  // the write's own SIGPIPE, held, is dropped
                azione(SIGPIPE, annota);
            }
        }
    }

    // A key can send more than one byte: an escape sequence (an arrow key)
    // or a letter of several bytes in UTF-8. What comes within a moment of
    // the last byte is the same key, and is read so that it does not reach
    // the next program.
    void leggi_il_tasto() noexcept {
        std::array<char, 64> tasto{};
        const ssize_t letti = ::read(ingresso, tasto.data(), tasto.size());
        if (letti < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (letti <= 0) {
            tasto_finito();  // hung up, or read by another: the pause cannot wait on
            return;
        }
        const auto primo = static_cast<unsigned char>(tasto[0]);
        if (!nel_tasto_ && primo != 0x1b && primo < 0xc0) {
            tasto_finito();  // a key of one byte
            return;
        }
        constexpr long attesa_ns = 50'000'000;  // the bytes of one key press arrive together
        constexpr int letture_massime = 64;
        nel_tasto_ = true;
        if (++letture_ == letture_massime) {
            tasto_finito();
            return;
        }
        static_cast<void>(::clock_gettime(CLOCK_MONOTONIC, &scadenza_));
        scadenza_.tv_nsec += attesa_ns;
        if (scadenza_.tv_nsec >= 1000000000L) {
            scadenza_.tv_nsec -= 1000000000L;
            ++scadenza_.tv_sec;
        }
    }

    // The key is whole: the user's settings go back, and the line is ended.
    void tasto_finito() noexcept {
        voluto_ = false;
        nel_tasto_ = false;
        rendi_terminale();
        // The line's end, once the whole line has shown.
        da_mostrare_ =
            riga_fallita_ || !mostrabile_ || !da_mostrare_.empty() ? std::string_view() : std::string_view("\n");
    }

    tabella_dei_segnali tabella_;
    std::array<struct sigaction, NSIG> prima_{};
    sigset_t maschera_prima_{};
    termios utente_;
    termios modo_;
    bool voluto_ = true;      // the pause waits for its key
    bool applicato_ = false;  // the terminal may be in the pause's mode
    bool mostrabile_ = false;
    bool riga_fallita_ = false;
    std::string_view da_mostrare_ = messaggi::pausa;
    bool nel_tasto_ = false;  // the first bytes of a key of several have come
    int letture_ = 0;
    timespec scadenza_{};
};

}  // namespace

void pausa() noexcept {
    termios utente{};
    if (::isatty(ingresso) == 0 || !leggi_impostazioni(utente)) {
        return;  // no terminal to wait on
    }
    pausa_in_corso in_corso(utente);
    in_corso.esegui();
}

}  // namespace spesa
