// The pause on a POSIX terminal: the calls that carry out what
// macchina_pausa decides.
//
// Signals come in at three places, all in segnali_tenuti: the one wait,
// pselect, which lets the pause's signals through as it waits, but within
// a key's moment; the calls that set the terminal, around which SIGTTOU
// alone is let through, so that the kernel refuses the terminal to a job in
// the background; and the line's write, which output stopped (Ctrl+S) just
// after the wait's look would hold. The handler only notes each signal, in
// order. Nothing that can block without bound runs while they are held: the
// mode is set at once (TCSANOW), and the key read and standard error
// written only where the wait found them ready.
#include "macchina_pausa.hpp"
#include "messaggi.hpp"
#include "pausa.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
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
#include <optional>
#include <string_view>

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
    const auto n = static_cast<std::size_t>(quanti);
    const bool pieno = n == arrivati.size();
    arrivati[pieno ? n - 1 : n] = s;
    quanti = static_cast<std::sig_atomic_t>(pieno ? n : n + 1);
}
}

bool in_attesa(int s) noexcept {
    sigset_t insieme{};
    return ::sigpending(&insieme) == 0 && sigismember(&insieme, s) == 1;
}

// Drops s while it is held and pending: a signal ignored is discarded, and
// its action then goes back as it was.
void scarta(int s) noexcept {
    struct sigaction ignora {};
    ignora.sa_handler = SIG_IGN;
    struct sigaction azione {};
    static_cast<void>(::sigaction(s, &ignora, &azione));
    static_cast<void>(::sigaction(s, &azione, nullptr));
}

// A SIGPIPE or SIGXFSZ that a write raises, told from one that was already
// waiting, which came from outside: looked at before the write, and after
// it with the write's errno.
class segnali_della_scrittura {
public:
    // The signal the write raised of its own, or 0.
    [[nodiscard]] int propri(int errore) const noexcept {
        return errore == EPIPE && !pipe_prima_ && in_attesa(SIGPIPE)   ? SIGPIPE
               : errore == EFBIG && !xfsz_prima_ && in_attesa(SIGXFSZ) ? SIGXFSZ
                                                                       : 0;
    }

private:
    bool pipe_prima_ = in_attesa(SIGPIPE);
    bool xfsz_prima_ = in_attesa(SIGXFSZ);
};

