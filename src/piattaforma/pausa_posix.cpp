// The pause on a POSIX terminal: the calls that carry out what
// macchina_pausa decides.
//
// Signals come in at two places only, both here: the one wait, pselect,
// which lets the pause's signals through in the same step as it waits; and
// the calls that set the terminal, during which SIGTTOU alone is let
// through, so that the kernel refuses the terminal to a job in the
// background (with SIGTTOU held it would let the call through). The handler
// only notes each signal, in the order they came; the machine decides.
// Nothing that can block without bound runs while they are held: the mode
// is set at once (TCSANOW), the line is written only when the wait says
// there is room, and the key read only when it is there (VMIN 0).
#include "macchina_pausa.hpp"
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

namespace spesa {
namespace {

using macchina = macchina_pausa;
constexpr int fd_tastiera = STDIN_FILENO;
constexpr int fd_errori = STDERR_FILENO;

// Every signal whose default action ends the process, then the stops and
// CONT. The real-time ones end it too, but for those that the C library
// keeps for itself (glibc's 32 and 33), which take no handler.
constexpr std::array fine_per_nome = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

struct tabella_dei_segnali {
    std::array<bool, NSIG> della_pausa{};
    std::array<macchina::genere, NSIG> genere{};
    tabella_dei_segnali() noexcept {
        auto metti = [this](int s, macchina::genere g) {
            della_pausa[static_cast<std::size_t>(s)] = true;
            genere[static_cast<std::size_t>(s)] = g;
        };
        for (const int s : fine_per_nome) {
            metti(s, macchina::genere::fine);
        }
#ifdef SIGRTMIN
        for (int s = SIGRTMIN; s <= SIGRTMAX && s < NSIG; ++s) {
            metti(s, macchina::genere::fine);
        }
#endif
        for (const int s : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            metti(s, macchina::genere::sospensione);
        }
        metti(SIGCONT, macchina::genere::ripresa);
    }
};
const tabella_dei_segnali tabella;

// The signals noted, in the order they came. The handler runs with the
// table's signals held, so two never interleave; when the queue is full,
// the last slot keeps the latest signal.
std::array<volatile std::sig_atomic_t, 64> arrivati{};
volatile std::sig_atomic_t quanti_arrivati = 0;

extern "C" {
static void annota(int s) {
    const std::sig_atomic_t n = quanti_arrivati;
    arrivati[static_cast<std::size_t>(n)] = s;
    if (static_cast<std::size_t>(n) + 1 < arrivati.size()) {
        quanti_arrivati = n + 1;
    }
}
}

bool in_attesa(int s) noexcept {
    sigset_t insieme{};
    return ::sigpending(&insieme) == 0 && sigismember(&insieme, s) == 1;
}

termios modo_da(const termios& utente) noexcept {
    // One key, unechoed, without Enter; signal keys, Ctrl+S, Ctrl+Q and the
    // keys that IEXTEN gives (Ctrl+V, Ctrl+O) count as a key too.
    termios modo = utente;
    modo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modo.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modo.c_cc[VMIN] = 0;
    modo.c_cc[VTIME] = 0;
    return modo;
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

// The pause's signals held, each with the noting handler, for the guard's
// life; CONT and TTOU have it even when they were ignored, since the pause
// must know of a resume and the kernel's SIGTTOU must reach it.
class segnali_tenuti {
public:
    segnali_tenuti() noexcept {
        sigemptyset(&tenuti_);
        for (std::size_t s = 1; s < NSIG; ++s) {
            if (tabella.della_pausa[s]) {
                sigaddset(&tenuti_, static_cast<int>(s));
            }
        }
        static_cast<void>(::sigprocmask(SIG_BLOCK, &tenuti_, &maschera_prima_));
        quanti_arrivati = 0;
        for (std::size_t s = 1; s < NSIG; ++s) {
            const int n = static_cast<int>(s);
            if (tabella.della_pausa[s]) {
                gestisci(n, annota, &prima_[s]);
                if (prima_[s].sa_handler == SIG_IGN && n != SIGCONT && n != SIGTTOU) {
                    static_cast<void>(::sigaction(n, &prima_[s], nullptr));  // held all along: none came
                }
            }
        }
    }
    ~segnali_tenuti() {
        rimetti_le_disposizioni();
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera_prima_, nullptr));
    }
    segnali_tenuti(const segnali_tenuti&) = delete;
    segnali_tenuti& operator=(const segnali_tenuti&) = delete;

