// The scans with SSE2, which every x86-64 processor has: 16 bytes classified
// by a few vector instructions.
#include "testo_vettori.hpp"

#include <emmintrin.h>
#include <bit>
#include <cstdint>

namespace spesa {
namespace {

__m128i carica(const char* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x - da, as unsigned bytes, is at most fino - da: x lies in [da, fino].
__m128i tra(__m128i x, char da, char fino) noexcept {
    const __m128i spostato = _mm_sub_epi8(x, _mm_set1_epi8(da));
    return _mm_cmpeq_epi8(_mm_min_epu8(spostato, _mm_set1_epi8(static_cast<char>(fino - da))), spostato);
}

struct spazi : vettori::byte_spazi {
    static __m128i classe(__m128i x) noexcept {
        return _mm_or_si128(tra(x, '\t', '\r'), _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
    }
};
struct cifre : vettori::byte_cifre {
    static __m128i classe(__m128i x) noexcept { return tra(x, '0', '9'); }
};
struct zeri : vettori::byte_zeri {
    static __m128i classe(__m128i x) noexcept { return _mm_cmpeq_epi8(x, _mm_set1_epi8('0')); }
};

struct sse2 {
    // 0xFF in each of the 16 bytes at p that stops the scan.
    template <typename Classe, bool dentro>
    static __m128i fermi(const char* p) noexcept {
        const __m128i classe = Classe::classe(carica(p));
        return dentro ? _mm_xor_si128(classe, _mm_set1_epi8(-1)) : classe;
    }
    template <typename Classe, bool dentro>
    static bool continua(const char* p) noexcept {
        const __m128i tutti = _mm_or_si128(_mm_or_si128(fermi<Classe, dentro>(p), fermi<Classe, dentro>(p + 16)),
                                           _mm_or_si128(fermi<Classe, dentro>(p + 32), fermi<Classe, dentro>(p + 48)));
        return _mm_movemask_epi8(tutti) == 0;
    }
    // One bit a byte from movemask, set where the byte stops.
    template <typename Classe, bool dentro>
    static int primo(const char* p) noexcept {
        const auto bit = static_cast<std::uint32_t>(_mm_movemask_epi8(fermi<Classe, dentro>(p)));
        return std::countr_zero(bit | 0x10000U);  // 16 when none stops
    }
};

}  // namespace

const char* salta_spazi(const char* p, const char* fine) noexcept { return vettori::salta<sse2, spazi, true>(p, fine); }
const char* salta_non_spazi(const char* p, const char* fine) noexcept {
    return vettori::salta<sse2, spazi, false>(p, fine);
}
const char* salta_cifre(const char* p, const char* fine) noexcept { return vettori::salta<sse2, cifre, true>(p, fine); }
const char* salta_zeri(const char* p, const char* fine) noexcept { return vettori::salta<sse2, zeri, true>(p, fine); }

}  // namespace spesa
