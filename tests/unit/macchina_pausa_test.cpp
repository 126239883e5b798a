// The pause's decisions driven through every sequence of events up to a
// length, against a small model of the world around it: the terminal, the
// shell's job control and the kernel's answers. After every step the
// properties that a person at the terminal relies on must hold.
#include "macchina_pausa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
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
    tasto,
    inizio_di_tasto,
    resto_del_tasto,
    tempo,
    riaggancio,
    sigterm,
    sigpipe,
    sigtstp,
    sigttin,
    sigttou,
    sigcont,
    sigtstp_e_sigcont,
    sigstop,
    cambia_impostazioni,
    bg,
    fg,
    scrive_tutto,
    scrive_un_byte,
    scrittura_con_sigpipe,
    scrittura_con_sigxfsz,
};
constexpr std::array tutti_i_fatti = {
    fatto::tasto,
    fatto::inizio_di_tasto,
    fatto::resto_del_tasto,
    fatto::tempo,
    fatto::riaggancio,
    fatto::sigterm,
    fatto::sigpipe,
    fatto::sigtstp,
    fatto::sigttin,
    fatto::sigttou,
    fatto::sigcont,
    fatto::sigtstp_e_sigcont,
    fatto::sigstop,
    fatto::cambia_impostazioni,
    fatto::bg,
    fatto::fg,
    fatto::scrive_tutto,
    fatto::scrive_un_byte,
    fatto::scrittura_con_sigpipe,
    fatto::scrittura_con_sigxfsz,
};

struct scenario {
    bool ttin_ignorato;
    bool ttou_ignorato;
    bool senza_errori;         // no standard error: the line cannot show
    bool orfano;               // an orphaned process group: the system drops every stop
    bool cambiate_prima;       // stopped before the pause held its signals, and the settings changed meanwhile
    bool errori_pieni;         // standard error cannot take the line's end at once
    bool ttou_tenuto = false;  // the calls on the terminal made with SIGTTOU held (the kernel lets them through)
};

// The world around the machine, and the checks on what the machine does.
struct mondo {
    scenario sc;
    macchina m;
    int terminale = 1;  // 0: the pause's mode; n > 0: the user's settings, version n
    int utente = 1;     // the version the user set last
    int tenute = 1;     // the version the caller keeps, to put back
    bool primo_piano = true;
    bool fermo = false;
    bool fermato_dalla_pausa = false;
    bool finito = false;
    int terminato_da = 0;
    std::vector<int> propri;   // signals raised by the pause's own writes, still pending
    int da_fuori = 0;          // the signal from outside being given now
    bool stop_dovuto = false;  // a stop came (or the kernel refused the terminal) and no CONT since
    bool tasto_dato = false;   // the key, or a hang-up, has been given
    bool non_puo_essere_pausa = false;
    bool riga_dovuta;  // the line must show at the next mode taken
    bool riga_fallita = false;
    std::string errore;