    [[nodiscard]] bool ignorato(int s) const noexcept {
        return prima_[static_cast<std::size_t>(s)].sa_handler == SIG_IGN || sigismember(&maschera_prima_, s) == 1;
    }

    // The one wait, with the mask from before the pause. select, not poll:
    // macOS's poll does not support devices.
    int attendi(fd_set* leggibili, fd_set* scrivibili, const timespec* limite) const noexcept {
        return ::pselect(fd_errori + 1, leggibili, scrivibili, nullptr, limite, &maschera_prima_);
    }

    // The next signal noted, in order; 0 when there is none.
    int prossimo() noexcept {
        if (letti_ == quanti_arrivati) {
            quanti_arrivati = 0;
            letti_ = 0;
            return 0;
        }
        return arrivati[static_cast<std::size_t>(letti_++)];
    }

    // A call that sets the terminal, with SIGTTOU let through: the kernel
    // sends it to a job in the background and the call fails. An orphaned
    // job in the background, or a terminal gone, fails with another error.
    template <typename F>
    macchina::esito sul_terminale(F chiamata) noexcept {
        sigset_t solo_ttou{};
        sigemptyset(&solo_ttou);
        sigaddset(&solo_ttou, SIGTTOU);
        const std::sig_atomic_t prima = quanti_arrivati;
        static_cast<void>(::sigprocmask(SIG_UNBLOCK, &solo_ttou, nullptr));
        macchina::esito e = macchina::esito::fatto;
        while (chiamata() != 0) {
            if (errno != EINTR) {
                e = macchina::esito::fallito;
                break;
            }
            if (quanti_arrivati != prima && ::tcgetpgrp(fd_tastiera) != ::getpgrp()) {
                quanti_arrivati = prima;  // the kernel's SIGTTOU: the call's answer, not a signal to take
                e = macchina::esito::sottofondo;
                break;
            }
        }
        static_cast<void>(::sigprocmask(SIG_BLOCK, &solo_ttou, nullptr));
        return e;
    }

    // Stops by s's default action until CONT; true when the job did stop
    // (in an orphaned process group the system drops the stop). The CONT is
    // the stop's end, and is dropped (an ignored signal that is held is).
    // One that came while the pause got here has undone the stop already:
    // stopping then would wait for a CONT that is gone.
    // The kernel drops a pending CONT when a stop is raised, so the look
    // for one comes last, just before the raise.
    bool fermati(int s) noexcept {
        gestisci(s, SIG_DFL);
        if (in_attesa(SIGCONT)) {
            gestisci(s, annota);
            scarta(SIGCONT);
            return false;
        }
        static_cast<void>(::raise(s));
        sigset_t solo{};
        sigemptyset(&solo);
        sigaddset(&solo, s);
        static_cast<void>(::sigprocmask(SIG_UNBLOCK, &solo, nullptr));  // stopped here until CONT
        static_cast<void>(::sigprocmask(SIG_BLOCK, &solo, nullptr));
        gestisci(s, annota);
        const bool continuato = in_attesa(SIGCONT);
        if (continuato) {
            scarta(SIGCONT);
        }
        return continuato;
    }

    void scarta(int s) noexcept {
        gestisci(s, SIG_IGN);
        gestisci(s, annota);
    }

    // Ends the process by s's default action, as it would have ended
    // without the pause.
    [[noreturn]] void termina(int s) noexcept {
        rimetti_le_disposizioni();
        gestisci(s, SIG_DFL);
        static_cast<void>(::raise(s));
        sigset_t maschera = maschera_prima_;
        sigdelset(&maschera, s);
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera, nullptr));
        ::_exit(128 + s);  // not reached: the signal ends the process
    }

