// Prices in, numbers out: the text forms of a single-precision value.
//
// A price is scanned as: optional sign, digits, optional point and digits (at
// least one digit in all), optional exponent (e or E, optional sign, digits).
// Its first 17 significant digits are converted to double precision, and that
// value is rounded once to single precision, ties to even. The scanner takes
// the text piece by piece, so a price of any length is read in constant
// memory, and it never overflows a counter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spesa {

enum class esito_prezzo {
    valido,            // a number inside the range of single precision
    non_numero,        // the text does not have the form of a number
    fuori_intervallo,  // a number that rounds beyond single precision
};

struct prezzo_letto {
    esito_prezzo esito;
    // The value read. For a text that is not a number it is the value of the
    // digits before the failure: 0 with no digit, 5 for "5e".
    float valore;
};

// The decimal form kept from a scanned number: value = cifre * 10^esponente.
struct decimale {
    static constexpr int cifre_significative = 17;
    bool negativo = false;
    int tenute = 0;  // significant digits kept, leading zeros excluded
    std::array<char, cifre_significative> cifre{};
    std::int64_t esponente = 0;
};

// Rounds a scanned decimal to single precision.
prezzo_letto converti(const decimale& d) noexcept;

class scansione_prezzo {
public:
    // Takes the bytes of [p, fine) that continue the number and returns the
    // first byte it did not take. It returns fine when the number may go on
    // in the next piece of input; then call avanza again, or chiudi at the
    // end of input.
    const char* avanza(const char* p, const char* fine) noexcept;
    void chiudi() noexcept;

    // True once the number has ended: a byte that does not fit, or chiudi.
    [[nodiscard]] bool conclusa() const noexcept { return fase_ == fase::numero || fase_ == fase::non_numero; }

    // The price read; meaningful once conclusa() holds.
    [[nodiscard]] prezzo_letto risultato() const noexcept;

private:
    enum class fase : std::uint8_t {
        inizio,
        dopo_segno,
        intera,
        frazione,
        esponente_inizio,
        esponente_segno,
        esponente_cifre,
        numero,
        non_numero,
    };

    const char* cifre_intere(const char* p, const char* fine) noexcept;
    const char* cifre_decimali(const char* p, const char* fine) noexcept;
    const char* cifre_esponente(const char* p, const char* fine) noexcept;
    void tieni(char c) noexcept;
    void scala(std::int64_t n) noexcept;

    fase fase_ = fase::inizio;
    bool cifra_vista_ = false;
    bool esponente_negativo_ = false;
    std::int64_t esponente_scritto_ = 0;
    decimale d_;
};

// Scans a price at the start of a text that holds the whole of it.
struct prezzo_scandito {
    prezzo_letto prezzo;
    std::size_t consumati;  // bytes taken from the text
};
prezzo_scandito scandisci_prezzo(std::string_view testo) noexcept;

// A number in the console's general notation: six significant digits,
// exact ties to even, exponent form below 1e-4 and from 1e6, no trailing
// zeros, negative zero as "0".
class numero_scritto {
public:
    explicit numero_scritto(float valore) noexcept;
    [[nodiscard]] std::string_view testo() const noexcept { return {caratteri_.data(), lunghezza_}; }

private:
    std::array<char, 32> caratteri_{};
    std::size_t lunghezza_ = 0;
};

}  // namespace spesa
