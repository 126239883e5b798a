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
        preparazione,    // the answer to prendi_il_modo comes next
        attesa,          // in the mode: the key is awaited, the line written while there is room
        coda_del_tasto,  // in the mode: a key of several bytes has begun
        sospesa,         // the settings back: the stop is taken once this wait's signals are all given
        ferma,           // dopo_lo_stop comes next
        chiusura,        // the key whole, the settings back: the answer to scrivi_fine_riga comes next
        finita,
        terminata,  // the process ends by a signal
    };
    enum class genere : unsigned char { fine, sospensione, ripresa };  // what a signal does by default
    enum class esito : unsigned char { fatto, sottofondo, fallito };   // of a call that sets the terminal

    struct evento {
        enum class tipo : unsigned char {
            segnale,            // in the order the signals came
            segnali_visti,      // every signal of this wait has been given
            modo,               // prendi_il_modo went as e says
            byte_letti,         // a read of the key, numero its first byte
            tempo_scaduto,      // the rest of the key did not come within its moment
            ingresso_finito,    // no more input: hung up
            scritto,            // numero bytes, or fallito; proprio: a signal the write raised
            errori_non_pronti,  // standard error cannot take the line's end at once
            dopo_lo_stop,       // fermati returned; fermato: the job did stop, and a CONT resumed it
        };
        tipo che;
        int numero = 0;
        genere g = genere::fine;
        esito e = esito::fatto;
        bool fallito = false;
        int proprio = 0;
        bool fermato = false;
    };

    struct azione {
        enum class tipo : unsigned char {
            rileggi,                   // the settings afresh, kept unless they are the pause's mode
            prendi_il_modo_svuotando,  // what was typed ahead dropped, then the mode
            prendi_il_modo,
            rimetti,           // the settings kept back on the terminal
            svuota_ingresso,   // drop what is still queued of the key's burst
            aspetta_il_resto,  // the rest of the key within a moment from now
            scrivi_fine_riga,  // the line's end, if standard error takes it at once
            scarta,            // drop the pending signal numero
            fermati,           // stop by numero's default action, until CONT
            termina,           // end by numero's default action
            fine,
        };
        tipo che;
        int numero = 0;
    };
    struct azioni {
        std::array<azione, 3> elenco{};
        std::size_t quante = 0;
        azioni& e(azione a) noexcept {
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
    };

    struct avvio {
        std::size_t lunghezza_riga = 0;  // 0: no standard error to show it on
        int sigttin = 0;
        int sigttou = 0;
        bool ttin_ignorato = false;  // ignored or held at the start: the job cannot stop by it
        bool ttou_ignorato = false;
    };

    static constexpr int letture_massime = 64;  // reads of one key at most

    explicit macchina_pausa(const avvio& a) noexcept : avvio_(a) {}
    azioni inizia() noexcept;
    azioni passo(const evento& e) noexcept;
    [[nodiscard]] fase in_fase() const noexcept { return fase_; }
    [[nodiscard]] attesa cosa_attendere() const noexcept;
    [[nodiscard]] std::size_t scritti() const noexcept { return scritti_; }
    [[nodiscard]] bool riga_da_scrivere() const noexcept { return !riga_fallita_ && scritti_ < avvio_.lunghezza_riga; }

private:
    azioni segnale(int numero, genere g) noexcept;
    azioni modo(esito e) noexcept;
    azioni byte_letti(int primo) noexcept;
    azioni scritto(const evento& e) noexcept;
    azioni chiudi() noexcept;
    azioni riprendi(bool riga_di_nuovo) noexcept;
    [[nodiscard]] bool nel_modo() const noexcept { return fase_ == fase::attesa || fase_ == fase::coda_del_tasto; }

    avvio avvio_;
    fase fase_ = fase::preparazione;
    int stop_ = 0;             // in fase sospesa, the stop to take
    std::size_t scritti_ = 0;  // bytes of the line shown
    bool riga_fallita_ = false;
    int letture_ = 0;  // in fase coda_del_tasto, reads of the key so far
};

}  // namespace spesa