private:
    static void gestisci(int s, void (*gestore)(int), struct sigaction* prima = nullptr) noexcept {
        struct sigaction a {};
        a.sa_handler = gestore;
        a.sa_mask = tabella_mask();
        static_cast<void>(::sigaction(s, &a, prima));
    }
    static sigset_t tabella_mask() noexcept {
        sigset_t m{};
        sigemptyset(&m);
        for (std::size_t s = 1; s < NSIG; ++s) {
            if (tabella.della_pausa[s]) {
                sigaddset(&m, static_cast<int>(s));
            }
        }
        return m;
    }
    void rimetti_le_disposizioni() noexcept {
        for (std::size_t s = 1; s < NSIG; ++s) {
            if (tabella.della_pausa[s]) {
                static_cast<void>(::sigaction(static_cast<int>(s), &prima_[s], nullptr));
            }
        }
    }

    sigset_t tenuti_{};
    sigset_t maschera_prima_{};
    std::array<struct sigaction, NSIG> prima_{};
    std::sig_atomic_t letti_ = 0;
};

// Carries out the machine's actions, and gives it what each call returned.
class conducente {
public:
    conducente(segnali_tenuti& segnali, const termios& utente, macchina& m) noexcept
        : segnali_(segnali), utente_(utente), modo_(modo_da(utente)), m_(m) {}

    void esegui(const macchina::azioni& azioni) noexcept {
        using tipo = macchina::azione::tipo;
        for (const macchina::azione& a : azioni) {
            switch (a.che) {
            case tipo::rileggi: {
                termios lette{};
                if (::tcgetattr(fd_tastiera, &lette) == 0 && !uguali(lette, modo_)) {
                    utente_ = lette;  // after SIGSTOP the shell may have left the pause's mode
                    modo_ = modo_da(lette);
                }
                break;
            }
            case tipo::prendi_il_modo: {
                auto e = a.svuota ? segnali_.sul_terminale([] { return ::tcflush(fd_tastiera, TCIFLUSH); })
                                  : macchina::esito::fatto;
                if (e == macchina::esito::fatto) {
                    e = segnali_.sul_terminale([this] { return ::tcsetattr(fd_tastiera, TCSANOW, &modo_); });
                }
                esegui(m_.passo({.che = macchina::evento::tipo::modo, .e = e}));
                break;
            }
            case tipo::rimetti:
                static_cast<void>(segnali_.sul_terminale([this] { return ::tcsetattr(fd_tastiera, TCSANOW, &utente_); }));
                break;
            case tipo::svuota_ingresso:
                static_cast<void>(segnali_.sul_terminale([] { return ::tcflush(fd_tastiera, TCIFLUSH); }));
                break;
            case tipo::aspetta_il_resto:
                static_cast<void>(::clock_gettime(CLOCK_MONOTONIC, &scadenza_));
                scadenza_.tv_nsec += 50'000'000;  // the bytes of one key press arrive together
                if (scadenza_.tv_nsec >= 1'000'000'000) {
                    scadenza_.tv_nsec -= 1'000'000'000;
                    ++scadenza_.tv_sec;
                }
                break;
            case tipo::scrivi_fine_riga:
                scrivi_se_pronto("\n");
                break;
            case tipo::scarta:
                segnali_.scarta(a.numero);
                break;
            case tipo::fermati:
                esegui(m_.passo({.che = macchina::evento::tipo::dopo_lo_stop,
                                 .fermato = segnali_.fermati(a.numero)}));
                break;
            case tipo::termina:
                segnali_.termina(a.numero);
            case tipo::fine:
                break;
            }
        }
    }

