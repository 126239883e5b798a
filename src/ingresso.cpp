#include "ingresso.hpp"

#include "testo.hpp"

#include <algorithm>

namespace spesa {

bool ingresso::disponibile() noexcept {
    if (inizio_ != fine_) {
        return true;
    }
    inizio_ = fine_ = blocco_.data();  // nothing is left to move
    return leggi_dopo_il_resto();
}

bool ingresso::leggi_dopo_il_resto() noexcept {
    if (finita_) {
        return false;
    }
    // What is left of the block moves to its start, and the read goes on
    // right after it.
    const auto resto = static_cast<std::size_t>(fine_ - inizio_);
    if (inizio_ != blocco_.data()) {
        std::copy(inizio_, fine_, blocco_.data());
        inizio_ = blocco_.data();
        fine_ = inizio_ + resto;
    }
    const sorgente::letti letti = da_.leggi(blocco_.data() + resto, blocco_.size() - resto);
    if (letti.quanti == 0) {
        finita_ = true;
        errore_ = letti.errore;
        return false;
    }
    fine_ += letti.quanti;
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

bool ingresso::segue_virgola_e_cifra() noexcept {
    if (inizio_ == fine_ || *inizio_ != ',') {
        return false;
    }
    if (fine_ - inizio_ < 2) {
        // The comma is the last byte read: the byte after it is the next one
        // the input gives, if any.
        static_cast<void>(leggi_dopo_il_resto());
    }
    return fine_ - inizio_ >= 2 && cifra(inizio_[1]);
}

void ingresso::scarta_riga() noexcept {
    while (disponibile()) {
        // A line ends at a line feed or at a carriage return, whichever
        // comes first: with "\r\n" the line feed left over is white space.
        const char* a_capo = std::find_if(inizio_, fine_, [](char c) { return c == '\n' || c == '\r'; });
        if (a_capo != fine_) {
            inizio_ = a_capo + 1;
            return;
        }
        inizio_ = fine_;
    }
}

}  // namespace spesa
