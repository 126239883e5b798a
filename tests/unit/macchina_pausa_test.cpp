// The pause's decisions driven through every sequence of events up to a
// length, against a small model of the world around it: the terminal and
// its rows, the shell's job control, what is typed, and the kernel's
// answers. After every step each promise that the manuals make about the
// pause must hold; the table below gives each check beside their words.
#include "macchina_pausa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace spesa {
namespace {

using macchina = macchina_pausa;
using tipo_evento = macchina::evento::tipo;
using tipo_azione = macchina::azione::tipo;

// The signals, by the numbers of the model (any distinct numbers do).
enum : int { TERM = 1, PIPE, XFSZ, TSTP, TTIN, TTOU, CONT };
constexpr std::size_t lunghezza_riga = 3;

macchina::genere genere_di(int s) {
    if (s == CONT) {
        return macchina::genere::ripresa;
    }
    return s == TSTP || s == TTIN || s == TTOU ? macchina::genere::sospensione : macchina::genere::fine;
}

// What the world can do next: a key, a signal at the wait, the shell's job
// control, a write's outcome.
enum class fatto : unsigned char {
    tasto,            // a key's first byte, and more of it queued (the rest of a paste)
    inizio_di_tasto,  // a key's first byte alone, an arrow's escape say, where the line can be written too
    resto_del_tasto,  // more of it, within its moment
    tempo,            // its moment passes
    riaggancio,       // the terminal hangs up
    sigterm,          // from outside, as every signal below
    sigpipe,
    sigtstp,
    sigttin,
    sigttou,
    sigcont,              // alone, the job not stopped
    sigtstp_e_sigcont,    // both in one wait
    sigstop,              // no handler sees it; the shell puts its settings back (outside a key's moment)
    cambia_impostazioni,  // stty while the job is stopped
    bg,
    fg,             // the shell writes its lines, and leaves what was typed after fg
    cont_da_fuori,  // the stopped job goes on, with nothing written
    scrive_tutto,   // standard error takes the rest of the line
    scrive_un_byte,
    scrittura_con_sigpipe,  // the write fails, and raises a signal of its own
    scrittura_con_sigxfsz,
};
constexpr std::array nomi_dei_fatti = {"tasto",
                                       "inizio_di_tasto",
                                       "resto_del_tasto",
                                       "tempo",
                                       "riaggancio",
                                       "sigterm",
                                       "sigpipe",
                                       "sigtstp",
                                       "sigttin",
                                       "sigttou",
                                       "sigcont",
                                       "sigtstp_e_sigcont",
                                       "sigstop",
                                       "cambia_impostazioni",
                                       "bg",
                                       "fg",
                                       "cont_da_fuori",
                                       "scrive_tutto",
                                       "scrive_un_byte",
                                       "scrittura_con_sigpipe",
                                       "scrittura_con_sigxfsz"};
static_assert(nomi_dei_fatti.size() == static_cast<std::size_t>(fatto::scrittura_con_sigxfsz) + 1);

struct scenario {
    bool ttin_ignorato = false;
    bool ttou_ignorato = false;
    bool senza_errori = false;       // no standard error: the line cannot show
    bool errori_su_file = false;     // standard error a file or a pipe, where the shell writes nothing
    bool orfano = false;             // an orphaned process group: the system drops every stop
    bool cambiate_prima = false;     // stopped before the pause held its signals, and the settings changed meanwhile
    bool ttou_tenuto = false;        // the calls on the terminal made with SIGTTOU held (the kernel lets them through)
    bool segnali_nel_tasto = false;  // the key's moment waited with the signals let through
};

// What a step broke that no look at the state afterwards can see.
struct rotture {
    bool tenuta_bloccante = false;        // a call that can block, with the signals held
    bool raffica_rimasta = false;         // the settings went back with the rest of the key's burst queued
    bool rimesso_nel_tasto = false;       // the settings went back within a key's moment, its rest still to come
    bool tasto_prima_della_riga = false;  // the key read where the wait found room for the line too
    bool svuotato_della_shell = false;
    bool fine_senza_tasto = false;
    bool tasto_troncato = false;      // the pause ended within the key's moment
    bool byte_senza_momento = false;  // a byte of the key read, and its moment not drawn out
    bool riga_ripetuta = false;       // the line again where nothing can have come over it
    bool terminato_senza_ragione = false;
    bool terminato_da_un_proprio = false;
    bool fuori_non_termina = false;
    bool riga_non_di_nuovo = false;  // the mode taken again under the shell's lines, the line not to show whole
    bool riga_doppia = false;
    bool a_capo_sbagliato = false;
    bool fermato_da_ignorato = false;
    bool fermato_dopo_cont = false;
};

// The world around the machine.
struct mondo {
    scenario sc;
    macchina m;
    int terminale = 1;     // 0: the pause's mode; n > 0: the user's settings, version n
    int utente = 1;        // the version the user set last
    int da_rimettere = 1;  // the version the caller keeps, to put back
    bool primo_piano = true;
    bool fermo = false;
    bool fermato_dalla_pausa = false;
    bool finito = false;
    int terminato_da = 0;
    // Signals raised by the pause's own writes, still pending: SIGPIPE and
    // SIGXFSZ, each at most once, as the kernel keeps them.
    std::array<bool, CONT + 1> propri{};
    int da_fuori = 0;             // the signal from outside being given now
    bool stop_dovuto = false;     // a stop came (or the kernel refused the terminal) and no CONT since
    bool tasto_iniziato = false;  // a key's first byte is typed
    bool errori_pronti = false;   // the wait giving the key found room for the line too
    bool a_capo_dato = false;     // the line's end was written
    bool tasto_dato = false;      // the key is whole, or the terminal hung up
    bool non_puo_essere_pausa = false;
    bool anticipati = true;   // typed before the line showed, and still queued
    bool raffica = false;     // the rest of the key's burst, still queued
    std::size_t colonna = 0;  // bytes of the line on the terminal's current row
    bool intera = false;      // the whole line has shown
    bool riga_dovuta;         // the shell wrote: the line must show whole once the mode is taken
    bool coperta = false;     // the job stopped, or may have (SIGCONT alone): the shell may have written over the line
    bool riga_fallita = false;
    std::optional<macchina::evento> lettura;    // what a read of the key gives now
    std::optional<macchina::evento> scrittura;  // what a write of the line does now
    rotture rotto;

