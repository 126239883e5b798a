#include "ingresso.hpp"

#include <algorithm>

namespace spesa {

bool ingresso::disponibile() noexcept {
    if (inizio_ != fine_) {
        return true;
    }
    inizio_ = fine_ = blocco_.data();  // nothing is left to move
    return leggi_ancora();
}

bool ingresso::leggi_ancora() noexcept {
    if (finita_) {
        return false;
    }
    // What is not yet taken moves to the start of the block, and the read
    // goes on right after it.
    const auto resto = static_cast<std::size_t>(fine_ - inizio_);
    if (inizio_ != blocco_.data()) {
        std::copy(inizio_, fine_, blocco_.data());
        inizio_ = blocco_.data();
        fine_ = blocco_.data() + resto;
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

bool ingresso::leggi_parola(parola& letta) noexcept {
    if (!oltre_gli_spazi()) {
        return false;  // at end of input the word stays as it was
    }
    letta.clear();
    if (!parola_da_qui([&letta](std::string_view pezzo) { return letta.append(pezzo); })) {
        memoria_esaurita_ = true;
        return false;
    }
    return true;
}

std::optional<prezzo_letto> ingresso::leggi_prezzo() noexcept {
    if (!oltre_gli_spazi()) {
        return std::nullopt;
    }
    if (const std::optional<prezzo_breve> breve = leggi_prezzo_breve(inizio_, fine_)) {
        // The usual price, short and whole in the block: its sign, digits
        // and point all fit in what is kept of it.
        static_assert(prezzo_tenuto >= 1 + decimale::cifre_significative + 1);
        lunghezza_prezzo_ = static_cast<std::size_t>(breve->fine - inizio_);
        std::copy(inizio_, breve->fine, prezzo_scritto_.data());
        inizio_ = breve->fine;
        return breve->prezzo;
    }
    scansione_prezzo scansione;
    lunghezza_prezzo_ = 0;
    do {
        const char* da = inizio_;
        inizio_ = scansione.avanza(inizio_, fine_);
        // The first prezzo_tenuto bytes of the price: more than a notice may
        // quote (messaggi::citabili), so that the notice can tell a price that
        // its quote holds whole from one that it must cut.
        const auto pezzo = std::min(static_cast<std::size_t>(inizio_ - da), prezzo_scritto_.size() - lunghezza_prezzo_);
        std::copy_n(da, pezzo, prezzo_scritto_.data() + lunghezza_prezzo_);
        lunghezza_prezzo_ += pezzo;
    } while (!scansione.conclusa() && disponibile());
    return scansione.chiudi();
}

std::string_view ingresso::guarda_oltre(std::size_t almeno) noexcept {
    // Reading on changes nothing else: a pipe or a file gives the same bytes
    // now or later. A source of whole lines has given all that the user sent.
    while (fine_di_parola() == fine_ && static_cast<std::size_t>(fine_ - inizio_) < almeno && !da_.righe_intere() &&
           leggi_ancora()) {
    }
    return {inizio_, static_cast<std::size_t>(fine_di_parola() - inizio_)};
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
