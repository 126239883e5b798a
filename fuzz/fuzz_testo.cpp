// Differential fuzzing of the scans: on any bytes, from starts spread over
// the input (the first byte, then ever closer to the end), the vector way of
// this processor must stop exactly where the portable eight-byte way stops.
#include "testo.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    using salto = const char* (*)(const char*, const char*);
    struct coppia {
        const char* nome;
        salto vettori;
        salto otto_byte;
    };
    static constexpr coppia coppie[] = {
        {"salta_spazi", spesa::salta_spazi, spesa::otto_byte::salta_spazi},
        {"salta_non_spazi", spesa::salta_non_spazi, spesa::otto_byte::salta_non_spazi},
        {"salta_cifre", spesa::salta_cifre, spesa::otto_byte::salta_cifre},
        {"salta_zeri", spesa::salta_zeri, spesa::otto_byte::salta_zeri},
    };
    const char* inizio = reinterpret_cast<const char*>(dati);
    const char* fine = inizio + n;
    for (const char* p = inizio; p <= fine; p += 1 + (fine - p) / 8) {
        for (const coppia& c : coppie) {
            if (c.vettori(p, fine) != c.otto_byte(p, fine)) {
                std::fprintf(stderr, "%s disagrees from offset %td\n", c.nome, p - inizio);
                std::abort();
            }
        }
        if (p == fine) {
            break;
        }
    }
    return 0;
}
