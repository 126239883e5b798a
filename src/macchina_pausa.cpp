#include "macchina_pausa.hpp"

namespace spesa {

using fa = macchina_pausa::azione::tipo;
using accade = macchina_pausa::evento::tipo;

// The settings are read here, once the caller holds the pause's signals: a
// stop before the hold would let the user change them at the shell.
macchina_pausa::azioni macchina_pausa::inizia() noexcept {
    fase_ = fase::preparazione;
    return azioni().e({fa::rileggi}).e({fa::prendi_il_modo});
}

macchina_pausa::attesa macchina_pausa::cosa_attendere() const noexcept {
    return {.tasto = nel_modo(),
            .riga = nel_modo() && riga_da_scrivere(),
            .a_tempo = fase_ == fase::coda_del_tasto,
            .ripresa = true};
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
    case accade::pronti:
        return pronti(e);
    case accade::byte_letti:
        return byte_letti(e.numero);
    case accade::tempo_scaduto:
    case accade::ingresso_finito:
        return nel_modo() ? chiudi() : azioni();
    case accade::scritto:
        return scritto(e);
    case accade::dopo_lo_stop:
        // A stop undone before it was taken, or dropped by the system (an
        // orphaned process group), showed nothing of the shell's.
        return fase_ == fase::ferma ? riprendi(e.fermato) : azioni();
    }
    return {};
}

// Each time the mode is taken, what was typed before the line showed is
// dropped: at the start, and after a resume, where the shell leaves what
// was typed after fg.
macchina_pausa::azioni macchina_pausa::modo(esito e) noexcept {
    if (e == esito::fatto) {
        fase_ = fase::attesa;
        return azioni().e({fa::svuota_ingresso});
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
        di_nuovo_ = di_nuovo_ || scritti_ > 0;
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

// The line first, then the key: a key that ends the pause finds the line
// as far as it has gone. A write that lets the signals through is alone in
// its step: what came during it is given before the key is read.
macchina_pausa::azioni macchina_pausa::pronti(const evento& e) const noexcept {
    azioni a;
    if (!nel_modo()) {
        return a;
    }
    if (e.errori && riga_da_scrivere()) {
        a.e({.che = fa::scrivi_riga,
             .numero = static_cast<int>(scritti_),
             .di_nuovo = di_nuovo_,
             .tra_i_segnali = avvio_.riga_bloccante});
        if (avvio_.riga_bloccante) {
            return a;
        }
    }
    if (e.tastiera) {
        a.e({fa::leggi_il_tasto});
    }
    return a;
}

// A key can send more than one byte: an escape sequence (an arrow) or a
// letter of several bytes in UTF-8. What comes within a moment of its first
// byte is the same key, read however it arrives; the moment ends it, even
// in a stream that never pauses.
macchina_pausa::azioni macchina_pausa::byte_letti(int primo) noexcept {
    if (fase_ != fase::attesa) {
        return {};
    }
    if (primo != 0x1b && primo < 0xc0) {
        return chiudi();
    }
    fase_ = fase::coda_del_tasto;
    return azioni().e({fa::aspetta_il_resto});
}

// The key is whole. What is still queued came with it (the rest of a paste)
// and is dropped before the settings go back, so that the shell never reads
// it; the line's end is due once the whole line has shown, then or before
// a resume: the row still holds it where nothing was written over it.
macchina_pausa::azioni macchina_pausa::chiudi() noexcept {
    const bool a_capo = !riga_fallita_ && intera_;
    fase_ = fase::finita;
    return azioni().e({fa::svuota_ingresso}).e({fa::rimetti}).e({.che = fa::fine, .a_capo = a_capo});
}

// Whatever a write of the pause's own raises (SIGPIPE, SIGXFSZ) is that
// write's failure, not a reason to end the pause: the line is a courtesy.
macchina_pausa::azioni macchina_pausa::scritto(const evento& e) noexcept {
    azioni a;
    if (e.proprio != 0) {
        a.e({fa::scarta, e.proprio});
    }
    if (nel_modo()) {
        riga_fallita_ = riga_fallita_ || e.fallito;
        scritti_ += e.fallito ? 0 : static_cast<std::size_t>(e.numero);
        intera_ = intera_ || scritti_ == da_mostrare();  // a write comes only when the line has bytes
    }
    return a;
}

}  // namespace spesa
