// The decisions of the pause on a terminal, apart from the calls that carry
// them out: one phase, one event at a time, and the actions that follow.
// It makes no system call, so that every sequence of events can be tried
// in memory; src/piattaforma/pausa_posix.cpp makes the calls and gives it
// what they returned.
#pragma once

#include <array>
#include <cstddef>

namespace spesa {

class macchina_pausa {
public:
    enum class fase : unsigned char {
        preparazione,    // the mode is being taken: the answer to prendi_il_modo comes next
        attesa,          // in the mode: the key is awaited, and the line written while there is room
        coda_del_tasto,  // in the mode: a key of several bytes has begun, the rest comes within a moment
        sospesa,         // the settings are back: the stop is taken once this wait's signals are all given
        ferma,           // stopped: dopo_lo_stop comes next
        chiusura,        // the key is whole and the settings back: the line's end, written or not, comes next
        finita,          // over: the caller returns
        terminata,       // the process ends by a signal
    };

    // What a signal of the pause's table does when nobody handles it.
    enum class genere : unsigned char { fine, sospensione, ripresa };

    // How a call that sets the terminal went: done; refused because the
    // job is in the background (the kernel's SIGTTOU); failed otherwise
    // (an orphaned job in the background, a terminal gone).
    enum class esito : unsigned char { fatto, sottofondo, fallito };

    struct evento {
        enum class tipo : unsigned char {
            segnale,            // numero, of that genere, in the order the signals came
            segnali_visti,      // every signal of this wait has been given
            modo,               // prendi_il_modo went as esito says
            byte_letti,         // a read of the key gave bytes, the first of them primo
            tempo_scaduto,      // the rest of the key did not come within its moment
            ingresso_finito,    // the read found no more input: hung up
            scritto,            // the write asked for wrote quanti bytes, or failed; proprio is a signal it raised
            errori_non_pronti,  // standard error could not take the line's end at once
            dopo_lo_stop,       // fermati returned; fermato when the job did stop, and a CONT resumed it
        };
        tipo che;
        int numero = 0;
        genere g = genere::fine;
        esito e = esito::fatto;
        unsigned char primo = 0;
        std::size_t quanti = 0;
        bool fallito = false;
        int proprio = 0;
        bool fermato = false;
    };

    struct azione {
        enum class tipo : unsigned char {
            rileggi,           // read the terminal's settings; keep them unless they are the pause's mode
            prendi_il_modo,    // the pause's mode, made of the settings kept; svuota: drop what was typed ahead first
            rimetti,           // the settings kept back on the terminal
            svuota_ingresso,   // drop what is still queued of the key's burst
            aspetta_il_resto,  // the rest of the key within a moment from now
            scrivi_fine_riga,  // the line's end, if standard error takes it at once
            scarta,            // drop the pending signal numero: a write of the pause's own raised it
            fermati,           // stop by the default action of numero, until CONT
            termina,           // end the process by the default action of numero
            fine,              // the pause is over
        };
        tipo che;
        int numero = 0;
        bool svuota = false;
    };

    struct azioni {
        std::array<azione, 4> elenco{};
        std::size_t quante = 0;
        void aggiungi(azione a) noexcept { elenco[quante++] = a; }
        [[nodiscard]] const azione* begin() const noexcept { return elenco.data(); }
        [[nodiscard]] const azione* end() const noexcept { return elenco.data() + quante; }
    };

    // What the wait is for: the key, room for the line, and whether it
    // ends when the key's moment passes.
    struct attesa {
        bool tasto = false;
        bool riga = false;
        bool a_tempo = false;
    };

    struct avvio {
        std::size_t lunghezza_riga = 0;  // 0: no standard error to show it on
        int sigttin = 0;                 // the number that stops a job in the background
        int sigttou = 0;
        bool ttin_ignorato = false;      // ignored or held when the pause began: the job cannot stop by it
        bool ttou_ignorato = false;
    };

    explicit macchina_pausa(const avvio& a) noexcept;

    // The first actions: the settings read, with the pause's signals held,
    // then the mode.
    azioni inizia() noexcept;
    azioni passo(const evento& e) noexcept;

    [[nodiscard]] fase in_fase() const noexcept { return fase_; }
    [[nodiscard]] attesa cosa_attendere() const noexcept;
    [[nodiscard]] bool riga_da_scrivere() const noexcept { return !riga_fallita_ && scritti_ < avvio_.lunghezza_riga; }
    [[nodiscard]] std::size_t scritti() const noexcept { return scritti_; }

    // The most reads that one key may take before it counts as whole.
    static constexpr int letture_massime = 64;

private:
    azioni segnale(int numero, genere g) noexcept;
    azioni modo(esito e) noexcept;
    azioni byte_letti(unsigned char primo) noexcept;
    azioni scritto(const evento& e) noexcept;
    azioni chiudi() noexcept;
    azioni riprendi() noexcept;
    [[nodiscard]] bool nel_modo() const noexcept { return fase_ == fase::attesa || fase_ == fase::coda_del_tasto; }

    avvio avvio_;
    fase fase_ = fase::preparazione;
    int stop_ = 0;                // the stop to take, in fase sospesa
    std::size_t scritti_ = 0;     // bytes of the line shown; lunghezza_riga once whole
    bool riga_fallita_ = false;   // a write of the line failed: it is not tried again
    int letture_ = 0;             // reads of the key so far, in fase coda_del_tasto
};

}  // namespace spesa
