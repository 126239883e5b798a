#include "ingresso.hpp"

#include "testo.hpp"

#include <algorithm>

namespace spesa {

bool ingresso::disponibile() noexcept {
    if (inizio_ != fine_) {
        return true;
    }
    if (finita_) {
        return false;
    }
    const sorgente::letti letti = da_.leggi(blocco_.data(), blocco_.size());
    if (letti.quanti == 0) {
        finita_ = true;
        errore_ = letti.errore;
        return false;
    }
    inizio_ = blocco_.data();
    fine_ = inizio_ + letti.quanti;
    return true;
}

bool ingresso::oltre_gli_spazi() noexcept {
    while (disponibile()) {
        inizio_ = salta_spazi(inizio_, fine_);
        if (inizio_ != fine_) {
            return true;
        }
    }
    return false;
}

const char* ingresso::fine_di_parola() const noexcept { return salta_non_spazi(inizio_, fine_); }

bool ingresso::leggi_parola(parola& letta) {
    if (!oltre_gli_spazi()) {
        return false;  // at end of input the word stays as it was
    }
    letta.clear();
    return leggi_parola_a_pezzi([&letta](std::string_view pezzo) { letta.append(pezzo); });
}

std::optional<prezzo_letto> ingresso::leggi_prezzo() noexcept {
    if (!oltre_gli_spazi()) {
        return std::nullopt;
    }
    scansione_prezzo scansione;
    do {
        inizio_ = scansione.avanza(inizio_, fine_);
    } while (!scansione.conclusa() && disponibile());
    return scansione.chiudi();
}

void ingresso::scarta_riga() noexcept {
    while (disponibile()) {
        const char* a_capo = std::find(inizio_, fine_, '\n');
        if (a_capo != fine_) {
            inizio_ = a_capo + 1;
            return;
        }
        inizio_ = fine_;
    }
}

}  // namespace spesa
