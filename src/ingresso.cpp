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
    if (letti.stato != sorgente::esito::dati || letti.quanti == 0) {
        finita_ = true;
        errore_ = letti.stato == sorgente::esito::errore;
        return false;
    }
    inizio_ = blocco_.data();
    fine_ = inizio_ + letti.quanti;
    return true;
}

bool ingresso::salta_spazi() noexcept {
    while (disponibile()) {
        inizio_ = spesa::salta_spazi(inizio_, fine_);
        if (inizio_ != fine_) {
            return true;
        }
    }
    return false;
}

const char* ingresso::fine_di_parola() const noexcept { return salta_non_spazi(inizio_, fine_); }

bool ingresso::leggi_parola(parola& letta) {
    if (!salta_spazi()) {
        return false;  // at end of input the word stays as it was
    }
    letta.clear();
    return leggi_parola_a_pezzi([&letta](std::string_view pezzo) { letta.append(pezzo.data(), pezzo.data() + pezzo.size()); });
}

ingresso::prezzo ingresso::leggi_prezzo() noexcept {
    if (!salta_spazi()) {
        return {esito::fine, {}};
    }
    scansione_prezzo scansione;
    do {
        inizio_ = scansione.avanza(inizio_, fine_);
    } while (!scansione.conclusa() && disponibile());
    if (!scansione.conclusa()) {
        scansione.chiudi();
    }
    return {esito::letto, scansione.risultato()};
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
