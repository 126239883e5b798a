// Every float, through the program's own number rules: too long for every
// run, so it runs by name only (.ci/run floats). Its runs, each with its
// date, commit and time, are in doc/misure.md.
//
//   ogni_float [FROM TO]   the 32-bit patterns FROM to TO (hexadecimal,
//                          inclusive; all of them by default), split over
//                          the machine's cores
//
// For each pattern that is not a NaN:
// - written: numero_scritto gives what the C library's %.6g gives for the
//   value widened to double, but "0" for negative zero; and its short way
//   answers wherever that text is in plain notation and the value lies
//   from 2^-14 to below 2^20;
// - read: its %.9g text, which names it alone among the floats, is scanned
//   and converted back to the same float, bit for bit (an infinity is no
//   price, and is not read); the one-pass reading of a short price, where
//   it answers for that text followed by a space, gives the same bits.
// It prints the first differences it finds, up to ten, and how many there
// were; its status is 1 when there was one.
#include "numero.hpp"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

std::mutex stampa;
std::atomic<std::uint64_t> differenze{0};

void segnala(std::uint32_t bit, const char* che, std::string_view visto, std::string_view atteso) {
    if (differenze.fetch_add(1) < 10) {
        const std::lock_guard<std::mutex> chiave(stampa);
        std::printf("0x%08" PRIx32 ": %s: %.*s, expected %.*s\n", bit, che, static_cast<int>(visto.size()),
                    visto.data(), static_cast<int>(atteso.size()), atteso.data());
    }
}

void controlla(std::uint32_t bit) {
    float f = 0;
    std::memcpy(&f, &bit, sizeof f);
    if (std::isnan(f)) {
        return;
    }
    char atteso[64];
    if (f == 0) {
        std::strcpy(atteso, "0");
    } else {
        std::snprintf(atteso, sizeof atteso, "%.6g", static_cast<double>(f));
    }
    const spesa::numero_scritto scritto(f);
    if (scritto.testo() != atteso) {
        segnala(bit, "written", scritto.testo(), atteso);
    }
    const float assoluto = std::fabs(f);
    char piana[16];
    if (assoluto >= 0x1p-14F && assoluto < 0x1p20F && std::strchr(atteso, 'e') == nullptr &&
        spesa::in_notazione_piana(f, piana) == 0) {
        segnala(bit, "written", "by the general way", "the short way");
    }
    if (std::isinf(f)) {
        return;
    }
    char testo[64];
    const int n = std::snprintf(testo, sizeof testo, "%.9g", static_cast<double>(f));
    spesa::scansione_prezzo scansione;
    static_cast<void>(scansione.avanza(testo, testo + n));
    const spesa::prezzo_letto letto = scansione.chiudi();
    std::uint32_t bit_letti = 0;
    std::memcpy(&bit_letti, &letto.valore, sizeof bit_letti);
    if (letto.esito != spesa::esito_prezzo::valido || bit_letti != bit) {
        char visto[64];
        std::snprintf(visto, sizeof visto, "%s 0x%08" PRIx32,
                      letto.esito == spesa::esito_prezzo::valido ? "read as" : "not valid,", bit_letti);
        segnala(bit, testo, visto, "the same bits");
    }
    testo[n] = ' ';  // room for it and the terminator: the text is short
    testo[n + 1] = '\0';
    if (const auto breve = spesa::leggi_prezzo_breve(testo, testo + n + 1)) {
        std::memcpy(&bit_letti, &breve->prezzo.valore, sizeof bit_letti);
        if (breve->prezzo.esito != spesa::esito_prezzo::valido || bit_letti != bit) {
            segnala(bit, testo, "read otherwise in one pass", "the same bits");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t da = 0;
    std::uint64_t a = UINT32_MAX;
    if (argc == 3) {
        da = std::strtoull(argv[1], nullptr, 16);
        a = std::min<std::uint64_t>(std::strtoull(argv[2], nullptr, 16), UINT32_MAX);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: ogni_float [FROM TO], hexadecimal 32-bit patterns\n");
        return 2;
    }
    const unsigned fili = std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::thread> lavoratori;
    for (unsigned k = 0; k < fili; ++k) {
        lavoratori.emplace_back([=] {
            // Interleaved blocks, so that every thread has its share of
            // every kind of float.
            constexpr std::uint64_t blocco = 1U << 16U;
            for (std::uint64_t inizio = da + k * blocco; inizio <= a; inizio += fili * blocco) {
                for (std::uint64_t b = inizio; b < inizio + blocco && b <= a; ++b) {
                    controlla(static_cast<std::uint32_t>(b));
                }
            }
        });
    }
    for (std::thread& t : lavoratori) {
        t.join();
    }
    std::printf("0x%08" PRIx64 " to 0x%08" PRIx64 ", %u threads: %" PRIu64 " differences\n", da, a, fili,
                differenze.load());
    return differenze.load() == 0 ? 0 : 1;
}
