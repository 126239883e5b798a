// The text that both conversions of decimale.cpp read: "DIGITSeEXP", ended
// by a NUL for strtod.
#pragma once

#include "decimale.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace spesa::decimale {

// Beyond this power of ten, seventeen digits overflow or vanish in double
// precision whatever they are: the exponent is clamped to keep its text short.
constexpr std::int64_t esponente_massimo = 500;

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

}  // namespace spesa::decimale
