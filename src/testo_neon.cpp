// The scans with NEON, which every arm64 processor has: 16 bytes classified
// by a few vector instructions.
#include "testo_vettori.hpp"

#include <arm_neon.h>
#include <bit>
#include <cstdint>

namespace spesa {
namespace {

uint8x16_t carica(const char* p) noexcept { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }

// x - da, as unsigned bytes, is at most fino - da: x lies in [da, fino].
uint8x16_t tra(uint8x16_t x, std::uint8_t da, std::uint8_t fino) noexcept {
    return vcleq_u8(vsubq_u8(x, vdupq_n_u8(da)), vdupq_n_u8(static_cast<std::uint8_t>(fino - da)));
}

struct spazi : vettori::byte_spazi {
    static uint8x16_t classe(uint8x16_t x) noexcept {
        return vorrq_u8(tra(x, '\t', '\r'), vceqq_u8(x, vdupq_n_u8(' ')));
    }
};
struct cifre : vettori::byte_cifre {
    static uint8x16_t classe(uint8x16_t x) noexcept { return tra(x, '0', '9'); }
};
struct zeri : vettori::byte_zeri {
    static uint8x16_t classe(uint8x16_t x) noexcept { return vceqq_u8(x, vdupq_n_u8('0')); }
};

struct neon {
    // 0xFF in each of the 16 bytes at p that stops the scan.
    template <typename Classe, bool dentro>
    static uint8x16_t fermi(const char* p) noexcept {
        const uint8x16_t classe = Classe::classe(carica(p));
        return dentro ? vmvnq_u8(classe) : classe;
    }
    template <typename Classe, bool dentro>
    static bool continua(const char* p) noexcept {
        const uint8x16_t tutti = vorrq_u8(vorrq_u8(fermi<Classe, dentro>(p), fermi<Classe, dentro>(p + 16)),
                                          vorrq_u8(fermi<Classe, dentro>(p + 32), fermi<Classe, dentro>(p + 48)));
        return vmaxvq_u8(tutti) == 0;
    }
    // NEON has no movemask: narrowing each 16-bit lane by 4 keeps one nibble
    // a byte, all set where the byte stops.
    template <typename Classe, bool dentro>
    static int primo(const char* p) noexcept {
        const uint8x8_t stretti = vshrn_n_u16(vreinterpretq_u16_u8(fermi<Classe, dentro>(p)), 4);
        const std::uint64_t nibble = vget_lane_u64(vreinterpret_u64_u8(stretti), 0);
        return nibble == 0 ? 16 : std::countr_zero(nibble) / 4;
    }
};

}  // namespace

const char* salta_spazi(const char* p, const char* fine) noexcept { return vettori::salta<neon, spazi, true>(p, fine); }
const char* salta_non_spazi(const char* p, const char* fine) noexcept {
    return vettori::salta<neon, spazi, false>(p, fine);
}
const char* salta_cifre(const char* p, const char* fine) noexcept { return vettori::salta<neon, cifre, true>(p, fine); }
const char* salta_zeri(const char* p, const char* fine) noexcept { return vettori::salta<neon, zeri, true>(p, fine); }

}  // namespace spesa
