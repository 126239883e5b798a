#include "macchina_pausa.hpp"

namespace spesa {

using fa = macchina_pausa::azione::tipo;
using accade = macchina_pausa::evento::tipo;

// The settings are read here, once the caller holds the pause's signals: a
// stop before the hold would let the user change them at the shell.
macchina_pausa::azioni macchina_pausa::inizia() noexcept {
    fase_ = fase::preparazione;
    return azioni().e({fa::rileggi}).e({fa::prendi_il_modo_svuotando});
}

macchina_pausa::attesa macchina_pausa::cosa_attendere() const noexcept {
    return {nel_modo(), nel_modo() && riga_da_scrivere(), fase_ == fase::coda_del_tasto};
}

macchina_pausa::azioni macchina_pausa::passo(const evento& e) noexcept {
    if (fase_ == fase::finita || fase_ == fase::terminata) {
        return {};
    }
    switch (e.che) {
    case accade::segnale:
        return segnale(e.numero, e.g);
    case accade::segnali_visti:
        if (fase_ != fase::sospesa) {
            return {};
        }
        // Only now: a CONT among this wait's signals, after the stop, has
        // undone it, and a stop then would wait for a CONT that is gone.
        fase_ = fase::ferma;
        return azioni().e({fa::fermati, stop_});
    case accade::modo:
        return fase_ == fase::preparazione ? modo(e.e) : azioni();
    case accade::byte_letti:
        return byte_letti(e.numero);
    case accade::tempo_scaduto:
    case accade::ingresso_finito:
        return nel_modo() ? chiudi() : azioni();
    case accade::scritto:
        return scritto(e);
    case accade::errori_non_pronti:
        if (fase_ != fase::chiusura) {
            return {};
        }
        fase_ = fase::finita;
        return azioni().e({fa::fine});
    case accade::dopo_lo_stop:
        // A stop undone before it was taken, or dropped by the system (an
        // orphaned process group), showed nothing of the shell's.
        return fase_ == fase::ferma ? riprendi(e.fermato) : azioni();
    }
    return {};
}

macchina_pausa::azioni macchina_pausa::modo(esito e) noexcept {
    if (e == esito::fatto) {
        fase_ = fase::attesa;
        return {};
    }
    if (e == esito::sottofondo && !avvio_.ttin_ignorato) {
        fase_ = fase::ferma;  // as a read of the terminal would stop it, until fg
        return azioni().e({fa::fermati, avvio_.sigttin});
    }
    fase_ = fase::finita;  // it cannot have the terminal, nor stop to wait for it
    return azioni().e({fa::rimetti}).e({fa::fine});
}

// The user may have changed the settings at the shell while the job was
// stopped; under the shell's lines the line shows once more.
macchina_pausa::azioni macchina_pausa::riprendi(bool riga_di_nuovo) noexcept {
    if (riga_di_nuovo && !riga_fallita_) {
        scritti_ = 0;
    }
    fase_ = fase::preparazione;
    return azioni().e({fa::rileggi}).e({fa::prendi_il_modo});
}

macchina_pausa::azioni macchina_pausa::segnale(int numero, genere g) noexcept {
    if (g == genere::fine) {
        const bool nel = nel_modo();
        fase_ = fase::terminata;
        return nel ? azioni().e({fa::rimetti}).e({fa::termina, numero}) : azioni().e({fa::termina, numero});
    }
    if (g == genere::ripresa) {
        // After the stop: undone before it was taken. Alone: after SIGSTOP,
        // which no handler sees, or from outside.
        return fase_ == fase::sospesa ? riprendi(false) : nel_modo() ? riprendi(true) : azioni();
    }
    // SIGTTOU has the handler even when ignored, so that the kernel refuses
    // the terminal to a job in the background; one from outside stays ignored.
    if (numero == avvio_.sigttou && avvio_.ttou_ignorato) {
        return {};
    }
    const bool nel = nel_modo();
    if (nel || fase_ == fase::sospesa) {
        fase_ = fase::sospesa;
        stop_ = numero;
    }
    return nel ? azioni().e({fa::rimetti}) : azioni();
}

// A key can send more than one byte: an escape sequence (an arrow) or a
// letter of several bytes in UTF-8. What comes within a moment is the same key.
macchina_pausa::azioni macchina_pausa::byte_letti(int primo) noexcept {
    if (fase_ == fase::attesa && primo != 0x1b && primo < 0xc0) {
        return chiudi();
    }
    if (fase_ == fase::attesa) {
        fase_ = fase::coda_del_tasto;
        letture_ = 0;
    }
    if (fase_ != fase::coda_del_tasto) {
        return {};
    }
    return ++letture_ == letture_massime ? chiudi() : azioni().e({fa::aspetta_il_resto});
}

// The key is whole. What is still queued came with it (the rest of a paste)
// and is dropped before the settings go back, so that the shell never reads
// it; the line's end follows once the whole line has shown.
macchina_pausa::azioni macchina_pausa::chiudi() noexcept {
    const bool fine_riga = !riga_fallita_ && avvio_.lunghezza_riga > 0 && scritti_ == avvio_.lunghezza_riga;
    fase_ = fine_riga ? fase::chiusura : fase::finita;
    return azioni().e({fa::svuota_ingresso}).e({fa::rimetti}).e({fine_riga ? fa::scrivi_fine_riga : fa::fine});
}

// Whatever a write of the pause's own raises (SIGPIPE, SIGXFSZ) is that
// write's failure, not a reason to end the pause: the line is a courtesy.
macchina_pausa::azioni macchina_pausa::scritto(const evento& e) noexcept {
    azioni a;
    if (e.proprio != 0) {
        a.e({fa::scarta, e.proprio});
    }
    if (fase_ == fase::chiusura) {
        fase_ = fase::finita;
        a.e({fa::fine});
    } else if (nel_modo()) {
        riga_fallita_ = riga_fallita_ || e.fallito;
        scritti_ += e.fallito ? 0 : static_cast<std::size_t>(e.numero);
    }
    return a;
}

}  // namespace spesa
