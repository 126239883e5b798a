#include "macchina_pausa.hpp"

namespace spesa {

using tipo_azione = macchina_pausa::azione::tipo;
using tipo_evento = macchina_pausa::evento::tipo;

namespace {

macchina_pausa::azioni solo(macchina_pausa::azione a) noexcept {
    macchina_pausa::azioni elenco;
    elenco.aggiungi(a);
    return elenco;
}

}  // namespace

macchina_pausa::macchina_pausa(const avvio& a) noexcept : avvio_(a) {}

// The settings are read here, once the caller holds the pause's signals,
// and not before: a stop between an earlier read and the hold would let
// the user change them at the shell, and the old ones would come back. What
// was typed ahead is dropped just before the mode, so that only a key
// pressed once the line shows ends the pause.
macchina_pausa::azioni macchina_pausa::inizia() noexcept {
    fase_ = fase::preparazione;
    azioni a;
    a.aggiungi({tipo_azione::rileggi});
    a.aggiungi({.che = tipo_azione::prendi_il_modo, .svuota = true});
    return a;
}

macchina_pausa::attesa macchina_pausa::cosa_attendere() const noexcept {
    if (!nel_modo()) {
        return {};
    }
    return {.tasto = true, .riga = riga_da_scrivere(), .a_tempo = fase_ == fase::coda_del_tasto};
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
        // undone it already, and a stop then would wait for a CONT that is gone.
        fase_ = fase::ferma;
        return solo({tipo_azione::fermati, stop_});
    case tipo_evento::modo:
        return modo(e.e);
    case tipo_evento::byte_letti:
        return byte_letti(e.primo);
    case tipo_evento::tempo_scaduto:
    case tipo_evento::ingresso_finito:
        return nel_modo() ? chiudi() : azioni{};
    case tipo_evento::scritto:
        return scritto(e);
    case tipo_evento::errori_non_pronti:
        if (fase_ == fase::chiusura) {
            fase_ = fase::finita;
            return solo({tipo_azione::fine});
        }
        return {};
    case tipo_evento::dopo_lo_stop:
        if (fase_ != fase::ferma) {
            return {};
        }
        // A stop undone by a CONT before it was taken, or dropped by the
        // system (an orphaned process group), showed nothing in between.
        if (e.fermato && !riga_fallita_) {
            scritti_ = 0;  // under the shell's lines, the line once more
        }
        return riprendi();
    }
    return {};
}

macchina_pausa::azioni macchina_pausa::modo(esito e) noexcept {
    if (fase_ != fase::preparazione) {
        return {};
    }
    if (e == esito::fatto) {
        fase_ = fase::attesa;
        return {};
    }
    if (e == esito::sottofondo && !avvio_.ttin_ignorato) {
        // In the background: the job stops as a read of the terminal would
        // stop it, until fg.
        fase_ = fase::ferma;
        return solo({tipo_azione::fermati, avvio_.sigttin});
    }
    // It cannot have the terminal, and cannot stop to wait for it.
    fase_ = fase::finita;
    azioni a;
    a.aggiungi({tipo_azione::rimetti});
    a.aggiungi({tipo_azione::fine});
    return a;
}

// The user may have changed the settings at the shell while the job was
// stopped: they are read afresh before the mode is taken again.
macchina_pausa::azioni macchina_pausa::riprendi() noexcept {
    fase_ = fase::preparazione;
    azioni a;
    a.aggiungi({tipo_azione::rileggi});
    a.aggiungi({tipo_azione::prendi_il_modo});
    return a;
}

macchina_pausa::azioni macchina_pausa::segnale(int numero, genere g) noexcept {
    azioni a;
    switch (g) {
    case genere::fine:
        if (nel_modo()) {
            a.aggiungi({tipo_azione::rimetti});
        }
        a.aggiungi({tipo_azione::termina, numero});
        fase_ = fase::terminata;
        return a;
    case genere::sospensione:
        // SIGTTOU has the pause's handler even when it was ignored, so that
        // the kernel refuses the terminal to a job in the background; one
        // from outside then stays ignored.
        if (numero == avvio_.sigttou && avvio_.ttou_ignorato) {
            return a;
        }
        if (nel_modo()) {
            a.aggiungi({tipo_azione::rimetti});
            fase_ = fase::sospesa;
        }
        if (fase_ == fase::sospesa) {
            stop_ = numero;
        }
        return a;
    case genere::ripresa:
        if (fase_ == fase::sospesa) {
            return riprendi();  // the stop is undone before it was taken
        }
        if (nel_modo()) {
            // A CONT alone: after SIGSTOP, which no handler sees, or from
            // outside. The shell may have shown its lines and put its own
            // settings back: the settings afresh, the mode, the line.
            if (!riga_fallita_) {
                scritti_ = 0;
            }
            return riprendi();
        }
        return a;
    }
    return a;
}

// A key can send more than one byte: an escape sequence (an arrow key) or a
// letter of several bytes in UTF-8. What comes within a moment of the last
// byte is the same key.
macchina_pausa::azioni macchina_pausa::byte_letti(unsigned char primo) noexcept {
    if (fase_ == fase::attesa) {
        if (primo != 0x1b && primo < 0xc0) {
            return chiudi();  // a key of one byte
        }
        fase_ = fase::coda_del_tasto;
        letture_ = 1;
        return solo({tipo_azione::aspetta_il_resto});
    }
    if (fase_ == fase::coda_del_tasto) {
        if (++letture_ == letture_massime) {
            return chiudi();
        }
        return solo({tipo_azione::aspetta_il_resto});
    }
    return {};
}

// The key is whole. What is still queued came with it (the rest of a paste,
// say) and is dropped before the settings go back, so that the shell never
// reads it; then the line's end, once the whole line has shown.
macchina_pausa::azioni macchina_pausa::chiudi() noexcept {
    azioni a;
    a.aggiungi({tipo_azione::svuota_ingresso});
    a.aggiungi({tipo_azione::rimetti});
    if (!riga_fallita_ && avvio_.lunghezza_riga > 0 && scritti_ == avvio_.lunghezza_riga) {
        a.aggiungi({tipo_azione::scrivi_fine_riga});
        fase_ = fase::chiusura;
    } else {
        a.aggiungi({tipo_azione::fine});
        fase_ = fase::finita;
    }
    return a;
}

// Whatever a write of the pause's own raises (SIGPIPE, SIGXFSZ) is that
// write's failure, not a reason to end the pause: the line is a courtesy.
macchina_pausa::azioni macchina_pausa::scritto(const evento& e) noexcept {
    azioni a;
    if (e.proprio != 0) {
        a.aggiungi({tipo_azione::scarta, e.proprio});
    }
    if (fase_ == fase::chiusura) {
        a.aggiungi({tipo_azione::fine});
        fase_ = fase::finita;
    } else if (nel_modo()) {
        if (e.fallito) {
            riga_fallita_ = true;
        } else {
            scritti_ += e.quanti;
        }
    }
    return a;
}

}  // namespace spesa
