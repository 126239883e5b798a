#include "testo.hpp"

#include <gtest/gtest.h>

#include <string>

namespace spesa {
namespace {

TEST(testo, spazi_sono_solo_da_9_a_13_e_32) {
    for (int b = 0; b < 256; ++b) {
        const bool atteso = b == 32 || (b >= 9 && b <= 13);
        EXPECT_EQ(spazio(static_cast<char>(b)), atteso) << b;
    }
}

// The block scans must agree with the byte classes for every byte value at
// every position of a block, and stop exactly at the first byte that differs.
TEST(testo, le_scansioni_a_blocchi_si_fermano_al_primo_byte_diverso) {
    struct scansione {
        const char* nome;
        const char* (*salta)(const char*, const char*);
        char riempitivo;
        bool (*buono)(char);
    };
    const scansione scansioni[] = {
        {"salta_spazi", salta_spazi, ' ', [](char c) { return spazio(c); }},
        {"salta_spazi (tab)", salta_spazi, '\t', [](char c) { return spazio(c); }},
        {"salta_non_spazi", salta_non_spazi, 'a', [](char c) { return !spazio(c); }},
        {"salta_non_spazi (byte alto)", salta_non_spazi, '\xE8', [](char c) { return !spazio(c); }},
        {"salta_cifre", salta_cifre, '7', [](char c) { return cifra(c); }},
        {"salta_zeri", salta_zeri, '0', [](char c) { return c == '0'; }},
    };
    for (const scansione& s : scansioni) {
        for (std::size_t posto = 0; posto < 20; ++posto) {
            for (int b = 0; b < 256; ++b) {
                std::string testo(24, s.riempitivo);
                testo[posto] = static_cast<char>(b);
                const char* inizio = testo.data();
                const std::size_t atteso = s.buono(static_cast<char>(b)) ? testo.size() : posto;
                EXPECT_EQ(s.salta(inizio, inizio + testo.size()) - inizio, static_cast<std::ptrdiff_t>(atteso))
                    << s.nome << ", byte " << b << " at " << posto;
            }
        }
    }
}

}  // namespace
}  // namespace spesa