    explicit mondo(const scenario& s)
        : sc(s),
          m({.lunghezza_riga = s.senza_errori ? 0 : lunghezza_riga,
             .riga_su_terminale = !s.errori_su_file,
             .sigttin = TTIN,
             .sigttou = TTOU,
             .ttin_ignorato = s.ttin_ignorato,
             .ttou_ignorato = s.ttou_ignorato}),
          riga_dovuta(!s.senza_errori) {
        if (s.cambiate_prima) {
            // The caller read version 1, then the job stopped (before the
            // hold, by the signal's own action) and the user set version 2.
            utente = terminale = 2;
        }
        esegui(m.inizia());
    }

    [[nodiscard]] bool in_corso() const { return !finito && terminato_da == 0 && !fermo; }
    [[nodiscard]] bool aspetta_il_tasto() const { return in_corso() && m.cosa_attendere().tasto; }

    // The machine takes e and everything that follows from it, as the
    // driver gives them: each call's answer next.
    void dai(const macchina::evento& e) {
        const bool nel_modo = m.cosa_attendere().tasto;
        const macchina::azioni azioni = m.passo(e);
        if (e.che == tipo_evento::byte_letti && nel_modo &&
            std::none_of(azioni.begin(), azioni.end(),
                         [](const macchina::azione& a) { return a.che == tipo_azione::aspetta_il_resto; })) {
            rotto.byte_senza_momento = true;
        }
        esegui(azioni);
        if (e.che == tipo_evento::modo && e.risultato == macchina::esito::fatto &&
            m.in_fase() == macchina::fase::attesa) {
            if (riga_dovuta && !riga_fallita && (!m.riga_da_scrivere() || m.scritti() != 0)) {
                rotto.riga_non_di_nuovo = true;
            }
            riga_dovuta = false;
        }
    }

