#include "decimale.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace spesa::decimale {
namespace {

// Beyond this power of ten, seventeen digits overflow or vanish in double
// precision whatever they are: the exponent is clamped to keep its text short.
constexpr std::int64_t esponente_massimo = 500;

// "DIGITSeEXP", ended by a NUL for strtod.
struct testo_decimale {
    std::array<char, 32> caratteri;  // NOLINT(cppcoreguidelines-pro-type-member-init): only written bytes are read
    char* fine;
    std::int64_t esponente;  // as written, clamped

    testo_decimale(std::string_view cifre, std::int64_t e) noexcept
        : esponente(std::clamp(e, -esponente_massimo, esponente_massimo)) {
        fine = cifre.copy(caratteri.data(), cifre_significative) + caratteri.data();
        *fine++ = 'e';
        fine = std::to_chars(fine, caratteri.data() + caratteri.size() - 1, esponente).ptr;
        *fine = '\0';
    }
};

}  // namespace

double con_strtod(std::string_view cifre, std::int64_t esponente) noexcept {
    const testo_decimale testo(cifre, esponente);
    // Out of range, strtod gives HUGE_VAL (infinity) or the nearest value
    // towards zero, and sets errno, which says nothing more.
    return std::strtod(testo.caratteri.data(), nullptr);
}

#if SPESA_FROM_CHARS_DOPPIA
double con_from_chars(std::string_view cifre, std::int64_t esponente) noexcept {
    const testo_decimale testo(cifre, esponente);
    double valore = 0;
    const auto esito = std::from_chars(testo.caratteri.data(), testo.fine, valore);
    if (esito.ec == std::errc::result_out_of_range) {
        // The value is left as it was: the magnitude of the leading digit
        // tells overflow from underflow.
        return testo.esponente + static_cast<std::int64_t>(cifre.size()) > 0 ? std::numeric_limits<double>::infinity()
                                                                             : 0.0;
    }
    return valore;
}
#endif

double in_doppia(std::string_view cifre, std::int64_t esponente) noexcept {
#if SPESA_FROM_CHARS_DOPPIA
    return con_from_chars(cifre, esponente);
#else
    return con_strtod(cifre, esponente);
#endif
}

}  // namespace spesa::decimale
