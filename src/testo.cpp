#include "testo.hpp"

#include <cstdint>
#include <cstring>

namespace spesa {

std::size_t taglio_utf8(std::string_view testo, std::size_t n) noexcept {
    const auto seguito = [&testo](std::size_t i) { return (static_cast<unsigned char>(testo[i]) & 0xC0) == 0x80; };
    for (std::size_t indietro = 1; indietro <= 3 && indietro <= n; ++indietro) {
        const std::size_t inizio = n - indietro;
        if (seguito(inizio)) {
            continue;
        }
        // A lead byte: the length of its letter, if it is one.
        const auto primo = static_cast<unsigned char>(testo[inizio]);
        const std::size_t lunghezza = primo >= 0xF0 && primo < 0xF5   ? 4
                                      : primo >= 0xE0 && primo < 0xF0 ? 3
                                      : primo >= 0xC2 && primo < 0xE0 ? 2
                                                                      : 1;
        bool dentro = lunghezza > indietro;
        for (std::size_t k = inizio + 1; dentro && k < inizio + lunghezza && k < testo.size(); ++k) {
            dentro = seguito(k);
        }
        return dentro ? inizio : n;
    }
    return n;
}

namespace {

using blocco = std::uint64_t;

constexpr blocco ripeti(unsigned char b) noexcept { return blocco{b} * 0x0101010101010101U; }
constexpr blocco alti = ripeti(0x80);
constexpr blocco bassi7 = ripeti(0x7F);

blocco carica(const char* p) noexcept {
    blocco b = 0;
    std::memcpy(&b, p, sizeof b);
    return b;
}

// High bit of each byte set where the byte is white space: a blank, or a
// byte from 9 to 13, tested with the "byte between m and n" sums of Sean
// Eron Anderson's Bit Twiddling Hacks. Every sum below stays inside its own
// byte, so no carry leaks from one byte to the next.
constexpr blocco maschera_spazi(blocco x) noexcept {
    const blocco m7 = x & bassi7;
    const blocco diverso_da_blank = (((x ^ ripeti(' ')) & bassi7) + bassi7) | (x ^ ripeti(' '));
    const blocco almeno_9 = m7 + ripeti(0x80 - 9);
    const blocco almeno_14 = m7 + ripeti(0x80 - 14);
    const blocco controllo = almeno_9 & ~almeno_14 & ~x;
    return (controllo | ~diverso_da_blank) & alti;
}

// True when all eight bytes are decimal digits. Credit: Daniel Lemire's
// is_made_of_eight_digits_fast, as in fast_float and simdjson.
constexpr bool tutte_cifre(blocco x) noexcept {
    return ((x & ripeti(0xF0)) | (((x + ripeti(0x06)) & ripeti(0xF0)) >> 4U)) == ripeti(0x33);
}

constexpr int passo = sizeof(blocco);

// Skips eight bytes at a time while tutto_il_blocco says that all eight go
// on, then one at a time while byte_buono does.
template <typename ProvaBlocco, typename ProvaByte>
const char* salta(const char* p, const char* fine, ProvaBlocco tutto_il_blocco, ProvaByte byte_buono) noexcept {
    while (fine - p >= passo && tutto_il_blocco(carica(p))) {
        p += passo;
    }
    while (p != fine && byte_buono(*p)) {
        ++p;
    }
    return p;
}

}  // namespace

namespace otto_byte {

const char* salta_spazi(const char* p, const char* fine) noexcept {
    return salta(
        p, fine, [](blocco x) { return maschera_spazi(x) == alti; }, spazio);
}

const char* salta_non_spazi(const char* p, const char* fine) noexcept {
    return salta(
        p, fine, [](blocco x) { return maschera_spazi(x) == 0; }, [](char c) { return !spazio(c); });
}

const char* salta_cifre(const char* p, const char* fine) noexcept { return salta(p, fine, tutte_cifre, cifra); }

const char* salta_zeri(const char* p, const char* fine) noexcept {
    return salta(
        p, fine, [](blocco x) { return x == ripeti('0'); }, [](char c) { return c == '0'; });
}

}  // namespace otto_byte
}  // namespace spesa