    void esegui(const macchina::azioni& azioni) {
        std::array<macchina::evento, 3> risposte{};
        std::size_t quante = 0;
        for (const macchina::azione& a : azioni) {
            switch (a.che) {
            case tipo_azione::rileggi:
                if (terminale != 0) {
                    da_rimettere = terminale;
                }
                break;
            case tipo_azione::prendi_il_modo: {
                macchina::esito e = macchina::esito::fatto;
                if (!primo_piano && !sc.ttou_tenuto) {
                    e = sc.orfano ? macchina::esito::fallito : macchina::esito::sottofondo;
                } else {
                    terminale = 0;
                }
                if (e == macchina::esito::sottofondo) {
                    stop_dovuto = true;
                }
                if (e != macchina::esito::fatto && (e == macchina::esito::fallito || sc.ttin_ignorato)) {
                    non_puo_essere_pausa = true;
                }
                risposte.at(quante++) = macchina::evento{.che = tipo_evento::modo, .risultato = e};
                break;
            }
            case tipo_azione::svuota_ingresso:
                rotto.svuotato_della_shell = rotto.svuotato_della_shell || (tasto_dato && terminale != 0);
                anticipati = raffica = false;
                break;
            case tipo_azione::rimetti:
                rotto.raffica_rimasta = rotto.raffica_rimasta || (tasto_dato && raffica);
                rotto.rimesso_nel_tasto = rotto.rimesso_nel_tasto || (tasto_iniziato && !tasto_dato);
                if (primo_piano || sc.ttou_tenuto) {
                    terminale = da_rimettere;
                }
                break;
            case tipo_azione::leggi_il_tasto:
                // A read where the wait found nothing after all finds the
                // end of the input: the mode's reads wait for a byte.
                rotto.tasto_prima_della_riga = rotto.tasto_prima_della_riga || (errori_pronti && m.riga_da_scrivere());
                risposte.at(quante++) = lettura.value_or(macchina::evento{.che = tipo_evento::ingresso_finito});
                lettura.reset();
                break;
            case tipo_azione::aspetta_il_resto:
                break;
            case tipo_azione::scrivi_riga:
                rotto.tenuta_bloccante = rotto.tenuta_bloccante || !scrittura;
                if (a.di_nuovo && a.numero == 0) {
                    rotto.riga_ripetuta = rotto.riga_ripetuta || !coperta || sc.errori_su_file;
                    coperta = false;
                }
                risposte.at(quante++) = scrivi(a);
                break;
            case tipo_azione::scarta:
                propri.at(static_cast<std::size_t>(a.numero)) = false;
                break;
            case tipo_azione::fermati:
                rotto.fermato_da_ignorato = rotto.fermato_da_ignorato || (a.numero == TTIN && sc.ttin_ignorato) ||
                                            (a.numero == TTOU && sc.ttou_ignorato);
                rotto.fermato_dopo_cont = rotto.fermato_dopo_cont || !stop_dovuto;
                stop_dovuto = false;
                if (sc.orfano) {
                    risposte.at(quante++) = macchina::evento{.che = tipo_evento::dopo_lo_stop, .fermato = false};
                } else {
                    fermo = fermato_dalla_pausa = true;
                }
                break;
            case tipo_azione::termina:
                rotto.terminato_senza_ragione = rotto.terminato_senza_ragione ||
                                                (a.numero != da_fuori && da_fuori != 0) ||
                                                genere_di(a.numero) != macchina::genere::fine;
                rotto.terminato_da_un_proprio = rotto.terminato_da_un_proprio || da_fuori == 0;
                terminato_da = a.numero;
                break;
            case tipo_azione::a_capo:
                a_capo_dato = true;
                break;
            case tipo_azione::fine:
                rotto.fine_senza_tasto =
                    rotto.fine_senza_tasto || (!tasto_iniziato && !tasto_dato && !non_puo_essere_pausa);
                rotto.tasto_troncato = rotto.tasto_troncato || (tasto_iniziato && !tasto_dato && !non_puo_essere_pausa);
                rotto.a_capo_sbagliato =
                    rotto.a_capo_sbagliato || a_capo_dato != (tasto_dato && !riga_fallita && intera);
                finito = true;
                break;
            }
        }
        for (std::size_t i = 0; i < quante; ++i) {
            dai(risposte.at(i));
        }
    }

    // The line's bytes on the terminal: a carriage return goes back to the
    // start of the row, and each byte of the line must follow the one
    // before it there.
    macchina::evento scrivi(const macchina::azione& a) {
        macchina::evento e = scrittura.value_or(macchina::evento{.che = tipo_evento::scritto});
        scrittura.reset();
        const std::size_t tutta = lunghezza_riga + (a.di_nuovo ? 1 : 0);
        const auto da = static_cast<std::size_t>(a.numero);
        if (e.numero < 0) {  // as much as is left
            e.numero = static_cast<int>(tutta - da);
        }
        for (std::size_t i = da; i < da + static_cast<std::size_t>(e.numero) && i < tutta; ++i) {
            if (a.di_nuovo && i == 0) {
                colonna = 0;
                continue;
            }
            const std::size_t byte = i - (a.di_nuovo ? 1 : 0);
            rotto.riga_doppia = rotto.riga_doppia || colonna != byte;
            colonna = byte + 1;
            intera = intera || colonna == lunghezza_riga;
        }
        if (e.fallito) {
            propri.at(static_cast<std::size_t>(e.proprio)) = true;
            riga_fallita = true;
        }
        return e;
    }

