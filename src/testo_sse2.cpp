// The scans with SSE2, which every x86-64 processor has: 16 bytes classified
// by a few vector instructions, 64 bytes a step while the class goes on.
#include "testo.hpp"

#include <bit>
#include <cstdint>
#include <emmintrin.h>

namespace spesa {
namespace {

__m128i carica(const char* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x - da, as unsigned bytes, is at most fino - da: x lies in [da, fino].
__m128i tra(__m128i x, char da, char fino) noexcept {
    const __m128i spostato = _mm_sub_epi8(x, _mm_set1_epi8(da));
    return _mm_cmpeq_epi8(_mm_min_epu8(spostato, _mm_set1_epi8(static_cast<char>(fino - da))), spostato);
}

struct spazi {
    static __m128i classe(__m128i x) noexcept { return _mm_or_si128(tra(x, '\t', '\r'), _mm_cmpeq_epi8(x, _mm_set1_epi8(' '))); }
    static bool byte(char c) noexcept { return spazio(c); }
};
struct cifre {
    static __m128i classe(__m128i x) noexcept { return tra(x, '0', '9'); }
    static bool byte(char c) noexcept { return cifra(c); }
};
struct zeri {
    static __m128i classe(__m128i x) noexcept { return _mm_cmpeq_epi8(x, _mm_set1_epi8('0')); }
    static bool byte(char c) noexcept { return c == '0'; }
};

// One bit a byte: set where the byte is of the class.
template <typename Classe>
std::uint64_t maschera(const char* p) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(Classe::classe(carica(p))));
}

// Skips the bytes of the class (dentro) or those outside it (!dentro).
template <typename Classe, bool dentro>
const char* salta(const char* p, const char* fine) noexcept {
    // The usual gap between two words is one byte: the first two bytes are
    // settled before any vector is loaded.
    for (int i = 0; i < 2; ++i) {
        if (p == fine || Classe::byte(*p) != dentro) {
            return p;
        }
        ++p;
    }
    constexpr std::uint64_t tutti = dentro ? ~std::uint64_t{0} : 0;
    while (fine - p >= 64) {
        const std::uint64_t m = maschera<Classe>(p) | maschera<Classe>(p + 16) << 16U |
                                maschera<Classe>(p + 32) << 32U | maschera<Classe>(p + 48) << 48U;
        if (const std::uint64_t fermi = m ^ tutti; fermi != 0) {
            return p + std::countr_zero(fermi);
        }
        p += 64;
    }
    while (fine - p >= 16) {
        if (const std::uint64_t fermi = (maschera<Classe>(p) ^ tutti) & 0xFFFFU; fermi != 0) {
            return p + std::countr_zero(fermi);
        }
        p += 16;
    }
    while (p != fine && Classe::byte(*p) == dentro) {
        ++p;
    }
    return p;
}

}  // namespace

const char* salta_spazi(const char* p, const char* fine) noexcept { return salta<spazi, true>(p, fine); }
const char* salta_non_spazi(const char* p, const char* fine) noexcept { return salta<spazi, false>(p, fine); }
const char* salta_cifre(const char* p, const char* fine) noexcept { return salta<cifre, true>(p, fine); }
const char* salta_zeri(const char* p, const char* fine) noexcept { return salta<zeri, true>(p, fine); }

}  // namespace spesa
