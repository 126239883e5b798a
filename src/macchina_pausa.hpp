// The pause's decisions, apart from the calls that carry them out
// (piattaforma/pausa_posix.cpp): one phase, one event at a time, and the
// actions that follow. It makes no system call, so that every sequence of
// events can be tried in memory.
#pragma once

#include <array>
#include <cstddef>

namespace spesa {

class macchina_pausa {
public:
    enum class fase : unsigned char {
        preparazione,  // the answer to prendi_il_modo comes next
        attesa,        // in the mode: the key awaited (or the rest of one begun), the line written while there is room
        sospesa,       // the settings back: the stop is taken once this wait's signals are all given
        ferma,         // dopo_lo_stop comes next
        finita,
        terminata,  // the process ends by a signal
    };
    enum class genere : unsigned char { fine, sospensione, ripresa };  // what a signal does by default
    enum class esito : unsigned char { fatto, sottofondo, fallito };   // of a call that sets the terminal

    struct evento {
        enum class tipo : unsigned char {
            segnale,          // in the order the signals came; none within a key's moment, where they are held
            segnali_visti,    // every signal of this wait has been given
            modo,             // prendi_il_modo went as risultato says
            pronti,           // the wait found tastiera readable, errori writable, or both
            byte_letti,       // a read of the key found bytes
            tempo_scaduto,    // the key's moment has passed
            ingresso_finito,  // no more input: hung up
            scritto,          // numero bytes, or fallito; proprio: a signal the write raised
            dopo_lo_stop,     // fermati returned; fermato: the job did stop, and a CONT resumed it
        };
        tipo che;
        int numero = 0;
        genere g = genere::fine;
        esito risultato = esito::fatto;
        bool fallito = false;
        int proprio = 0;
        bool fermato = false;
        bool tastiera = false;
        bool errori = false;
    };

    struct azione {
        enum class tipo : unsigned char {
            rileggi,          // the settings afresh, kept unless they are the pause's mode
            prendi_il_modo,   // the pause's mode, at once
            svuota_ingresso,  // drop what is queued: typed ahead, or the rest of the key
            rimetti,          // the settings kept back on the terminal
            leggi_il_tasto,
            aspetta_il_resto,  // the key's moment: until a short quiet gap, and at most a cap from its first byte
            scrivi_riga,       // the line from byte numero, with the signals let through: a signal ends it
            scarta,            // drop the pending signal numero
            fermati,           // stop by numero's default action, until CONT
            termina,           // end by numero's default action
            a_capo,            // the line's end, if standard error takes it at once
            fine,              // the pause is over
        };
        tipo che;
        int numero = 0;
        bool di_nuovo = false;  // scrivi_riga: the line again, after one byte that starts a row to hold it
    };
    struct azioni {
        std::array<azione, 4> elenco{};
        std::size_t quante = 0;
        azioni& poi(azione a) noexcept {
            elenco[quante++] = a;
            return *this;
        }
        [[nodiscard]] const azione* begin() const noexcept { return elenco.data(); }
        [[nodiscard]] const azione* end() const noexcept { return elenco.data() + quante; }
    };

    struct attesa {  // what the wait is for
        bool tasto = false;
        bool riga = false;
        bool a_tempo = false;  // it ends when the key's moment passes
        bool segnali = false;  // it lets the pause's signals through: never within a key's moment
    };

    struct avvio {
        std::size_t lunghezza_riga = 0;  // 0: no standard error to show it on
        bool riga_su_terminale = false;  // standard error is a terminal, where the shell can write over the line
        int sigttin = 0;
        int sigttou = 0;
        bool ttin_ignorato = false;  // ignored or held at the start: the job cannot stop by it
        bool ttou_ignorato = false;
    };

    explicit macchina_pausa(const avvio& a) noexcept : avvio_(a) {}
    azioni inizia() noexcept;
    azioni passo(const evento& e) noexcept;
    [[nodiscard]] fase in_fase() const noexcept { return fase_; }
    [[nodiscard]] attesa cosa_attendere() const noexcept;
    [[nodiscard]] std::size_t scritti() const noexcept { return scritti_; }
    [[nodiscard]] bool riga_da_scrivere() const noexcept { return !riga_fallita_ && scritti_ < da_mostrare(); }

private:
    azioni segnale(int numero, genere g) noexcept;
    azioni modo(esito risultato) noexcept;
    azioni pronti(const evento& e) const noexcept;
    azioni byte_letti() noexcept;
    azioni scritto(const evento& e) noexcept;
    azioni chiudi() noexcept;
    azioni riprendi(bool riga_coperta) noexcept;
    [[nodiscard]] bool nel_modo() const noexcept { return fase_ == fase::attesa; }
    // The bytes of this showing: the line, and the byte before it when it
    // shows again.
    [[nodiscard]] std::size_t da_mostrare() const noexcept { return avvio_.lunghezza_riga + (di_nuovo_ ? 1 : 0); }

    avvio avvio_;
    fase fase_ = fase::preparazione;
    int stop_ = 0;             // in fase sospesa, the stop to take
    std::size_t scritti_ = 0;  // bytes of this showing written
    bool di_nuovo_ = false;    // some of the line has shown before: it starts a row again
    bool intera_ = false;      // the whole line has shown
    bool riga_fallita_ = false;
    bool tasto_iniziato_ = false;  // the key's first byte is read: its moment has begun, and ends the pause
};

}  // namespace spesa
