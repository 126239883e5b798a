// The scans with SSE2, which every x86-64 processor has: 16 bytes classified
// by a few vector instructions.
#include "testo_vettori.hpp"

#include <emmintrin.h>
#include <bit>
#include <cstdint>

namespace spesa {
namespace {

struct sse2 {
    using V = __m128i;
    static V carica(const char* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V uguali(V x, char c) noexcept { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }
    // x - da, as unsigned bytes, is at most fino - da: x lies in [da, fino].
    static V tra(V x, char da, char fino) noexcept {
        const __m128i spostato = _mm_sub_epi8(x, _mm_set1_epi8(da));
        return _mm_cmpeq_epi8(_mm_min_epu8(spostato, _mm_set1_epi8(static_cast<char>(fino - da))), spostato);
    }
    static V o(V a, V b) noexcept { return _mm_or_si128(a, b); }
    static V non(V a) noexcept { return _mm_xor_si128(a, _mm_set1_epi8(-1)); }
    static bool nessuno(V a) noexcept { return _mm_movemask_epi8(a) == 0; }
    // One bit a byte from movemask.
    static int primo(V a) noexcept {
        const auto bit = static_cast<std::uint32_t>(_mm_movemask_epi8(a));
        return std::countr_zero(bit | 0x10000U);  // 16 when none is set
    }
};
using scansione = vettori::scansione<sse2>;

}  // namespace

SPESA_SCANSIONI_DI(scansione)

}  // namespace spesa
