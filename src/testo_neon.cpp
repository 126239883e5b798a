// The scans with NEON, which every arm64 processor has: 16 bytes classified
// by a few vector instructions.
#include "testo_vettori.hpp"

#include <arm_neon.h>
#include <bit>
#include <cstdint>

namespace spesa {
namespace {

struct neon {
    using V = uint8x16_t;
    static V carica(const char* p) noexcept { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
    static V uguali(V x, char c) noexcept { return vceqq_u8(x, vdupq_n_u8(static_cast<std::uint8_t>(c))); }
    // x - da, as unsigned bytes, is at most fino - da: x lies in [da, fino].
    static V tra(V x, char da, char fino) noexcept {
        return vcleq_u8(vsubq_u8(x, vdupq_n_u8(static_cast<std::uint8_t>(da))),
                        vdupq_n_u8(static_cast<std::uint8_t>(fino - da)));
    }
    static V o(V a, V b) noexcept { return vorrq_u8(a, b); }
    static V non(V a) noexcept { return vmvnq_u8(a); }
    static bool nessuno(V a) noexcept { return vmaxvq_u8(a) == 0; }
    // NEON has no movemask: narrowing each 16-bit lane by 4 keeps one nibble
    // a byte, all set where the byte is.
    static int primo(V a) noexcept {
        const uint8x8_t stretti = vshrn_n_u16(vreinterpretq_u16_u8(a), 4);
        const std::uint64_t nibble = vget_lane_u64(vreinterpret_u64_u8(stretti), 0);
        return nibble == 0 ? 16 : std::countr_zero(nibble) / 4;
    }
};
using scansione = vettori::scansione<neon>;

}  // namespace

SPESA_SCANSIONI_DI(scansione)

}  // namespace spesa