    // One wait that returns with these signals: first any that the
    // pause's own writes left pending, which the wait lets through too. A
    // CONT that the parent blocked comes only if the wait lets it through.
    void segnali(std::initializer_list<int> da_dare) {
        const std::array in_attesa = propri;
        propri = {};
        for (const int s : {PIPE, XFSZ}) {
            if (in_attesa.at(static_cast<std::size_t>(s))) {
                da_fuori = 0;
                dai({.che = tipo_evento::segnale, .numero = s, .g = genere_di(s)});
            }
        }
        // The handler has noted them all before the machine hears of the
        // first: a stop among them is undone by a CONT after it.
        for (const int s : da_dare) {
            const bool ignorato = (s == TTOU && sc.ttou_ignorato) || (s == TTIN && sc.ttin_ignorato);
            if (genere_di(s) == macchina::genere::sospensione && !ignorato) {
                stop_dovuto = true;
            }
            if (s == CONT) {
                stop_dovuto = false;
            }
        }
        for (const int s : da_dare) {
            if (s == TTIN && sc.ttin_ignorato) {
                continue;  // no handler: it never reaches the pause
            }
            da_fuori = s;
            const bool in_corso_prima = !finito && terminato_da == 0;
            dai({.che = tipo_evento::segnale, .numero = s, .g = genere_di(s)});
            if (in_corso_prima && genere_di(s) == macchina::genere::fine && terminato_da != s) {
                rotto.fuori_non_termina = true;
            }
        }
        da_fuori = 0;
        dai({.che = tipo_evento::segnali_visti});
    }

    // The job goes on after a stop, in the foreground or not.
    void continua(bool in_primo_piano) {
        primo_piano = in_primo_piano;
        fermo = false;
        coperta = true;
        if (fermato_dalla_pausa) {
            fermato_dalla_pausa = false;
            dai({.che = tipo_evento::dopo_lo_stop, .fermato = true});
        } else {
            segnali({CONT});  // after SIGSTOP: the CONT reaches the handler
        }
    }

    // The shell's lines after a stop: the terminal is on a new row. A file
    // or a pipe gets none of them.
    void scrive_la_shell() {
        if (!sc.errori_su_file) {
            colonna = 0;
            riga_dovuta = !sc.senza_errori && !riga_fallita;
        }
    }

    void pronti(bool tastiera, bool errori) {
        dai({.che = tipo_evento::pronti, .tastiera = tastiera, .errori = errori});
    }

