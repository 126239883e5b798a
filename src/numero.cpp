#include "numero.hpp"

#include "decimale.hpp"
#include "testo.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace spesa {
namespace {

// The scan's cap on the exponent's parts: the exponent as written stops
// growing here, and the scale that counts digits of the input saturates
// here. (The conversion clamps the sum once more, to keep its text short:
// decimale.cpp.) Any larger exponent already puts seventeen digits far
// outside double precision, and the sum of the two parts stays far inside
// 64 bits.
constexpr std::int64_t limite_esponente = 1'000'000'000'000'000;

// The smallest double that rounds to infinity in single precision: halfway
// between the largest float and 2^128, where the tie goes to the even 2^128.
constexpr double soglia_infinito = 0x1.ffffffp127;

// Rounds cifre * 10^esponente to single precision, through double precision.
prezzo_letto converti(bool negativo, std::string_view cifre, std::int64_t esponente) noexcept {
    const float zero = negativo ? -0.0F : 0.0F;
    if (cifre.empty()) {
        return {esito_prezzo::valido, zero};
    }
    const double valore = decimale::in_doppia(cifre, esponente);
    if (valore >= soglia_infinito) {
        return {esito_prezzo::fuori_intervallo, zero};
    }
    const auto singola = static_cast<float>(valore);
    return {esito_prezzo::valido, negativo ? -singola : singola};
}

// The powers of five that make v * 10^p = m * 5^p / 2^(s - p).
constexpr std::array<std::uint64_t, 11> potenze_di_cinque = {1,      5,      25,      125,       625,      3125,
                                                             15'625, 78'125, 390'625, 1'953'125, 9'765'625};

}  // namespace

void scansione_prezzo::tieni(char c) noexcept { cifre_[tenute_++] = c; }

void scansione_prezzo::scala(std::int64_t n) noexcept {
    scala_ = std::clamp(scala_ + n, -limite_esponente, limite_esponente);
}

const char* scansione_prezzo::cifre_intere(const char* p, const char* fine) noexcept {
    if (tenute_ == 0 && *p == '0') {
        p = salta_zeri(p, fine);  // leading zeros do not count
    }
    while (p != fine && cifra(*p) && tenute_ < decimale::cifre_significative) {
        tieni(*p++);
    }
    if (tenute_ < decimale::cifre_significative) {
        return p;  // a short number: no digit left over to scan
    }
    // Integer digits past the seventeenth only scale the value.
    const char* oltre = salta_cifre(p, fine);
    scala(oltre - p);
    return oltre;
}

const char* scansione_prezzo::cifre_decimali(const char* p, const char* fine) noexcept {
    if (tenute_ == 0 && *p == '0') {
        // Leading zeros after the point do not count, but they shift the point.
        const char* zeri = salta_zeri(p, fine);
        scala(-(zeri - p));
        p = zeri;
    }
    const char* prima = p;
    while (p != fine && cifra(*p) && tenute_ < decimale::cifre_significative) {
        tieni(*p++);
    }
    scala(-(p - prima));  // each digit kept after the point divides by ten
    // Decimal digits past the seventeenth are ignored.
    return tenute_ < decimale::cifre_significative ? p : salta_cifre(p, fine);
}

const char* scansione_prezzo::cifre_esponente(const char* p, const char* fine) noexcept {
    for (; p != fine && cifra(*p); ++p) {
        if (esponente_scritto_ < limite_esponente) {
            esponente_scritto_ = esponente_scritto_ * 10 + (*p - '0');
        }
    }
    return p;
}

const char* scansione_prezzo::avanza(const char* p, const char* fine) noexcept {
    while (p != fine && !conclusa()) {
        const char c = *p;
        switch (fase_) {
        case fase::inizio:
            if (c == '+' || c == '-') {
                negativo_ = c == '-';
                fase_ = fase::dopo_segno;
                ++p;
                break;
            }
            [[fallthrough]];
        case fase::dopo_segno:
            if (cifra(c)) {
                cifra_vista_ = true;
                fase_ = fase::intera;
            } else if (c == '.') {
                fase_ = fase::frazione;
                ++p;
            } else {
                fase_ = fase::non_numero;
            }
            break;
        case fase::intera:
            if (cifra(c)) {
                p = cifre_intere(p, fine);
            } else if (c == '.') {
                fase_ = fase::frazione;
                ++p;
            } else if (c == 'e' || c == 'E') {
                fase_ = fase::esponente_inizio;
                ++p;
            } else {
                fase_ = fase::numero;
            }
            break;
        case fase::frazione:
            if (cifra(c)) {
                cifra_vista_ = true;
                p = cifre_decimali(p, fine);
            } else if (cifra_vista_ && (c == 'e' || c == 'E')) {
                fase_ = fase::esponente_inizio;
                ++p;
            } else {
                fase_ = cifra_vista_ ? fase::numero : fase::non_numero;
            }
            break;
        case fase::esponente_inizio:
            if (c == '+' || c == '-') {
                esponente_negativo_ = c == '-';
                fase_ = fase::esponente_segno;
                ++p;
                break;
            }
            [[fallthrough]];
        case fase::esponente_segno:
            fase_ = cifra(c) ? fase::esponente_cifre : fase::non_numero;
            break;
        case fase::esponente_cifre:
            if (cifra(c)) {
                p = cifre_esponente(p, fine);
            } else {
                fase_ = fase::numero;
            }
            break;
        case fase::numero:
        case fase::non_numero:
            break;
        }
    }
    return p;
}

prezzo_letto scansione_prezzo::chiudi() noexcept {
    switch (fase_) {
    case fase::intera:
    case fase::esponente_cifre:
        fase_ = fase::numero;
        break;
    case fase::frazione:
        fase_ = cifra_vista_ ? fase::numero : fase::non_numero;
        break;
    case fase::numero:
    case fase::non_numero:
        break;
    default:
        fase_ = fase::non_numero;
        break;
    }
    if (fase_ != fase::numero) {
        return {esito_prezzo::non_numero, 0.0F};
    }
    const std::int64_t esponente = scala_ + (esponente_negativo_ ? -esponente_scritto_ : esponente_scritto_);
    return converti(negativo_, std::string_view(cifre_.data(), tenute_), esponente);
}

std::optional<prezzo_breve> leggi_prezzo_breve(const char* p, const char* fine) noexcept {
    const bool negativo = p != fine && *p == '-';
    if (p != fine && (*p == '+' || *p == '-')) {
        ++p;
    }
    std::array<char, decimale::cifre_significative> cifre;  // no need to clear: only kept digits are read
    std::size_t tenute = 0;
    // Keeps the digits from p on; false at a digit past the last it can keep.
    const auto prendi_cifre = [&]() noexcept {
        for (; p != fine && cifra(*p); ++p) {
            if (tenute == cifre.size()) {
                return false;
            }
            cifre[tenute++] = *p;
        }
        return true;
    };
    if (!prendi_cifre()) {
        return std::nullopt;
    }
    const std::size_t intere = tenute;
    if (p != fine && *p == '.') {
        ++p;
        if (!prendi_cifre()) {
            return std::nullopt;
        }
    }
    // White space must end it here: an exponent, a second point or any other
    // byte, like the end of the block, leaves the price to the scan.
    if (p == fine || !spazio(*p) || tenute == 0) {
        return std::nullopt;
    }
    // All its digits are kept, leading zeros too, which change nothing.
    const auto decimali = static_cast<std::int64_t>(tenute - intere);
    return prezzo_breve{converti(negativo, std::string_view(cifre.data(), tenute), -decimali), p};
}

// Such a float is m / 2^s, with m below 2^24 and s from 4 to 37. Its six
// significant digits are v * 10^p rounded to an integer, for the p (0 to 10)
// that puts six digits before the point: m * 5^p stays below 2^48, and the
// division by 2^(s - p), at least 2^4, is a shift whose remainder says how
// to round.
std::size_t in_notazione_piana(float valore, char* testo) noexcept {
    std::uint32_t bit = 0;
    std::memcpy(&bit, &valore, sizeof bit);
    const int esponente_binario = static_cast<int>((bit >> 23U) & 0xFFU) - 127;  // v in [2^e, 2^(e+1))
    if (esponente_binario < -14 || esponente_binario > 19) {
        return 0;
    }
    const std::uint64_t m = (bit & 0x7F'FFFFU) | 0x80'0000U;
    const int s = 23 - esponente_binario;
    // floor(e * log10(2)), exact for these e as e * 1233 / 4096 rounded
    // down: the decimal exponent of v or one less, so p is the right count
    // of decimals or one too many. Five units (5 * 4096) go in before the
    // shift and come off after it, so that no negative number is shifted.
    const int decimale_stimato = ((esponente_binario * 1233 + 5 * 4096) >> 12) - 5;
    int p = 5 - decimale_stimato;
    auto scorrimento = static_cast<unsigned>(s - p);
    std::uint64_t prodotto = m * potenze_di_cinque[static_cast<std::size_t>(p)];
    if ((prodotto >> scorrimento) >= 1'000'000) {
        if (p == 0) {
            return 0;  // a million or more: the exponent form
        }
        --p;  // seven digits before the point: one decimal fewer
        ++scorrimento;
        prodotto = m * potenze_di_cinque[static_cast<std::size_t>(p)];
    }
    // Below 10^6 here, and at most 10^6 once rounded: 32 bits divide faster.
    auto cifre = static_cast<std::uint32_t>(prodotto >> scorrimento);
    const std::uint64_t resto = prodotto & ((std::uint64_t{1} << scorrimento) - 1);
    const std::uint64_t meta = std::uint64_t{1} << (scorrimento - 1);
    if (resto > meta || (resto == meta && (cifre & 1U) != 0)) {
        ++cifre;  // to nearest, an exact tie to the even digit
    }
    // The decimal exponent of the rounded value: one more when the rounding
    // carried into a seventh digit. The plain notation holds -4 to 5.
    const int esponente = (cifre == 1'000'000 ? 6 : 5) - p;
    if (esponente < -4 || esponente > 5) {
        return 0;
    }
    // The digits from the last: the decimals without their trailing zeros,
    // the point when a decimal is left, then the units and the digits
    // before them.
    std::array<char, 16> rovescio;  // no need to clear: only written bytes are read
    std::size_t n = 0;
    int k = 0;
    for (; k < p && cifre % 10 == 0; ++k) {
        cifre /= 10;
    }
    for (; k < p; ++k) {
        rovescio[n++] = static_cast<char>('0' + cifre % 10);
        cifre /= 10;
    }
    if (n != 0) {
        rovescio[n++] = '.';
    }
    do {
        rovescio[n++] = static_cast<char>('0' + cifre % 10);
        cifre /= 10;
    } while (cifre != 0);
    if (valore < 0) {
        rovescio[n++] = '-';
    }
    std::reverse_copy(rovescio.data(), rovescio.data() + n, testo);
    return n;
}

numero_scritto::numero_scritto(float valore) noexcept {
    if (valore == 0) {
        caratteri_[0] = '0';  // negative zero too
        lunghezza_ = 1;
        return;
    }
    lunghezza_ = in_notazione_piana(valore, caratteri_.data());
    if (lunghezza_ != 0) {
        return;
    }
    const auto esito = std::to_chars(caratteri_.data(), caratteri_.data() + caratteri_.size(),
                                     static_cast<double>(valore), std::chars_format::general, 6);
    lunghezza_ = static_cast<std::size_t>(esito.ptr - caratteri_.data());
}

}  // namespace spesa
