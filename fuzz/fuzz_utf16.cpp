// Differential fuzzing of the console's UTF-16 to UTF-8 conversion: the
// bytes it gives, decoded back by a plain strict UTF-8 decoder, are the
// units it was given, with U+FFFD for each lone surrogate, whatever two
// pieces the units come in. CR and Ctrl+Z, the text conventions, have
// their own table of cases and are left out here.
#include "da_utf16.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The units expected back: valid pairs as they are, U+FFFD for the rest.
std::u16string attese(const std::u16string& u) {
    std::u16string fuori;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const bool alta = u[i] >= 0xD800 && u[i] <= 0xDBFF;
        const bool bassa = u[i] >= 0xDC00 && u[i] <= 0xDFFF;
        if (alta && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            fuori += u[i];
            fuori += u[++i];
        } else {
            fuori += alta || bassa ? char16_t{0xFFFD} : u[i];
        }
    }
    return fuori;
}

// Strict UTF-8 to UTF-16: aborts on any byte sequence that is not the
// shortest form of a scalar value.
std::u16string decodifica(const std::string& b) {
    std::u16string fuori;
    for (std::size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        const std::size_t n = c < 0x80                ? 1
                              : c >= 0xC2 && c < 0xE0 ? 2
                              : c >= 0xE0 && c < 0xF0 ? 3
                              : c >= 0xF0 && c < 0xF5 ? 4
                                                      : 0;
        if (n == 0 || i + n > b.size()) std::abort();
        char32_t p = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto s = static_cast<unsigned char>(b[i + k]);
            if ((s & 0xC0) != 0x80) std::abort();
            p = (p << 6) | (s & 0x3F);
        }
        const char32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
        if (p < minimo[n] || p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF)) std::abort();
        if (p >= 0x10000) {
            fuori += static_cast<char16_t>(0xD800 + ((p - 0x10000) >> 10));
            fuori += static_cast<char16_t>(0xDC00 + ((p - 0x10000) & 0x3FF));
        } else {
            fuori += static_cast<char16_t>(p);
        }
        i += n;
    }
    return fuori;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 1) return 0;
    std::u16string unita;
    for (std::size_t i = 1; i + 1 < n; i += 2) {
        const auto u = static_cast<char16_t>(dati[i] | (dati[i + 1] << 8));
        if (u != u'\r' && u != 0x1A) unita += u;
    }
    const std::size_t taglio = unita.empty() ? 0 : dati[0] % (unita.size() + 1);

    spesa::da_utf16 conversione;
    std::string fuori((unita.size() + 2) * spesa::da_utf16::byte_per_unita, '\0');
    std::size_t scritti = conversione.converti(std::u16string_view(unita).substr(0, taglio), fuori.data());
    scritti += conversione.converti(std::u16string_view(unita).substr(taglio), fuori.data() + scritti);
    scritti += conversione.chiudi(fuori.data() + scritti);
    fuori.resize(scritti);
    if (decodifica(fuori) != attese(unita)) {
        std::fprintf(stderr, "the bytes do not decode to the units given (cut at %zu)\n", taglio);
        std::abort();
    }
    return 0;
}
