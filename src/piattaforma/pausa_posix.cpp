// The pause on a POSIX terminal: the calls that carry out what
// macchina_pausa decides.
//
// Signals come in at two places, both in segnali_tenuti: the one wait,
// pselect, which lets the pause's signals through in the same step as it
// waits; and the calls that set the terminal, around which SIGTTOU alone is
// let through, so that the kernel refuses the terminal to a job in the
// background (with SIGTTOU held it would let the call through). The handler
// only notes each signal, in order. Nothing that can block without bound
// runs while they are held: the mode is set at once (TCSANOW), the line is
// written when the wait says there is room, the key read when it is there.
#include "macchina_pausa.hpp"
#include "messaggi.hpp"
#include "pausa.hpp"

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iterator>

namespace spesa {
namespace {

using macchina = macchina_pausa;
constexpr int fd_tastiera = STDIN_FILENO;
constexpr int fd_errori = STDERR_FILENO;

// Every signal whose default action ends the process. The real-time ones
// end it too, but for those that the C library keeps for itself (glibc's 32
// and 33), which take no handler and are below SIGRTMIN.
constexpr std::array fine_per_nome = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,  SIGUSR1,   SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGPROF, SIGVTALRM,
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

macchina::genere genere_di(int s) noexcept {
    if (s == SIGCONT) {
        return macchina::genere::ripresa;
    }
    return s == SIGTSTP || s == SIGTTIN || s == SIGTTOU ? macchina::genere::sospensione : macchina::genere::fine;
}

bool della_pausa(int s) noexcept {
#ifdef SIGRTMIN
    if (s >= SIGRTMIN && s <= SIGRTMAX) {
        return true;
    }
#endif
    return genere_di(s) != macchina::genere::fine ||
           std::find(fine_per_nome.begin(), fine_per_nome.end(), s) != fine_per_nome.end();
}

// The signals noted, in order. The handler runs with the pause's signals
// held, so two never interleave; a full queue keeps the latest in its last slot.
std::array<volatile std::sig_atomic_t, 64> arrivati{};
volatile std::sig_atomic_t quanti = 0;
extern "C" {
static void annota(int s) {
    const std::sig_atomic_t n = quanti;
    arrivati[static_cast<std::size_t>(n)] = s;
    quanti = static_cast<std::size_t>(n) + 1 < arrivati.size() ? n + 1 : n;
}
}

bool in_attesa(int s) noexcept {
    sigset_t insieme{};
    return ::sigpending(&insieme) == 0 && sigismember(&insieme, s) == 1;
}

// One key, unechoed, without Enter: signal keys, Ctrl+S and Ctrl+Q, and the
// keys of IEXTEN (Ctrl+V, Ctrl+O) count as a key too. A read never waits.
bool uguali(const termios& a, const termios& b) noexcept {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

termios modo_da(const termios& utente) noexcept {
    termios modo = utente;
    modo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modo.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modo.c_cc[VMIN] = 0;
    modo.c_cc[VTIME] = 0;
    return modo;
}

// The pause's signals held, each with the noting handler, for the guard's
// life; CONT and TTOU have it even when they were ignored.
class segnali_tenuti {
public:
    segnali_tenuti() noexcept {
        sigemptyset(&tenuti_);
        for (int s = 1; s < NSIG; ++s) {
            if (della_pausa(s)) {
                sigaddset(&tenuti_, s);
            }
        }
        static_cast<void>(::sigprocmask(SIG_BLOCK, &tenuti_, &maschera_prima_));
        quanti = 0;
        for (int s = 1; s < NSIG; ++s) {
            if (sigismember(&tenuti_, s) == 1) {
                gestisci(s, annota, &prima_[static_cast<std::size_t>(s)]);
                if (prima_[static_cast<std::size_t>(s)].sa_handler == SIG_IGN && s != SIGCONT && s != SIGTTOU) {
                    static_cast<void>(::sigaction(s, &prima_[static_cast<std::size_t>(s)], nullptr));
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

    int prossimo() noexcept {  // the next signal noted; 0 when none is left
        if (letti_ < quanti) {
            return arrivati[static_cast<std::size_t>(letti_++)];
        }
        quanti = 0;
        letti_ = 0;
        return 0;
    }

    // A call that sets the terminal, with SIGTTOU let through: the kernel
    // sends it to a job in the background, and the call fails. An orphaned
    // job in the background, or a terminal gone, fails otherwise.
    template <typename F>
    macchina::esito sul_terminale(F chiamata) noexcept {
        sigset_t ttou{};
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        const std::sig_atomic_t prima = quanti;
        static_cast<void>(::sigprocmask(SIG_UNBLOCK, &ttou, nullptr));
        macchina::esito e = macchina::esito::fatto;
        while (e == macchina::esito::fatto && chiamata() != 0) {
            if (errno != EINTR) {
                e = macchina::esito::fallito;
            } else if (quanti != prima && ::tcgetpgrp(fd_tastiera) != ::getpgrp()) {
                quanti = prima;  // the kernel's SIGTTOU is the call's answer, not a signal to take
                e = macchina::esito::sottofondo;
            }
        }
        static_cast<void>(::sigprocmask(SIG_BLOCK, &ttou, nullptr));
        return e;
    }

    // Stops by s's default action until CONT; true when the job did stop (in
    // an orphaned process group the system drops the stop). The kernel drops
    // a pending CONT when a stop is raised, so the look for one that has
    // undone the stop already comes last, just before the raise.
    bool fermati(int s) noexcept {
        gestisci(s, SIG_DFL);
        const bool gia_ripreso = in_attesa(SIGCONT);
        if (!gia_ripreso) {
            static_cast<void>(::raise(s));
            sigset_t solo{};
            sigemptyset(&solo);
            sigaddset(&solo, s);
            static_cast<void>(::sigprocmask(SIG_UNBLOCK, &solo, nullptr));  // stopped here until CONT
            static_cast<void>(::sigprocmask(SIG_BLOCK, &solo, nullptr));
        }
        gestisci(s, annota);
        const bool continuato = in_attesa(SIGCONT);
        scarta(SIGCONT);  // the stop's end
        return continuato && !gia_ripreso;
    }

    void scarta(int s) noexcept {  // an ignored signal that is held is dropped
        gestisci(s, SIG_IGN);
        gestisci(s, annota);
    }

    // Ends the process by s's default action, as without the pause.
    [[noreturn]] void termina(int s) noexcept {
        rimetti_le_disposizioni();
        gestisci(s, SIG_DFL);
        static_cast<void>(::raise(s));
        sigset_t maschera = maschera_prima_;
        sigdelset(&maschera, s);
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera, nullptr));
        ::_exit(128 + s);  // not reached
    }

private:
    void gestisci(int s, void (*gestore)(int), struct sigaction* prima = nullptr) const noexcept {
        struct sigaction a {};
        a.sa_handler = gestore;
        a.sa_mask = tenuti_;
        static_cast<void>(::sigaction(s, &a, prima));
    }
    void rimetti_le_disposizioni() noexcept {
        for (int s = 1; s < NSIG; ++s) {
            if (sigismember(&tenuti_, s) == 1) {
                static_cast<void>(::sigaction(s, &prima_[static_cast<std::size_t>(s)], nullptr));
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
            if (a.che == tipo::rileggi) {
                termios lette{};
                // After SIGSTOP the shell may have left the pause's mode on.
                if (::tcgetattr(fd_tastiera, &lette) == 0 && !uguali(lette, modo_)) {
                    utente_ = lette;
                    modo_ = modo_da(lette);
                }
            } else if (a.che == tipo::prendi_il_modo || a.che == tipo::prendi_il_modo_svuotando) {
                auto e = a.che == tipo::prendi_il_modo ? macchina::esito::fatto : svuota();
                e = e == macchina::esito::fatto ? imposta(modo_) : e;
                esegui(m_.passo({.che = macchina::evento::tipo::modo, .e = e}));
            } else if (a.che == tipo::rimetti) {
                static_cast<void>(imposta(utente_));
            } else if (a.che == tipo::svuota_ingresso) {
                static_cast<void>(svuota());
            } else if (a.che == tipo::aspetta_il_resto) {
                // The bytes of one key press arrive together.
                scadenza_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            } else if (a.che == tipo::scrivi_fine_riga) {
                fd_set scrivibili{};  // empty, as FD_ZERO makes it; a full pipe must not hold the end of the run
                FD_SET(fd_errori, &scrivibili);
                timeval subito{};
                if (::select(fd_errori + 1, nullptr, &scrivibili, nullptr, &subito) == 1) {
                    scrivi("\n");
                } else {
                    esegui(m_.passo({.che = macchina::evento::tipo::errori_non_pronti}));
                }
            } else if (a.che == tipo::scarta) {
                segnali_.scarta(a.numero);
            } else if (a.che == tipo::fermati) {
                esegui(m_.passo({.che = macchina::evento::tipo::dopo_lo_stop, .fermato = segnali_.fermati(a.numero)}));
            } else if (a.che == tipo::termina) {
                segnali_.termina(a.numero);
            }
        }
    }

    // One wait, and what came of it, until the pause is over.
    void conduci() noexcept {
        using tipo = macchina::evento::tipo;
        while (m_.in_fase() != macchina::fase::finita && m_.in_fase() != macchina::fase::terminata) {
            const macchina::attesa voluta = m_.cosa_attendere();
            fd_set leggibili{};  // empty, as FD_ZERO makes them
            fd_set scrivibili{};
            FD_SET(fd_tastiera, &leggibili);
            if (voluta.riga) {
                FD_SET(fd_errori, &scrivibili);
            }
            timespec resta{};  // what is left of the key's moment, which is under a second
            if (voluta.a_tempo) {
                const auto ns = std::chrono::nanoseconds(scadenza_ - std::chrono::steady_clock::now()).count();
                resta.tv_nsec = static_cast<long>(std::max<decltype(ns)>(0, ns));
            }
            const int pronti = segnali_.attendi(&leggibili, &scrivibili, voluta.a_tempo ? &resta : nullptr);
            const int errore = errno;
            bool segnali = false;
            for (int s = segnali_.prossimo(); s != 0; s = segnali_.prossimo()) {
                segnali = true;
                esegui(m_.passo({.che = tipo::segnale, .numero = s, .g = genere_di(s)}));
            }
            if (segnali) {
                esegui(m_.passo({.che = tipo::segnali_visti}));  // then wait again: what it saw may be out of date
            } else if (pronti < 0 && errore != EINTR) {
                esegui(m_.passo({.che = tipo::ingresso_finito}));  // the pause cannot wait on
            } else if (pronti == 0) {
                esegui(m_.passo({.che = tipo::tempo_scaduto}));
            } else if (pronti > 0) {
                if (voluta.riga && FD_ISSET(fd_errori, &scrivibili)) {
                    scrivi(messaggi::pausa.substr(m_.scritti()));
                }
                if (FD_ISSET(fd_tastiera, &leggibili)) {
                    leggi_il_tasto();
                }
            }
        }
    }

private:
    macchina::esito imposta(const termios& t) noexcept {
        return segnali_.sul_terminale([&t] { return ::tcsetattr(fd_tastiera, TCSANOW, &t); });
    }
    macchina::esito svuota() noexcept {
        return segnali_.sul_terminale([] { return ::tcflush(fd_tastiera, TCIFLUSH); });
    }

    void leggi_il_tasto() noexcept {
        std::array<char, 64> tasto{};
        const ssize_t letti = ::read(fd_tastiera, tasto.data(), tasto.size());
        if (letti < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        esegui(m_.passo(letti <= 0 ? macchina::evento{.che = macchina::evento::tipo::ingresso_finito}
                                   : macchina::evento{.che = macchina::evento::tipo::byte_letti,
                                                      .numero = static_cast<unsigned char>(tasto[0])}));
    }

    // A SIGPIPE or SIGXFSZ that the write raises is told from one that was
    // already waiting, which came from outside.
    void scrivi(std::string_view testo) noexcept {
        const bool pipe_prima = in_attesa(SIGPIPE);
        const bool xfsz_prima = in_attesa(SIGXFSZ);
        const ssize_t scritti = ::write(fd_errori, testo.data(), testo.size());
        macchina::evento e{.che = macchina::evento::tipo::scritto,
                           .numero = static_cast<int>(std::max<ssize_t>(0, scritti))};
        if (scritti < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            e.fallito = true;
            e.proprio = errno == EPIPE && !pipe_prima && in_attesa(SIGPIPE)   ? SIGPIPE
                        : errno == EFBIG && !xfsz_prima && in_attesa(SIGXFSZ) ? SIGXFSZ
                                                                              : 0;
        }
        esegui(m_.passo(e));
    }

    segnali_tenuti& segnali_;
    termios utente_;
    termios modo_;
    macchina& m_;
    std::chrono::steady_clock::time_point scadenza_{};
};

}  // namespace

void pausa() noexcept {
    termios utente{};
    if (::isatty(fd_tastiera) == 0 || ::tcgetattr(fd_tastiera, &utente) != 0) {
        return;  // no terminal to wait on
    }
    segnali_tenuti segnali;
    macchina m({.lunghezza_riga = ::fcntl(fd_errori, F_GETFL) != -1 ? messaggi::pausa.size() : 0,
                .sigttin = SIGTTIN,
                .sigttou = SIGTTOU,
                .ttin_ignorato = segnali.ignorato(SIGTTIN),
                .ttou_ignorato = segnali.ignorato(SIGTTOU)});
    conducente c(segnali, utente, m);
    c.esegui(m.inizia());
    c.conduci();
}

}  // namespace spesa
