// Differential fuzzing of the price scanner: on any bytes it must agree with
// a plain, slow reference, whole and when fed in two pieces; and where the
// one-pass reading of a short price answers, it must agree with the scanner.
//
// The reference scans the same grammar one byte at a time, keeps the first
// 17 significant digits in a string, converts them to the nearest double by
// exact integer arithmetic (not the C library's strtod, which is the live
// conversion outside Windows) and lets the
// hardware round the double to float. Where the library has both
// conversions to double, they are compared on the same digits too.
#include "decimale.hpp"
#include "decimale_esatto.hpp"
#include "numero.hpp"
#include "scansione.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct riferimento {
    spesa::esito_prezzo esito;
    float valore;
    std::size_t consumati;
};

bool cifra(char c) { return c >= '0' && c <= '9'; }

// Both conversions the library may ship give the same double, bit for bit.
void confronta_le_conversioni([[maybe_unused]] const std::string& cifre, [[maybe_unused]] long long esponente) {
#if SPESA_FROM_CHARS_DOPPIA
    const double a = spesa::decimale::con_strtod(cifre, esponente);
    const double b = spesa::decimale::con_from_chars(cifre, esponente);
    if (std::memcmp(&a, &b, sizeof a) != 0) {
        std::fprintf(stderr, "%se%lld: strtod %a, from_chars %a\n", cifre.c_str(), esponente, a, b);
        std::abort();
    }
#endif
}

riferimento leggi(const std::string& t) {
    std::size_t i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negativo = t[i] == '-';
        ++i;
    }
    std::string cifre;    // significant digits kept
    long long punto = 0;  // decimal exponent of the first kept digit, plus one
    bool vista = false;
    for (; i < t.size() && cifra(t[i]); ++i) {
        vista = true;
        if (cifre.empty() && t[i] == '0') continue;
        if (cifre.size() < 17) cifre += t[i];
        ++punto;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        for (; i < t.size() && cifra(t[i]); ++i) {
            vista = true;
            if (cifre.empty() && t[i] == '0') {
                --punto;
                continue;
            }
            if (cifre.size() < 17) cifre += t[i];
        }
    }
    auto valore_di = [&](long long esponente) {
        if (cifre.empty()) return negativo ? -0.0F : 0.0F;
        // The value is 0.DIGITS times 10^(punto + esponente).
        const long long e =
            std::max(-100000LL, std::min(100000LL, punto + esponente)) - static_cast<long long>(cifre.size());
        const double d = spesa::prova::doppia_esatta(cifre, e);
        confronta_le_conversioni(cifre, punto + esponente - static_cast<long long>(cifre.size()));
        const float f = static_cast<float>(d);
        return negativo ? -f : f;
    };
    if (!vista) return {spesa::esito_prezzo::non_numero, 0.0F, i};
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool esp_negativo = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            esp_negativo = t[i] == '-';
            ++i;
        }
        if (i >= t.size() || !cifra(t[i])) {
            return {spesa::esito_prezzo::non_numero, 0.0F, i};
        }
        long long esponente = 0;
        for (; i < t.size() && cifra(t[i]); ++i) {
            if (esponente < 1'000'000'000) esponente = esponente * 10 + (t[i] - '0');
        }
        const float f = valore_di(esp_negativo ? -esponente : esponente);
        return {std::isinf(f) ? spesa::esito_prezzo::fuori_intervallo : spesa::esito_prezzo::valido, f, i};
    }
    const float f = valore_di(0);
    return {std::isinf(f) ? spesa::esito_prezzo::fuori_intervallo : spesa::esito_prezzo::valido, f, i};
}

bool stessi_bit(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n == 0) return 0;
    // The first byte chooses where the text is cut in two pieces.
    const std::size_t taglio = dati[0] % n;
    const std::string testo(reinterpret_cast<const char*>(dati) + 1, n - 1);

    const riferimento atteso = leggi(testo);
    const spesa::prezzo_scandito intero = spesa::scandisci_prezzo(testo);
    if (intero.consumati != atteso.consumati || intero.prezzo.esito != atteso.esito ||
        // Only a valid number has a value.
        (atteso.esito == spesa::esito_prezzo::valido && !stessi_bit(intero.prezzo.valore, atteso.valore))) {
        std::fprintf(stderr, "mismatch: consumed %zu/%zu, outcome %d/%d, value %a/%a\n", intero.consumati,
                     atteso.consumati, static_cast<int>(intero.prezzo.esito), static_cast<int>(atteso.esito),
                     static_cast<double>(intero.prezzo.valore), static_cast<double>(atteso.valore));
        std::abort();
    }

    const spesa::prezzo_scandito a_pezzi = spesa::prova::prezzo_in_due_pezzi(testo, taglio);
    if (a_pezzi.consumati != intero.consumati || a_pezzi.prezzo.esito != intero.prezzo.esito ||
        (intero.prezzo.esito == spesa::esito_prezzo::valido &&
         !stessi_bit(a_pezzi.prezzo.valore, intero.prezzo.valore))) {
        std::fprintf(stderr, "the result depends on the cut at %zu\n", taglio);
        std::abort();
    }

    if (const auto breve = spesa::leggi_prezzo_breve(testo.data(), testo.data() + testo.size())) {
        if (static_cast<std::size_t>(breve->fine - testo.data()) != intero.consumati ||
            breve->prezzo.esito != intero.prezzo.esito || !stessi_bit(breve->prezzo.valore, intero.prezzo.valore)) {
            std::fprintf(stderr, "the one-pass reading differs from the scan\n");
            std::abort();
        }
    }
    return 0;
}