    // One wait, and what came of it, until the pause is over.
    void conduci() noexcept {
        using tipo = macchina::evento::tipo;
        while (m_.in_fase() != macchina::fase::finita && m_.in_fase() != macchina::fase::terminata) {
            const macchina::attesa voluta = m_.cosa_attendere();
            fd_set leggibili;
            fd_set scrivibili;
            FD_ZERO(&leggibili);
            FD_ZERO(&scrivibili);
            FD_SET(fd_tastiera, &leggibili);
            if (voluta.riga) {
                FD_SET(fd_errori, &scrivibili);
            }
            timespec resta{};
            const int pronti = segnali_.attendi(&leggibili, &scrivibili, voluta.a_tempo ? resta_fino(resta) : nullptr);
            const int errore = errno;
            bool segnali = false;
            for (int s = segnali_.prossimo(); s != 0; s = segnali_.prossimo()) {
                segnali = true;
                esegui(m_.passo({.che = tipo::segnale, .numero = s, .g = tabella.genere[static_cast<std::size_t>(s)]}));
            }
            if (segnali) {
                esegui(m_.passo({.che = tipo::segnali_visti}));
                continue;  // what the wait saw may be out of date: wait again
            }
            if (pronti < 0) {
                if (errore != EINTR) {
                    esegui(m_.passo({.che = tipo::ingresso_finito}));  // the pause cannot wait on
                }
                continue;
            }
            if (pronti == 0) {
                esegui(m_.passo({.che = tipo::tempo_scaduto}));
                continue;
            }
            if (voluta.riga && FD_ISSET(fd_errori, &scrivibili)) {
                scrivi(messaggi::pausa.substr(m_.scritti()));
            }
            if (FD_ISSET(fd_tastiera, &leggibili)) {
                leggi_il_tasto();
            }
        }
    }

private:
    const timespec* resta_fino(timespec& resta) const noexcept {
        timespec ora{};
        static_cast<void>(::clock_gettime(CLOCK_MONOTONIC, &ora));
        const long long ns = (scadenza_.tv_sec - ora.tv_sec) * 1'000'000'000LL + (scadenza_.tv_nsec - ora.tv_nsec);
        if (ns > 0) {
            resta.tv_sec = static_cast<time_t>(ns / 1'000'000'000LL);
            resta.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
        }
        return &resta;
    }

    void leggi_il_tasto() noexcept {
        std::array<char, 64> tasto{};
        const ssize_t letti = ::read(fd_tastiera, tasto.data(), tasto.size());
        if (letti < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (letti <= 0) {
            esegui(m_.passo({.che = macchina::evento::tipo::ingresso_finito}));  // hung up
            return;
        }
        esegui(m_.passo({.che = macchina::evento::tipo::byte_letti, .primo = static_cast<unsigned char>(tasto[0])}));
    }

    // A write of the pause's own: a SIGPIPE or SIGXFSZ that it raises is
    // told apart from one that was already waiting, which came from outside.
    void scrivi(std::string_view testo) noexcept {
        const bool pipe_prima = in_attesa(SIGPIPE);
        const bool xfsz_prima = in_attesa(SIGXFSZ);
        const ssize_t scritti = ::write(fd_errori, testo.data(), testo.size());
        macchina::evento e{.che = macchina::evento::tipo::scritto};
        if (scritti >= 0) {
            e.quanti = static_cast<std::size_t>(scritti);
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            e.fallito = true;
            if (errno == EPIPE && !pipe_prima && in_attesa(SIGPIPE)) {
                e.proprio = SIGPIPE;
            } else if (errno == EFBIG && !xfsz_prima && in_attesa(SIGXFSZ)) {
                e.proprio = SIGXFSZ;
            }
        }
        esegui(m_.passo(e));
    }

    // After the key, a full pipe must not hold the end of the run: the
    // line's end only if standard error takes it at once.
    void scrivi_se_pronto(std::string_view testo) noexcept {
        fd_set scrivibili;
        FD_ZERO(&scrivibili);
        FD_SET(fd_errori, &scrivibili);
        timeval subito{};
        if (::select(fd_errori + 1, nullptr, &scrivibili, nullptr, &subito) == 1) {
            scrivi(testo);
        } else {
            esegui(m_.passo({.che = macchina::evento::tipo::errori_non_pronti}));
        }
    }

    segnali_tenuti& segnali_;
    termios utente_;
    termios modo_;
    macchina& m_;
    timespec scadenza_{};
};

}  // namespace

void pausa() noexcept {
    termios utente{};
    if (::isatty(fd_tastiera) == 0 || ::tcgetattr(fd_tastiera, &utente) != 0) {
        return;  // no terminal to wait on
    }
    segnali_tenuti segnali;
    const bool con_errori = ::fcntl(fd_errori, F_GETFL) != -1;
    macchina m({.lunghezza_riga = con_errori ? messaggi::pausa.size() : 0,
                .sigttin = SIGTTIN,
                .sigttou = SIGTTOU,
                .ttin_ignorato = segnali.ignorato(SIGTTIN),
                .ttou_ignorato = segnali.ignorato(SIGTTOU)});
    conducente c(segnali, utente, m);
    c.esegui(m.inizia());
    c.conduci();
}

}  // namespace spesa
