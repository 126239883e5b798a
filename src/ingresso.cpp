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

bool ingresso::leggi_parola(std::string& parola) {
    if (!salta_spazi()) {
        return false;
    }
    parola.clear();
    do {
        const char* fine_parola = salta_non_spazi(inizio_, fine_);
        parola.append(inizio_, fine_parola);
        inizio_ = fine_parola;
    } while (inizio_ == fine_ && disponibile());
    return true;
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
