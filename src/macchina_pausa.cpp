#include "macchina_pausa.hpp"

namespace spesa {

using tipo_azione = macchina_pausa::azione::tipo;
using tipo_evento = macchina_pausa::evento::tipo;

// The settings are read here, once the caller holds the pause's signals: a
// stop before the hold would let the user change them at the shell.
macchina_pausa::azioni macchina_pausa::inizia() noexcept {
    fase_ = fase::preparazione;
    return azioni().poi({tipo_azione::rileggi}).poi({tipo_azione::prendi_il_modo});
}

// Within a key's moment the signals stay held: it is short and ends the
// pause, and a signal then acts as after the pause, the key whole and
// dropped, the settings back. Nor does the line show: the key is pressed.
macchina_pausa::attesa macchina_pausa::cosa_attendere() const noexcept {
    const bool nel_tasto = nel_modo() && tasto_iniziato_;
    const bool riga = nel_modo() && !nel_tasto && riga_da_scrivere();
    return {.tasto = nel_modo(), .riga = riga, .a_tempo = nel_tasto, .segnali = !nel_tasto};
}

macchina_pausa::azioni macchina_pausa::passo(const evento& e) noexcept {
    if (fase_ == fase::finita || fase_ == fase::terminata) {
        return {};
    }
    switch (e.che) {
    case tipo_evento::segnale:
        return segnale(e.numero, e.g);
    case tipo_evento::segnali_visti:
        if (fase_ != fase::sospesa) {
            return {};
        }
        // Only now: a CONT among this wait's signals, after the stop, has
        // undone it, and a stop then would wait for a CONT that is gone.
        fase_ = fase::ferma;
        return azioni().poi({tipo_azione::fermati, stop_});
    case tipo_evento::modo:
        return fase_ == fase::preparazione ? modo(e.risultato) : azioni();
    case tipo_evento::pronti:
        return pronti(e);
    case tipo_evento::byte_letti:
        return byte_letti();
    case tipo_evento::tempo_scaduto:
    case tipo_evento::ingresso_finito:
        return nel_modo() ? chiudi() : azioni();
    case tipo_evento::scritto:
        return scritto(e);
    case tipo_evento::dopo_lo_stop:
        // A stop dropped by the system (an orphaned process group) showed
        // nothing of the shell's.
        return fase_ == fase::ferma ? riprendi(e.fermato) : azioni();
    }
    return {};
}

// Each time the mode is taken, what was typed before the line showed is
// dropped: at the start, and after a resume, where the shell leaves what
// was typed after fg.
macchina_pausa::azioni macchina_pausa::modo(esito risultato) noexcept {
    if (risultato == esito::fatto) {
        fase_ = fase::attesa;
        return azioni().poi({tipo_azione::svuota_ingresso});
    }
    if (risultato == esito::sottofondo && !avvio_.ttin_ignorato) {
        fase_ = fase::ferma;  // as a read of the terminal would stop it, until fg
        return azioni().poi({tipo_azione::fermati, avvio_.sigttin});
    }
    fase_ = fase::finita;  // it cannot have the terminal, nor stop to wait for it
    return azioni().poi({tipo_azione::rimetti}).poi({tipo_azione::fine});
}

// The user may have changed the settings at the shell while the job was
// stopped. Where the shell may have written over the line (riga_coperta:
// the job was stopped), a terminal shows it once more; a file or a pipe
// holds it once already.
macchina_pausa::azioni macchina_pausa::riprendi(bool riga_coperta) noexcept {
    if (riga_coperta && avvio_.riga_su_terminale && !riga_fallita_) {
        di_nuovo_ = di_nuovo_ || scritti_ > 0;
        scritti_ = 0;
    }
    fase_ = fase::preparazione;
    return azioni().poi({tipo_azione::rileggi}).poi({tipo_azione::prendi_il_modo});
}

macchina_pausa::azioni macchina_pausa::segnale(int numero, genere g) noexcept {
    if (g == genere::fine) {
        const bool nel = nel_modo();
        fase_ = fase::terminata;
        return nel ? azioni().poi({tipo_azione::rimetti}).poi({tipo_azione::termina, numero})
                   : azioni().poi({tipo_azione::termina, numero});
    }
    if (g == genere::ripresa) {
        // After the stop: undone before it was taken, so nothing came over
        // the line. Alone: after SIGSTOP, which no handler sees, or from
        // outside, and the shell may have written.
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
    return nel ? azioni().poi({tipo_azione::rimetti}) : azioni();
}

// The line first, then the key: a key that ends the pause finds the line
// as far as it has gone. The line's write lets the signals through, so it
// is alone in its step: what came during it is given before the key is read.
macchina_pausa::azioni macchina_pausa::pronti(const evento& e) const noexcept {
    if (!nel_modo()) {
        return {};
    }
    if (e.errori && riga_da_scrivere()) {
        return azioni().poi(
            {.che = tipo_azione::scrivi_riga, .numero = static_cast<int>(scritti_), .di_nuovo = di_nuovo_});
    }
    return e.tastiera ? azioni().poi({tipo_azione::leggi_il_tasto}) : azioni();
}

// Every key has its moment, whatever its first byte: what keeps coming
// without a quiet gap is the same key (an arrow's escape sequence, a letter
// of several bytes, a paste that arrives in pieces), and the moment's cap
// ends it even in a stream that never pauses.
macchina_pausa::azioni macchina_pausa::byte_letti() noexcept {
    if (!nel_modo()) {
        return {};
    }
    tasto_iniziato_ = true;
    return azioni().poi({tipo_azione::aspetta_il_resto});
}

// The key is whole. What is still queued came with it and is dropped
// before the settings go back, so that the shell never reads it. The
// line's end is due once the whole line has shown (the row still holds it),
// and comes first: a look at a terminal whose queue was just emptied
// waits for the kernel to take in what keeps coming, a flood of keys.
macchina_pausa::azioni macchina_pausa::chiudi() noexcept {
    azioni a = !riga_fallita_ && intera_ ? azioni().poi({tipo_azione::a_capo}) : azioni();
    fase_ = fase::finita;
    return a.poi({tipo_azione::svuota_ingresso}).poi({tipo_azione::rimetti}).poi({tipo_azione::fine});
}

// Whatever a write of the pause's own raises (SIGPIPE, SIGXFSZ) is that
// write's failure, not a reason to end the pause: the line is a courtesy.
macchina_pausa::azioni macchina_pausa::scritto(const evento& e) noexcept {
    azioni a;
    if (e.proprio != 0) {
        a.poi({tipo_azione::scarta, e.proprio});
    }
    if (nel_modo()) {
        riga_fallita_ = riga_fallita_ || e.fallito;
        scritti_ += e.fallito ? 0 : static_cast<std::size_t>(e.numero);
        intera_ = intera_ || scritti_ == da_mostrare();  // a write comes only when the line has bytes
    }
    return a;
}

}  // namespace spesa
