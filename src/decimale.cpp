#include "decimale.hpp"

#include "decimale_testo.hpp"

#include <array>
#include <cfloat>
#include <cstdlib>
#include <optional>

namespace spesa::decimale {

double con_strtod(std::string_view cifre, std::int64_t esponente) noexcept {
    const testo_decimale testo(cifre, esponente);
    // Out of range, strtod gives HUGE_VAL (infinity) or the nearest value
    // towards zero, and sets errno, which says nothing more.
    return std::strtod(testo.caratteri.data(), nullptr);
}

std::optional<double> se_esatta(std::string_view cifre, std::int64_t esponente) noexcept {
    // Double arithmetic rounds once, to nearest, only where the compiler
    // evaluates it in double precision itself (0, or 1 as on s390x: float
    // in double), not in a wider format as on the x87.
#if FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1
    // Fifteen digits make an integer below 2^53, and the powers of ten up to
    // 10^22 are exact doubles: the product or the quotient of the two, made
    // by one correctly rounded operation, is the nearest double.
    constexpr std::size_t cifre_esatte = 15;
    static constexpr std::array<double, 23> potenze = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr auto potenza_massima = static_cast<std::int64_t>(potenze.size()) - 1;
    if (cifre.size() > cifre_esatte || esponente < -potenza_massima || esponente > potenza_massima) {
        return std::nullopt;
    }
    std::uint64_t intero = 0;
    for (const char c : cifre) {
        intero = intero * 10 + static_cast<std::uint64_t>(c - '0');
    }
    const auto valore = static_cast<double>(intero);
    const double potenza = potenze[static_cast<std::size_t>(esponente < 0 ? -esponente : esponente)];
    return esponente < 0 ? valore / potenza : valore * potenza;
#else
    static_cast<void>(cifre);
    static_cast<void>(esponente);
    return std::nullopt;
#endif
}

double in_doppia(std::string_view cifre, std::int64_t esponente) noexcept {
    if (const std::optional<double> esatta = se_esatta(cifre, esponente)) {
        return *esatta;
    }
#if defined(_WIN32) && SPESA_FROM_CHARS_DOPPIA
    return con_from_chars(cifre, esponente);
#else
    return con_strtod(cifre, esponente);
#endif
}

}  // namespace spesa::decimale
