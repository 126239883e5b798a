// A price scanned from a text that holds the whole of it, or from the same
// text handed over in two pieces, cut at taglio, as the reader hands the
// scanner whatever pieces the input comes in.
#pragma once

#include "numero.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace spesa {

struct prezzo_scandito {
    prezzo_letto prezzo;
    std::size_t consumati;  // bytes taken from the text
};

inline prezzo_scandito scandisci_prezzo(std::string_view testo) noexcept {
    scansione_prezzo scansione;
    const char* inizio = testo.data();
    const char* fine = scansione.avanza(inizio, inizio + testo.size());
    return {scansione.chiudi(), static_cast<std::size_t>(fine - inizio)};
}

namespace prova {

inline prezzo_scandito prezzo_in_due_pezzi(std::string_view testo, std::size_t taglio) {
    scansione_prezzo s;
    const char* inizio = testo.data();
    const char* fine = inizio + testo.size();
    const char* p = s.avanza(inizio, inizio + std::min(taglio, testo.size()));
    if (!s.conclusa()) {
        p = s.avanza(p, fine);
    }
    return {s.chiudi(), static_cast<std::size_t>(p - inizio)};
}

}  // namespace prova
}  // namespace spesa