    explicit mondo(const scenario& s)
        : sc(s),
          m({.lunghezza_riga = s.senza_errori ? 0 : lunghezza_riga,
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
        controlla();
    }

    void sbaglia(const std::string& che) {
        if (errore.empty()) {
            errore = che;
        }
    }

    [[nodiscard]] bool in_corso() const { return !finito && terminato_da == 0 && !fermo; }

    void dai(const macchina::evento& e) { esegui(m.passo(e)); }

    void esegui(const macchina::azioni& azioni) {
        for (const macchina::azione& a : azioni) {
            switch (a.che) {
            case tipo_azione::rileggi:
                if (terminale != 0) {
                    tenute = terminale;
                }
                break;
            case tipo_azione::prendi_il_modo:
            case tipo_azione::prendi_il_modo_svuotando: {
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
                dai({.che = tipo_evento::modo, .e = e});
                if (e == macchina::esito::fatto && m.in_fase() == macchina::fase::attesa && riga_dovuta &&
                    !riga_fallita) {
                    if (!m.riga_da_scrivere() || m.scritti() != 0) {
                        sbaglia("the mode was taken and the line is not to be shown whole");
                    }
                    riga_dovuta = false;
                }
                break;
            }
            case tipo_azione::rimetti:
                if (primo_piano || sc.ttou_tenuto) {
                    terminale = tenute;
                }
                break;
            case tipo_azione::svuota_ingresso:
            case tipo_azione::aspetta_il_resto:
                break;
            case tipo_azione::scrivi_fine_riga:
                dai(sc.errori_pieni ? macchina::evento{.che = tipo_evento::errori_non_pronti}
                                    : macchina::evento{.che = tipo_evento::scritto, .numero = 1});
                break;
            case tipo_azione::scarta:
                propri.erase(std::remove(propri.begin(), propri.end(), a.numero), propri.end());
                break;
            case tipo_azione::fermati:
                if ((a.numero == TTIN && sc.ttin_ignorato) || (a.numero == TTOU && sc.ttou_ignorato)) {
                    sbaglia("stopped by a signal that was ignored");
                }
                if (!stop_dovuto) {
                    sbaglia("stopped, though a CONT came after the stop");
                }
                stop_dovuto = false;
                if (sc.orfano) {
                    dai({.che = tipo_evento::dopo_lo_stop, .fermato = false});
                } else {
                    fermo = fermato_dalla_pausa = true;
                }
                break;
            case tipo_azione::termina:
                if (a.numero != da_fuori || genere_di(a.numero) != macchina::genere::fine) {
                    sbaglia("ended by a signal that did not come from outside to end it");
                }
                terminato_da = a.numero;
                break;
            case tipo_azione::fine:
                if (!tasto_dato && !non_puo_essere_pausa) {
                    sbaglia("ended with no key");
                }
                finito = true;
                break;
            }
        }
    }

    // One wait that returns with these signals: first any that the
    // pause's own writes left pending, which the wait lets through too.
    void segnali(std::initializer_list<int> da_dare) {
        const std::vector<int> in_attesa = propri;
        propri.clear();
        for (const int s : in_attesa) {
            da_fuori = 0;
            dai({.che = tipo_evento::segnale, .numero = s, .g = genere_di(s)});
        }
        for (const int s : da_dare) {
            da_fuori = s;
            const bool ignorato = (s == TTOU && sc.ttou_ignorato) || (s == TTIN && sc.ttin_ignorato);
            if (genere_di(s) == macchina::genere::sospensione && !ignorato) {
                stop_dovuto = true;
            }
            if (s == CONT) {
                stop_dovuto = false;
            }
            if (s == TTIN && sc.ttin_ignorato) {
                continue;  // no handler: it never reaches the pause
            }
            dai({.che = tipo_evento::segnale, .numero = s, .g = genere_di(s)});
        }
        da_fuori = 0;
        dai({.che = tipo_evento::segnali_visti});
    }

    // The job goes on after a stop, in the foreground or not.
    void continua(bool in_primo_piano) {
        primo_piano = in_primo_piano;
        fermo = false;
        riga_dovuta = !sc.senza_errori && !riga_fallita;
        if (fermato_dalla_pausa) {
            fermato_dalla_pausa = false;
            dai({.che = tipo_evento::dopo_lo_stop, .fermato = true});
        } else {
            segnali({CONT});  // after SIGSTOP: the CONT reaches the handler
        }
    }

    // Whether f can happen now, and then makes it happen.
    bool accade(fatto f) {
        const macchina::attesa a = m.cosa_attendere();
        const bool aspetta = in_corso() && (a.tasto || a.riga);
        const bool tasti = aspetta && primo_piano;
        switch (f) {
        case fatto::tasto:
        case fatto::inizio_di_tasto:
            if (!tasti || m.in_fase() != macchina::fase::attesa) {
                return false;
            }
            if (f == fatto::tasto) {
                tasto_dato = true;
            }
            dai({.che = tipo_evento::byte_letti, .numero = f == fatto::tasto ? 'q' : 0x1b});
            return true;
        case fatto::resto_del_tasto:
        case fatto::tempo:
            if (!tasti || !a.a_tempo) {
                return false;
            }
            tasto_dato = true;  // the key has begun: whatever follows completes it
            dai({.che = f == fatto::tempo ? tipo_evento::tempo_scaduto : tipo_evento::byte_letti, .numero = '['});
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
            constexpr std::array uno = {TERM, PIPE, TSTP, TTIN, TTOU, CONT};
            if (f == fatto::sigtstp_e_sigcont) {
                segnali({TSTP, CONT});
            } else {
                segnali({uno[static_cast<std::size_t>(f) - static_cast<std::size_t>(fatto::sigterm)]});
            }
            return true;
        }
        case fatto::sigstop:
            if (!aspetta || sc.orfano) {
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
            if (!fermo) {
                return false;
            }
            continua(f == fatto::fg);
            return true;
        case fatto::scrive_tutto:
        case fatto::scrive_un_byte:
        case fatto::scrittura_con_sigpipe:
        case fatto::scrittura_con_sigxfsz: {
            if (!in_corso() || !a.riga) {
                return false;
            }
            macchina::evento e{.che = tipo_evento::scritto};
            if (f == fatto::scrive_tutto) {
                e.numero = static_cast<int>(lunghezza_riga - m.scritti());
            } else if (f == fatto::scrive_un_byte) {
                e.numero = 1;
            } else {
                e.fallito = true;
                e.proprio = f == fatto::scrittura_con_sigpipe ? PIPE : XFSZ;
                propri.push_back(e.proprio);
                riga_fallita = true;
            }
            dai(e);
            return true;
        }
        }
        return false;
    }

    void controlla() {
        const bool fermo_o_finito = fermo || finito || terminato_da != 0;
        if ((fermo_o_finito || !primo_piano) && terminale != utente) {
            sbaglia("the terminal does not hold the user's settings (version " + std::to_string(utente) + ") but " +
                    (terminale == 0 ? std::string("the pause's mode") : "version " + std::to_string(terminale)));
        }
        if (in_corso() && !m.cosa_attendere().tasto) {
            sbaglia("neither waiting for the key, stopped nor over");
        }
        if (finito != (m.in_fase() == macchina::fase::finita)) {
            sbaglia(finito ? "the end given, and the pause goes on waiting" : "over, with no end given");
        }
        if (riga_fallita && m.cosa_attendere().riga) {
            sbaglia("the line written again after its write failed");
        }
    }
};

std::string in_parole(const std::vector<fatto>& storia) {
    constexpr std::array nomi = {"tasto",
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
                                 "scrive_tutto",
                                 "scrive_un_byte",
                                 "scrittura_con_sigpipe",
                                 "scrittura_con_sigxfsz"};
    std::string s;
    for (const fatto f : storia) {
        s += std::string(s.empty() ? "" : ", ") + nomi[static_cast<std::size_t>(f)];
    }
    return s.empty() ? "(the start)" : s;
}

// Every sequence of up to profondita facts from w; the first that breaks a
// property, in words, or "" when none does. conta counts the sequences.
std::string esplora(const mondo& w, int profondita, std::vector<fatto>& storia, long& conta) {
    if (!w.errore.empty()) {
        return in_parole(storia) + ": " + w.errore;
    }
    ++conta;
    if (profondita == 0 || w.finito || w.terminato_da != 0) {
        return "";
    }
    for (const fatto f : tutti_i_fatti) {
        mondo dopo = w;
        if (!dopo.accade(f)) {
            continue;
        }
        dopo.controlla();
        storia.push_back(f);
        std::string trovato = esplora(dopo, profondita - 1, storia, conta);
        storia.pop_back();
        if (!trovato.empty()) {
            return trovato;
        }
    }
    return "";
}

constexpr int profondita = 6;

// Every scenario: ignored stops, no standard error, an orphaned job, the
// settings changed before the hold, standard error full at the line's end.
std::vector<scenario> ogni_scenario() {
    std::vector<scenario> tutti;
    for (int bit = 0; bit < 64; ++bit) {
        tutti.push_back(
            {(bit & 1) != 0, (bit & 2) != 0, (bit & 4) != 0, (bit & 8) != 0, (bit & 16) != 0, (bit & 32) != 0});
    }
    return tutti;
}

TEST(macchina_pausa, ogni_sequenza_di_eventi) {
    long conta = 0;
    const std::vector<scenario> scenari = ogni_scenario();
    for (const scenario& sc : scenari) {
        std::vector<fatto> storia;
        const std::string trovato = esplora(mondo(sc), profondita, storia, conta);
        EXPECT_EQ(trovato, "") << "TTIN ignored " << sc.ttin_ignorato << ", TTOU ignored " << sc.ttou_ignorato
                               << ", no stderr " << sc.senza_errori << ", orphaned " << sc.orfano
                               << ", settings changed before the hold " << sc.cambiate_prima
                               << ", standard error full at the line's end " << sc.errori_pieni;
    }
    EXPECT_GT(conta, 100000) << "too few sequences to mean much";
    std::printf("%ld sequences of up to %d events, in %zu scenarios\n", conta, profondita, scenari.size());
}

// The check itself can fail: with the calls on the terminal made with
// SIGTTOU held, the kernel lets a job in the background set the pause's
// mode, and the enumeration finds it.
TEST(macchina_pausa, trova_il_modo_preso_in_sottofondo) {
    long conta = 0;
    std::vector<fatto> storia;
    scenario sc{};
    sc.ttou_tenuto = true;
    const std::string trovato = esplora(mondo(sc), profondita, storia, conta);
    EXPECT_NE(trovato.find("does not hold the user's settings"), std::string::npos) << trovato;
}

// The first line of the pause's output is the line, whole, and after the
// key its end: one step at a time, as the driver sees it.
TEST(macchina_pausa, un_tasto_dopo_la_riga) {
    macchina m({.lunghezza_riga = lunghezza_riga, .sigttin = TTIN, .sigttou = TTOU});
    const macchina::azioni inizio = m.inizia();
    ASSERT_EQ(inizio.quante, 2U);
    EXPECT_EQ(inizio.elenco[0].che, tipo_azione::rileggi);
    EXPECT_EQ(inizio.elenco[1].che, tipo_azione::prendi_il_modo_svuotando);
    EXPECT_EQ(m.passo({.che = tipo_evento::modo}).quante, 0U);
    EXPECT_TRUE(m.cosa_attendere().riga && m.cosa_attendere().tasto && !m.cosa_attendere().a_tempo);
    m.passo({.che = tipo_evento::scritto, .numero = static_cast<int>(lunghezza_riga)});
    const macchina::azioni tasto = m.passo({.che = tipo_evento::byte_letti, .numero = 'q'});
    ASSERT_EQ(tasto.quante, 3U);
    EXPECT_EQ(tasto.elenco[0].che, tipo_azione::svuota_ingresso);
    EXPECT_EQ(tasto.elenco[1].che, tipo_azione::rimetti);
    EXPECT_EQ(tasto.elenco[2].che, tipo_azione::scrivi_fine_riga);
    EXPECT_EQ(m.passo({.che = tipo_evento::scritto, .numero = 1}).elenco[0].che, tipo_azione::fine);
    EXPECT_EQ(m.in_fase(), macchina::fase::finita);
}

// Without standard error there is no line to show, nor its end to write.
TEST(macchina_pausa, senza_errori_niente_riga) {
    macchina m({.lunghezza_riga = 0, .sigttin = TTIN, .sigttou = TTOU});
    m.inizia();
    m.passo({.che = tipo_evento::modo});
    EXPECT_FALSE(m.cosa_attendere().riga);
    const macchina::azioni tasto = m.passo({.che = tipo_evento::byte_letti, .numero = 'q'});
    ASSERT_EQ(tasto.quante, 3U);
    EXPECT_EQ(tasto.elenco[2].che, tipo_azione::fine);
    EXPECT_EQ(m.in_fase(), macchina::fase::finita);
}

// A key of several bytes: a lead byte waits for the rest; 64 reads of it
// at most, and the key is whole.
TEST(macchina_pausa, un_tasto_di_piu_byte) {
    for (const int primo : {0x1b, 0xc3, 0xe2, 0xf0}) {
        macchina m({.lunghezza_riga = lunghezza_riga, .sigttin = TTIN, .sigttou = TTOU});
        m.inizia();
        m.passo({.che = tipo_evento::modo});
        EXPECT_EQ(m.passo({.che = tipo_evento::byte_letti, .numero = primo}).elenco[0].che,
                  tipo_azione::aspetta_il_resto);
        EXPECT_TRUE(m.cosa_attendere().a_tempo) << primo;
        for (int letture = 2; letture < macchina::letture_massime; ++letture) {
            m.passo({.che = tipo_evento::byte_letti, .numero = 'x'});
        }
        EXPECT_EQ(m.in_fase(), macchina::fase::coda_del_tasto) << primo;
        EXPECT_EQ(m.passo({.che = tipo_evento::byte_letti, .numero = 'x'}).elenco[0].che, tipo_azione::svuota_ingresso);
    }
    for (const int primo : {0x00, 0x1a, 0x1c, 0x7f, 0x80, 0xbf}) {
        macchina m({.lunghezza_riga = lunghezza_riga, .sigttin = TTIN, .sigttou = TTOU});
        m.inizia();
        m.passo({.che = tipo_evento::modo});
        EXPECT_EQ(m.passo({.che = tipo_evento::byte_letti, .numero = primo}).elenco[0].che,
                  tipo_azione::svuota_ingresso)
            << primo;
    }
}

}  // namespace
}  // namespace spesa