    // Whether f can happen now, and then makes it happen.
    bool avviene(fatto f) {
        const macchina::attesa a = m.cosa_attendere();
        const bool aspetta = in_corso() && (a.tasto || a.riga);
        const bool tasti = aspetta && primo_piano;
        switch (f) {
        case fatto::tasto:
        case fatto::inizio_di_tasto: {
            if (!tasti || tasto_iniziato) {
                return false;
            }
            tasto_iniziato = true;
            raffica = f == fatto::tasto;
            lettura = macchina::evento{.che = tipo_evento::byte_letti};
            // Where the line is still to show and standard error has room,
            // the wait finds both; the key stays queued for the next wait.
            errori_pronti = f == fatto::inizio_di_tasto && a.riga;
            if (errori_pronti) {
                scrittura = macchina::evento{.che = tipo_evento::scritto, .numero = -1};
            }
            pronti(true, errori_pronti);
            errori_pronti = false;
            if (lettura && aspetta_il_tasto()) {
                pronti(true, false);
            }
            return true;
        }
        case fatto::resto_del_tasto:
            if (!tasti || !tasto_iniziato) {
                return false;
            }
            lettura = macchina::evento{.che = tipo_evento::byte_letti};
            pronti(true, false);
            return true;
        case fatto::tempo:
            if (!tasti || !a.a_tempo) {
                return false;
            }
            tasto_dato = true;  // the key's moment is over: it is whole
            dai({.che = tipo_evento::tempo_scaduto});
            return true;
        case fatto::riaggancio:
            if (!aspetta) {
                return false;
            }
            tasto_dato = true;
            dai({.che = tipo_evento::ingresso_finito});
            return true;
        case fatto::sigterm:
        case fatto::sigpipe:
        case fatto::sigtstp:
        case fatto::sigttin:
        case fatto::sigttou:
        case fatto::sigcont:
        case fatto::sigtstp_e_sigcont: {
            if (!aspetta) {
                return false;
            }
            if (!a.segnali && !sc.segnali_nel_tasto) {
                return true;  // held by the wait: it acts once the pause is over
            }
            constexpr std::array uno = {TERM, PIPE, TSTP, TTIN, TTOU, CONT};
            if (f == fatto::sigtstp_e_sigcont) {
                segnali({TSTP, CONT});
            } else if (f == fatto::sigcont) {
                coperta = true;  // the machine cannot tell it from one after SIGSTOP
                segnali({CONT});
            } else {
                segnali({uno[static_cast<std::size_t>(f) - static_cast<std::size_t>(fatto::sigterm)]});
            }
            return true;
        }
        case fatto::sigstop:
            // No program can hold it within a key's moment: the manuals say
            // what it does there.
            if (!aspetta || sc.orfano || a.a_tempo) {
                return false;
            }
            fermo = true;
            terminale = utente;  // the shell puts its own settings back
            return true;
        case fatto::cambia_impostazioni:
            if (!fermo) {
                return false;
            }
            terminale = ++utente;
            return true;
        case fatto::bg:
        case fatto::fg:
        case fatto::cont_da_fuori:
            if (!fermo) {
                return false;
            }
            if (f != fatto::cont_da_fuori) {
                scrive_la_shell();
                anticipati = anticipati || f == fatto::fg;  // bash reads fg's line a byte at a time
            }
            continua(f == fatto::bg ? false : f == fatto::fg ? true : primo_piano);
            return true;
        case fatto::scrive_tutto:
        case fatto::scrive_un_byte:
        case fatto::scrittura_con_sigpipe:
        case fatto::scrittura_con_sigxfsz: {
            if (!in_corso() || !a.riga) {
                return false;
            }
            macchina::evento e{.che = tipo_evento::scritto, .numero = f == fatto::scrive_tutto ? -1 : 1};
            if (f == fatto::scrittura_con_sigpipe || f == fatto::scrittura_con_sigxfsz) {
                e = {.che = tipo_evento::scritto,
                     .fallito = true,
                     .proprio = f == fatto::scrittura_con_sigpipe ? PIPE : XFSZ};
            }
            scrittura = e;
            pronti(false, true);
            return true;
        }
        }
        return false;
    }
};

// Each promise that the manuals make about the pause, in their words (the
// English, then the Italian; the pieces of one promise apart by "; "), and
// the check that the enumeration makes of it after every step. casa.copie
// finds each piece in its manual.
struct promessa {
    const char* inglese;
    const char* italiano;
    bool (*mantenuta)(const mondo&);
};
const std::array promesse = {
    promessa{"waits for one key, without echo and without Enter", "attende un solo tasto, senza eco e senza Invio",
             [](const mondo& w) { return !w.aspetta_il_tasto() || !w.primo_piano || w.terminale == 0; }},
    promessa{"the terminal is put back as it was; settings changed while the job was stopped (with stty(1)) are "
             "the ones put back at the end",
             "il terminale viene rimesso com'era; le impostazioni cambiate mentre il job era sospeso (con stty(1)) "
             "sono quelle rimesse alla fine",
             [](const mondo& w) {
                 return !(w.fermo || w.finito || w.terminato_da != 0 || !w.primo_piano) || w.terminale == w.utente;
             }},
    promessa{"what was typed before the line showed is dropped",
             "ciò che è stato digitato prima che la riga comparisse viene scartato",
             [](const mondo& w) { return !w.aspetta_il_tasto() || !w.anticipati; }},
    promessa{"once the key is taken, whatever else is still queued (the rest of a line pasted at the pause, say) "
             "is dropped before the settings go back",
             "preso il tasto, ciò che resta ancora in coda (il resto di una riga incollata alla pausa, per esempio) "
             "viene scartato prima che le impostazioni tornino",
             [](const mondo& w) { return !w.rotto.raffica_rimasta; }},
    promessa{"what is typed after the pause has ended is the shell's",
             "ciò che si digita dopo la fine della pausa è della shell",
             [](const mondo& w) { return !w.rotto.svuotato_della_shell && (!w.tasto_dato || !w.in_corso()); }},
    promessa{"SIGCONT takes the pause's mode again; the pause goes on waiting for one key",
             "SIGCONT riprende la modalità della pausa; la pausa torna ad attendere un tasto",
             [](const mondo& w) { return !w.in_corso() || w.m.cosa_attendere().tasto; }},
    promessa{"every signal whose default action ends the program; first puts the terminal's settings back, then "
             "ends the program by that same signal",
             "ogni segnale la cui azione predefinita termina il programma; rimette prima le impostazioni del "
             "terminale, poi termina il programma con lo stesso segnale",
             [](const mondo& w) { return !w.rotto.fuori_non_termina && !w.rotto.terminato_senza_ragione; }},
    promessa{"the SIGPIPE or SIGXFSZ of that write is the write's failure",
             "il SIGPIPE o il SIGXFSZ di quella scrittura è il fallimento della scrittura",
             [](const mondo& w) { return !w.rotto.terminato_da_un_proprio; }},
    promessa{
        "the pause's line cannot show, and the pause still waits for its key",
        "la riga della pausa non può comparire, e la pausa attende comunque il suo tasto",
        [](const mondo& w) { return !w.rotto.fine_senza_tasto && !(w.riga_fallita && w.m.cosa_attendere().riga); }},
    promessa{"shows the line once more, under whatever the shell wrote",
             "mostra di nuovo la riga, sotto ciò che la shell ha scritto",
             [](const mondo& w) { return !w.rotto.riga_non_di_nuovo; }},
    promessa{"the line shows once on its row", "la riga compare una volta sola sulla sua riga dello schermo",
             [](const mondo& w) { return !w.rotto.riga_doppia; }},
    promessa{"the line is shown again only where something else may have been written over it; a file or a pipe "
             "holds the line once",
             "la riga viene mostrata di nuovo solo dove qualcos'altro può esserle stato scritto sopra; un file o una "
             "pipe contiene la riga una volta sola",
             [](const mondo& w) { return !w.rotto.riga_ripetuta; }},
    promessa{"every key has its moment: whatever its first byte, what comes until the input has been quiet for a "
             "moment is the same key",
             "ogni tasto ha il suo attimo: qualunque sia il suo primo byte, ciò che arriva finché l'input non tace "
             "per un attimo è lo stesso tasto",
             [](const mondo& w) { return !w.rotto.tasto_troncato && !w.rotto.byte_senza_momento; }},
    promessa{"a key, once begun, ends the pause", "un tasto, una volta cominciato, chiude la pausa",
             [](const mondo& w) { return !w.tasto_iniziato || !w.aspetta_il_tasto() || w.m.cosa_attendere().a_tempo; }},
    promessa{"during a key's moment the pause's signals stay held: the settings never go back while the rest of "
             "the key may still come",
             "durante l'attimo di un tasto i segnali della pausa restano in attesa: le impostazioni non tornano mai "
             "finché il resto del tasto può ancora arrivare",
             [](const mondo& w) { return !w.rotto.rimesso_nel_tasto; }},
    promessa{"when the line can be written and a key is there too, the line is written first",
             "quando la riga può essere scritta e c'è già anche un tasto, la riga viene scritta per prima",
             [](const mondo& w) { return !w.rotto.tasto_prima_della_riga; }},
    promessa{"once the line has shown whole, the key ends it with a line end",
             "quando la riga è comparsa intera, il tasto la chiude con un a capo",
             [](const mondo& w) { return !w.rotto.a_capo_sbagliato; }},
    promessa{"none of those steps waits without bound", "nessuno di quei passi attende senza limite",
             [](const mondo& w) { return !w.rotto.tenuta_bloccante; }},
    promessa{"a signal that was ignored when the program started (as nohup(1) leaves SIGHUP) stays ignored",
             "un segnale ignorato all'avvio del programma (come nohup(1) lascia SIGHUP) resta ignorato",
             [](const mondo& w) { return !w.rotto.fermato_da_ignorato; }},
    promessa{"a SIGCONT that comes while the pause handles a stop continues the program",
             "un SIGCONT che arriva mentre la pausa gestisce una sospensione fa proseguire il programma",
             [](const mondo& w) { return !w.rotto.fermato_dopo_cont; }},
};

// The first promise broken, in words; "" when all hold.
std::string rotta(const mondo& w) {
    for (const promessa& p : promesse) {
        if (!p.mantenuta(w)) {
            return std::string("broken: \"") + p.inglese + "\"";
        }
    }
    if (w.finito != (w.m.in_fase() == macchina::fase::finita)) {
        return w.finito ? "the end given, and the pause goes on" : "over, with no end given";
    }
    return "";
}

std::string in_parole(const std::vector<fatto>& storia) {
    std::string s;
    for (const fatto f : storia) {
        s += std::string(s.empty() ? "" : ", ") + nomi_dei_fatti[static_cast<std::size_t>(f)];
    }
    return s.empty() ? "(the start)" : s;
}

// Every sequence of up to profondita facts from w; the first that breaks a
// promise, in words, or "" when none does. conta counts the sequences.
std::string esplora(const mondo& w, int profondita, std::vector<fatto>& storia, long& conta) {
    if (const std::string r = rotta(w); !r.empty()) {
        return in_parole(storia) + ": " + r;
    }
    ++conta;
    if (profondita == 0 || w.finito || w.terminato_da != 0) {
        return "";
    }
    for (std::size_t i = 0; i < nomi_dei_fatti.size(); ++i) {
        mondo dopo = w;
        if (!dopo.avviene(static_cast<fatto>(i))) {
            continue;
        }
        storia.push_back(static_cast<fatto>(i));
        std::string trovato = esplora(dopo, profondita - 1, storia, conta);
        storia.pop_back();
        if (!trovato.empty()) {
            return trovato;
        }
    }
    return "";
}

constexpr int profondita = 6;

// Every scenario: ignored stops, standard error a terminal, a file or
// none, an orphaned job, the settings changed before the hold.
std::vector<scenario> ogni_scenario() {
    std::vector<scenario> tutti;
    for (int bit = 0; bit < 16; ++bit) {
        for (int errori = 0; errori < 3; ++errori) {
            tutti.push_back({.ttin_ignorato = (bit & 1) != 0,
                             .ttou_ignorato = (bit & 2) != 0,
                             .senza_errori = errori == 2,
                             .errori_su_file = errori == 1,
                             .orfano = (bit & 4) != 0,
                             .cambiate_prima = (bit & 8) != 0});
        }
    }
    return tutti;
}

std::string nome_dello_scenario(const scenario& sc) {
    std::string nome = sc.senza_errori ? "senza_errori" : sc.errori_su_file ? "errori_su_file" : "errori_su_terminale";
    for (const auto& [vero, parola] :
         {std::pair{sc.ttin_ignorato, "_ttin_ignorato"}, std::pair{sc.ttou_ignorato, "_ttou_ignorato"},
          std::pair{sc.orfano, "_orfano"}, std::pair{sc.cambiate_prima, "_cambiate_prima"}}) {
        nome += vero ? parola : "";
    }
    return nome;
}

// GoogleTest and ctest name each scenario's test by this
// (macchina_pausa/ogni_sequenza_di_eventi.mantiene_le_promesse/NAME).
void PrintTo(const scenario& sc, std::ostream* os) { *os << nome_dello_scenario(sc); }

// One test per scenario, so that ctest runs them side by side.
class ogni_sequenza_di_eventi : public testing::TestWithParam<scenario> {};

TEST_P(ogni_sequenza_di_eventi, mantiene_le_promesse) {
    long conta = 0;
    std::vector<fatto> storia;
    EXPECT_EQ(esplora(mondo(GetParam()), profondita, storia, conta), "");
    EXPECT_GT(conta, 10000) << "too few sequences to mean much";
    std::printf("%ld sequences of up to %d events, against %zu promises\n", conta, profondita, promesse.size());
}

INSTANTIATE_TEST_SUITE_P(macchina_pausa, ogni_sequenza_di_eventi, testing::ValuesIn(ogni_scenario()));

// The check itself can fail: with the calls on the terminal made with
// SIGTTOU held, the kernel lets a job in the background set the pause's
// mode, and the enumeration finds it.
TEST(macchina_pausa, trova_il_modo_preso_in_sottofondo) {
    long conta = 0;
    std::vector<fatto> storia;
    const std::string trovato = esplora(mondo({.ttou_tenuto = true}), profondita, storia, conta);
    EXPECT_NE(trovato.find("the terminal is put back as it was"), std::string::npos) << trovato;
}

// Likewise with the key's moment waited with the signals let through: a
// stop then puts the settings back while the rest of the key may come.
TEST(macchina_pausa, trova_i_segnali_nell_attimo_del_tasto) {
    long conta = 0;
    std::vector<fatto> storia;
    const std::string trovato = esplora(mondo({.segnali_nel_tasto = true}), profondita, storia, conta);
    EXPECT_NE(trovato.find("the pause's signals stay held"), std::string::npos) << trovato;
}

// The first line of the pause's output is the line, whole, and after the
// key its end: one step at a time, as the driver sees it.
TEST(macchina_pausa, un_tasto_dopo_la_riga) {
    macchina m({.lunghezza_riga = lunghezza_riga, .riga_su_terminale = true, .sigttin = TTIN, .sigttou = TTOU});
    const macchina::azioni inizio = m.inizia();
    ASSERT_EQ(inizio.quante, 2U);
    EXPECT_EQ(inizio.elenco[0].che, tipo_azione::rileggi);
    EXPECT_EQ(inizio.elenco[1].che, tipo_azione::prendi_il_modo);
    const macchina::azioni nel_modo = m.passo({.che = tipo_evento::modo});
    ASSERT_EQ(nel_modo.quante, 1U);
    EXPECT_EQ(nel_modo.elenco[0].che, tipo_azione::svuota_ingresso);
    EXPECT_TRUE(m.cosa_attendere().riga && m.cosa_attendere().tasto && !m.cosa_attendere().a_tempo);
    const macchina::azioni riga = m.passo({.che = tipo_evento::pronti, .errori = true});
    ASSERT_EQ(riga.quante, 1U);
    EXPECT_EQ(riga.elenco[0].che, tipo_azione::scrivi_riga);
    EXPECT_EQ(riga.elenco[0].numero, 0);
    EXPECT_FALSE(riga.elenco[0].di_nuovo);
    m.passo({.che = tipo_evento::scritto, .numero = static_cast<int>(lunghezza_riga)});
    EXPECT_EQ(m.passo({.che = tipo_evento::pronti, .tastiera = true}).elenco[0].che, tipo_azione::leggi_il_tasto);
    EXPECT_EQ(m.passo({.che = tipo_evento::byte_letti}).elenco[0].che, tipo_azione::aspetta_il_resto);
    EXPECT_FALSE(m.cosa_attendere().segnali);
    const macchina::azioni tasto = m.passo({.che = tipo_evento::tempo_scaduto});
    ASSERT_EQ(tasto.quante, 4U);
    EXPECT_EQ(tasto.elenco[0].che, tipo_azione::a_capo);
    EXPECT_EQ(tasto.elenco[1].che, tipo_azione::svuota_ingresso);
    EXPECT_EQ(tasto.elenco[2].che, tipo_azione::rimetti);
    EXPECT_EQ(tasto.elenco[3].che, tipo_azione::fine);
    EXPECT_EQ(m.in_fase(), macchina::fase::finita);
}

// Without standard error there is no line to show, nor its end to write.
TEST(macchina_pausa, senza_errori_niente_riga) {
    macchina m({.lunghezza_riga = 0, .sigttin = TTIN, .sigttou = TTOU});
    m.inizia();
    m.passo({.che = tipo_evento::modo});
    EXPECT_FALSE(m.cosa_attendere().riga);
    m.passo({.che = tipo_evento::byte_letti});
    const macchina::azioni tasto = m.passo({.che = tipo_evento::tempo_scaduto});
    ASSERT_EQ(tasto.quante, 3U);
    EXPECT_EQ(tasto.elenco[0].che, tipo_azione::svuota_ingresso);
    EXPECT_EQ(tasto.elenco[2].che, tipo_azione::fine);
    EXPECT_EQ(m.in_fase(), macchina::fase::finita);
}

// Every byte read draws the key's moment out, however many come; only the
// moment's end, which the driver caps, ends the pause.
TEST(macchina_pausa, ogni_byte_allunga_l_attimo) {
    macchina m({.lunghezza_riga = lunghezza_riga, .riga_su_terminale = true, .sigttin = TTIN, .sigttou = TTOU});
    m.inizia();
    m.passo({.che = tipo_evento::modo});
    EXPECT_FALSE(m.cosa_attendere().a_tempo);
    for (int letture = 0; letture < 1000; ++letture) {
        const macchina::azioni a = m.passo({.che = tipo_evento::byte_letti});
        ASSERT_EQ(a.quante, 1U);
        ASSERT_EQ(a.elenco[0].che, tipo_azione::aspetta_il_resto);
        ASSERT_TRUE(m.cosa_attendere().a_tempo);
    }
    EXPECT_EQ(m.in_fase(), macchina::fase::attesa);
    EXPECT_EQ(m.passo({.che = tipo_evento::tempo_scaduto}).elenco[0].che, tipo_azione::svuota_ingresso);
}

}  // namespace
}  // namespace spesa