bool uguali(const termios& a, const termios& b) noexcept {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// One key, unechoed, without Enter: signal keys, Ctrl+S and Ctrl+Q, and the
// keys of IEXTEN (Ctrl+V, Ctrl+O) count as a key too. A read waits for a
// byte, as in raw-mode programs: SIGSTOP leaves the mode on, and a shell
// that reads it then (dash never sets the terminal) must wait for a key,
// not take an empty read for the end of its input.
termios modo_da(const termios& utente) noexcept {
    termios modo = utente;
    modo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modo.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modo.c_cc[VMIN] = 1;
    modo.c_cc[VTIME] = 0;
    return modo;
}

// The pause's signals held, each with the noting handler, for the guard's
// life; CONT and TTOU have it even when they were ignored.
class segnali_tenuti {
public:
    segnali_tenuti() noexcept {
        sigemptyset(&della_pausa_);
        for (int s = 1; s < NSIG; ++s) {
            if (della_pausa(s)) {
                sigaddset(&della_pausa_, s);
            }
        }
        static_cast<void>(::sigprocmask(SIG_BLOCK, &della_pausa_, &maschera_prima_));
        quanti = 0;
        for (int s = 1; s < NSIG; ++s) {
            if (sigismember(&della_pausa_, s) == 1) {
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

    // The one wait, with the mask from before the pause, or the pause's
    // signals held. select, not poll: macOS's poll does not support devices.
    int attendi(int quanti_fd, fd_set* leggibili, fd_set* scrivibili, const timespec* limite,
                bool con_i_segnali) const noexcept {
        const sigset_t maschera = maschera_dell_attesa();
        return ::pselect(quanti_fd, leggibili, scrivibili, nullptr, limite, con_i_segnali ? &maschera : nullptr);
    }

    // A call that can block, made with the wait's mask, so that a signal
    // ends it as it would end the wait; but SIGPIPE and SIGXFSZ stay held, so
    // that the call's own are told from those from outside. Not made when a
    // signal came as the mask opened: the wait takes that first. Only one
    // that lands after that look and before the call enters the kernel, a
    // few instructions, waits for the call to end.
    template <typename F>
    void tra_i_segnali(F chiamata) noexcept {
        sigset_t maschera = maschera_dell_attesa();
        sigaddset(&maschera, SIGPIPE);
        sigaddset(&maschera, SIGXFSZ);
        sigset_t di_prima{};
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera, &di_prima));
        if (!annotati_da_dare()) {
            chiamata();
        }
        static_cast<void>(::sigprocmask(SIG_SETMASK, &di_prima, nullptr));
    }

    [[nodiscard]] bool annotati_da_dare() const noexcept { return letti_ < quanti; }

    // A signal held through a key's moment that ends the program ends it
    // once the pause is over, as termina ends it; a stop acts by itself.
    void dai_i_tenuti() noexcept {
        sigset_t tenuti{};
        static_cast<void>(::sigpending(&tenuti));
        for (int s = 1; s < NSIG; ++s) {
            if (sigismember(&tenuti, s) == 1 && sigismember(&della_pausa_, s) == 1 && !ignorato(s) &&
                genere_di(s) == macchina::genere::fine) {
                termina(s);
            }
        }
    }

    int prossimo_annotato() noexcept {  // 0 when none is left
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

    // Ends the process by s's default action, as without the pause. Where
    // the system ignores that action (process 1 of a PID namespace, as a
    // container runs its command), it ends with the status a shell gives
    // for that signal.
    [[noreturn]] void termina(int s) noexcept {
        rimetti_le_disposizioni();
        gestisci(s, SIG_DFL);
        static_cast<void>(::raise(s));
        sigset_t maschera = maschera_prima_;
        sigdelset(&maschera, s);
        static_cast<void>(::sigprocmask(SIG_SETMASK, &maschera, nullptr));
        ::_exit(128 + s);
    }

private:
    // SIGCONT let through even where the caller held it: the job goes on at
    // a CONT whatever its mask, and the pause must see it to take its mode
    // again.
    [[nodiscard]] sigset_t maschera_dell_attesa() const noexcept {
        sigset_t maschera = maschera_prima_;
        sigdelset(&maschera, SIGCONT);
        return maschera;
    }
    void gestisci(int s, void (*gestore)(int), struct sigaction* prima = nullptr) const noexcept {
        struct sigaction a {};
        a.sa_handler = gestore;
        a.sa_mask = della_pausa_;
        static_cast<void>(::sigaction(s, &a, prima));
    }
    void rimetti_le_disposizioni() noexcept {
        for (int s = 1; s < NSIG; ++s) {
            if (sigismember(&della_pausa_, s) == 1) {
                static_cast<void>(::sigaction(s, &prima_[static_cast<std::size_t>(s)], nullptr));
            }
        }
    }

    sigset_t della_pausa_{};
    sigset_t maschera_prima_{};
    std::array<struct sigaction, NSIG> prima_{};
    std::sig_atomic_t letti_ = 0;
};

// The line once more, after a byte that starts a row to hold it: a
// carriage return where the terminal's row holds the whole line, so that it
// shows over itself where nothing was written since (SIGSTOP and SIGCONT
// from elsewhere, or SIGCONT alone); a new row where the line wraps, since
// a carriage return goes back only to its last row, or where the width is
// not known.
std::array<char, messaggi::pausa.size() + 1> riga_di_nuovo() noexcept {
    winsize finestra{};
    const bool ci_sta = ::ioctl(fd_errori, TIOCGWINSZ, &finestra) == 0 && finestra.ws_col >= messaggi::pausa.size();
    std::array<char, messaggi::pausa.size() + 1> r{};
    r[0] = ci_sta ? '\r' : '\n';
    std::copy(messaggi::pausa.begin(), messaggi::pausa.end(), r.begin() + 1);
    return r;
}

// The line's end, only if standard error takes it at once, as the line: a
// full pipe, or a terminal whose output is stopped, must not hold the end of
// the run. A SIGPIPE or SIGXFSZ that it raises, held, is its failure.
void fine_riga() noexcept {
    const segnali_della_scrittura segnali;
    fd_set scrivibili{};
    FD_SET(fd_errori, &scrivibili);
    timeval subito{};
    if (::select(fd_errori + 1, nullptr, &scrivibili, nullptr, &subito) == 1 && ::write(fd_errori, "\n", 1) < 0) {
        if (const int proprio = segnali.propri(errno); proprio != 0) {
            scarta(proprio);
        }
    }
}

// The events for the machine, the next one on top: a call's answer is the
// next event, before the rest of what the wait brought.
class eventi_in_arrivo {
public:
    void metti(const macchina::evento& e) noexcept {
        if (quanti_ < elenco_.size()) {
            elenco_[quanti_++] = e;
        }
    }
    [[nodiscard]] bool vuoto() const noexcept { return quanti_ == 0; }
    macchina::evento prendi() noexcept { return elenco_[--quanti_]; }

private:
    // A wait's signals and the end of them, and the answers of one step.
    std::array<macchina::evento, arrivati.size() + 8> elenco_{};
    std::size_t quanti_ = 0;
};

// Carries out the machine's actions, in order, in one loop: each call's
// answer becomes the next event, and the machine is never entered from
// inside an action.
class conducente {
public:
    conducente(segnali_tenuti& segnali, const termios& utente, macchina& m) noexcept
        : segnali_(segnali), utente_(utente), modo_(modo_da(utente)), m_(m) {}

    // Until the pause is over.
    void conduci() noexcept {
        esegui(m_.inizia());
        while (m_.in_fase() != macchina::fase::finita) {
            if (eventi_.vuoto()) {
                attendi();  // an interrupted wait may bring nothing
            } else {
                esegui(m_.passo(eventi_.prendi()));
            }
        }
    }

private:
    using tipo_evento = macchina::evento::tipo;
    using tipo_azione = macchina::azione::tipo;
    using orologio = std::chrono::steady_clock;

    // The bytes of one key press, or of one piece of a paste, come together,
    // and the pieces of a paste a few milliseconds apart: the key's moment
    // ends at a quiet gap, and at the latest at a cap from its first byte.
    static constexpr std::chrono::milliseconds quiete_del_tasto{50};
    static constexpr std::chrono::milliseconds tetto_del_tasto{300};

    void esegui(const macchina::azioni& azioni) noexcept {
        // Each action answers with one event at most.
        std::array<macchina::evento, std::tuple_size_v<decltype(macchina::azioni::elenco)>> risposte{};
        std::size_t quante = 0;
        for (const macchina::azione& a : azioni) {
            switch (a.che) {
            case tipo_azione::rileggi:
                rileggi();
                break;
            case tipo_azione::prendi_il_modo:
                risposte[quante++] = {.che = tipo_evento::modo, .risultato = imposta(modo_)};
                break;
            case tipo_azione::svuota_ingresso:
                static_cast<void>(segnali_.sul_terminale([] { return ::tcflush(fd_tastiera, TCIFLUSH); }));
                break;
            case tipo_azione::rimetti:
                static_cast<void>(imposta(utente_));
                break;
            case tipo_azione::leggi_il_tasto:
                if (const auto e = leggi_il_tasto()) {
                    risposte[quante++] = *e;
                }
                break;
            case tipo_azione::aspetta_il_resto: {
                const orologio::time_point ora = orologio::now();
                if (!tetto_) {
                    tetto_ = ora + tetto_del_tasto;  // the pause reads one key: its first byte is now
                }
                scadenza_ = std::min(ora + quiete_del_tasto, *tetto_);
                break;
            }
            case tipo_azione::scrivi_riga:
                risposte[quante++] = scrivi_riga(a);
                break;
            case tipo_azione::scarta:
                scarta(a.numero);
                break;
            case tipo_azione::fermati:
                risposte[quante++] = {.che = tipo_evento::dopo_lo_stop, .fermato = segnali_.fermati(a.numero)};
                break;
            case tipo_azione::termina:
                segnali_.termina(a.numero);  // does not return
            case tipo_azione::a_capo:
                fine_riga();
                break;
            case tipo_azione::fine:
                break;
            }
        }
        while (quante > 0) {
            eventi_.metti(risposte[--quante]);
        }
    }

    // One wait, and what came of it. Signals noted already, while a write
    // let them through, are given without waiting.
    void attendi() noexcept {
        const macchina::attesa voluta = m_.cosa_attendere();
        fd_set leggibili{};  // empty, as FD_ZERO makes them
        fd_set scrivibili{};
        FD_SET(fd_tastiera, &leggibili);
        if (voluta.riga) {
            FD_SET(fd_errori, &scrivibili);
        }
        timespec resta{};  // what is left of the key's moment, which is under a second
        if (voluta.a_tempo) {
            const auto ns = std::chrono::nanoseconds(scadenza_ - orologio::now()).count();
            resta.tv_nsec = static_cast<long>(std::max<decltype(ns)>(0, ns));
        }
        int pronti = 0;
        int errore = 0;
        if (!segnali_.annotati_da_dare()) {
            pronti = segnali_.attendi(std::max(fd_tastiera, fd_errori) + 1, &leggibili, &scrivibili,
                                      voluta.a_tempo ? &resta : nullptr, voluta.segnali);
            errore = errno;
        }
        std::array<int, arrivati.size()> segnali{};
        std::size_t quanti_segnali = 0;
        for (int s = segnali_.prossimo_annotato(); s != 0; s = segnali_.prossimo_annotato()) {
            segnali[quanti_segnali++] = s;
        }
        if (quanti_segnali > 0) {
            eventi_.metti({.che = tipo_evento::segnali_visti});  // then wait again: what it saw may be out of date
            while (quanti_segnali > 0) {
                const int s = segnali[--quanti_segnali];
                eventi_.metti({.che = tipo_evento::segnale, .numero = s, .g = genere_di(s)});
            }
        } else if (pronti < 0 && errore != EINTR) {
            eventi_.metti({.che = tipo_evento::ingresso_finito});  // the pause cannot wait on
        } else if (pronti == 0 || (voluta.a_tempo && orologio::now() >= scadenza_)) {
            eventi_.metti({.che = tipo_evento::tempo_scaduto});  // a key's stream that never pauses ends too
        } else if (pronti > 0) {
            eventi_.metti({.che = tipo_evento::pronti,
                           .tastiera = FD_ISSET(fd_tastiera, &leggibili) != 0,
                           .errori = voluta.riga && FD_ISSET(fd_errori, &scrivibili) != 0});
        }
    }

    void rileggi() noexcept {
        termios lette{};
        // After SIGSTOP the shell may have left the pause's mode on.
        if (::tcgetattr(fd_tastiera, &lette) == 0 && !uguali(lette, modo_)) {
            utente_ = lette;
            modo_ = modo_da(lette);
        }
    }

    macchina::esito imposta(const termios& t) noexcept {
        return segnali_.sul_terminale([&t] { return ::tcsetattr(fd_tastiera, TCSANOW, &t); });
    }

    // The answer; none when the read was interrupted, and the wait comes
    // again. 0 bytes is the end of the input: the mode's reads wait for one.
    static std::optional<macchina::evento> leggi_il_tasto() noexcept {
        std::array<char, 64> tasto{};
        const ssize_t letti = ::read(fd_tastiera, tasto.data(), tasto.size());
        if (letti < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return std::nullopt;
        }
        return macchina::evento{.che = letti <= 0 ? tipo_evento::ingresso_finito : tipo_evento::byte_letti};
    }

    // On standard error itself, wherever it leads, with the signals let
    // through: output stopped just after the wait's look holds the write.
    macchina::evento scrivi_riga(const macchina::azione& a) noexcept {
        std::array<char, messaggi::pausa.size() + 1> di_nuovo{};
        std::string_view tutta = messaggi::pausa;
        if (a.di_nuovo) {
            di_nuovo = riga_di_nuovo();
            tutta = std::string_view(di_nuovo.data(), di_nuovo.size());
        }
        const std::string_view testo = tutta.substr(std::min(tutta.size(), static_cast<std::size_t>(a.numero)));
        const segnali_della_scrittura segnali;
        ssize_t scritti = 0;
        int errore = 0;
        segnali_.tra_i_segnali([&] {
            scritti = ::write(fd_errori, testo.data(), testo.size());
            errore = errno;
        });
        macchina::evento e{.che = tipo_evento::scritto, .numero = static_cast<int>(std::max<ssize_t>(0, scritti))};
        if (scritti < 0 && errore != EINTR && errore != EAGAIN && errore != EWOULDBLOCK) {
            e.fallito = true;
            e.proprio = segnali.propri(errore);
        }
        return e;
    }

    segnali_tenuti& segnali_;
    termios utente_;
    termios modo_;
    macchina& m_;
    eventi_in_arrivo eventi_;
    orologio::time_point scadenza_{};
    std::optional<orologio::time_point> tetto_;
};

}  // namespace

void pausa() noexcept {
    termios utente{};
    if (::isatty(fd_tastiera) == 0 || ::tcgetattr(fd_tastiera, &utente) != 0) {
        return;  // no terminal to wait on
    }
    segnali_tenuti segnali;
    macchina m({.lunghezza_riga = ::fcntl(fd_errori, F_GETFL) != -1 ? messaggi::pausa.size() : 0,
                .riga_su_terminale = ::isatty(fd_errori) != 0,
                .sigttin = SIGTTIN,
                .sigttou = SIGTTOU,
                .ttin_ignorato = segnali.ignorato(SIGTTIN),
                .ttou_ignorato = segnali.ignorato(SIGTTOU)});
    conducente c(segnali, utente, m);
    c.conduci();
    segnali.dai_i_tenuti();
}

}  // namespace spesa
