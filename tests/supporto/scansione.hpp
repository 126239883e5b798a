// A price scanned from a text handed over in two pieces, cut at taglio, as
// the reader hands the scanner whatever pieces the input comes in.
#pragma once

#include "numero.hpp"

#include <algorithm>
#include <string_view>

namespace spesa::prova {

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

}  // namespace spesa::prova
