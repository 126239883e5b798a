// Prices in, numbers out: the text forms of a single-precision value.
//
// A price is scanned as: optional sign, digits, optional point and digits (at
// least one digit in all), optional exponent (e or E, optional sign, digits).
// Its first 17 significant digits are converted to double precision, and that
// value is rounded once to single precision, ties to even. The scanner takes
// the text piece by piece, so a price of any length is read in constant
// memory, and it never overflows a counter.
#pragma once

#include "decimale.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace spesa {

enum class esito_prezzo {
    valido,            // a number inside the range of single precision
    non_numero,        // the text does not have the form of a number
    fuori_intervallo,  // a number that rounds beyond single precision
};

struct prezzo_letto {
    esito_prezzo esito;
    float valore;  // meaningful when esito is valido
};

class scansione_prezzo {
public:
    // Takes the bytes of [p, fine) that continue the number and returns the
    // first byte it did not take. It returns fine when the number may go on
    // in the next piece of input; then call avanza again, or chiudi.
    const char* avanza(const char* p, const char* fine) noexcept;

    // True once a byte that does not fit has ended the number.
    [[nodiscard]] bool conclusa() const noexcept { return fase_ == fase::numero || fase_ == fase::non_numero; }

    // The price read. Called before the number has ended, it ends it there,
    // as the end of input does.
    [[nodiscard]] prezzo_letto chiudi() noexcept;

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
    bool negativo_ = false;
    bool cifra_vista_ = false;
    bool esponente_negativo_ = false;
    // The number is cifre_ (tenute_ significant digits, leading zeros
    // excluded) times 10 to the power scala_ plus the exponent as written.
    std::size_t tenute_ = 0;
    std::array<char, decimale::cifre_significative> cifre_;  // no need to clear: only kept digits are read
    std::int64_t scala_ = 0;
    std::int64_t esponente_scritto_ = 0;
};

// A price in its usual short form, read in one pass, where the whole of it
// and the white space after it are in [p, fine): an optional sign, then at
// most cifre_significative digits with at most one point among them. It gives
// what the scan would give, and the white space where the price ends; for
// any other text nothing, and the scan reads it.
struct prezzo_breve {
    prezzo_letto prezzo;
    const char* fine;
};
std::optional<prezzo_breve> leggi_prezzo_breve(const char* p, const char* fine) noexcept;

// The usual numbers' short way, which numero_scritto takes first: a float
// from 2^-14 to below 2^20 that the general notation writes in plain form,
// written the same by exact integer arithmetic, at a fraction of the
// general conversion's cost. Writes its text at testo (room for 16 bytes)
// and returns its length; 0 for any other number (the exponent form, an
// infinity, a NaN), which it leaves to the general conversion.
std::size_t in_notazione_piana(float valore, char* testo) noexcept;

// A number in the console's general notation: six significant digits,
// exact ties to even, exponent form below 1e-4 and from 1e6, no trailing
// zeros, negative zero as "0".
class numero_scritto {
public:
    explicit numero_scritto(float valore) noexcept;
    [[nodiscard]] std::string_view testo() const noexcept { return {caratteri_.data(), lunghezza_}; }

private:
    std::array<char, 32> caratteri_;  // no need to clear: only written bytes are read
    std::size_t lunghezza_ = 0;
};

}  // namespace spesa
