// The scans with NEON, which every arm64 processor has: 16 bytes classified
// by a few vector instructions, 64 bytes a step while the class goes on.
#include "testo.hpp"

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

struct spazi {
    static uint8x16_t classe(uint8x16_t x) noexcept { return vorrq_u8(tra(x, '\t', '\r'), vceqq_u8(x, vdupq_n_u8(' '))); }
    static bool byte(char c) noexcept { return spazio(c); }
};
struct cifre {
    static uint8x16_t classe(uint8x16_t x) noexcept { return tra(x, '0', '9'); }
    static bool byte(char c) noexcept { return cifra(c); }
};
struct zeri {
    static uint8x16_t classe(uint8x16_t x) noexcept { return vceqq_u8(x, vdupq_n_u8('0')); }
    static bool byte(char c) noexcept { return c == '0'; }
};

// Four bits a byte, all set where the byte is of the class: NEON has no
// movemask, and narrowing each 16-bit lane by 4 keeps one nibble a byte.
std::uint64_t nibble(uint8x16_t classe) noexcept {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(classe), 4)), 0);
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
    while (fine - p >= 64) {
        const uint8x16_t a = Classe::classe(carica(p));
        const uint8x16_t b = Classe::classe(carica(p + 16));
        const uint8x16_t c = Classe::classe(carica(p + 32));
        const uint8x16_t d = Classe::classe(carica(p + 48));
        const bool continua = dentro ? vminvq_u8(vandq_u8(vandq_u8(a, b), vandq_u8(c, d))) == 0xFF
                                     : vmaxvq_u8(vorrq_u8(vorrq_u8(a, b), vorrq_u8(c, d))) == 0;
        if (!continua) {
            break;  // the byte that stops is in these 64: the loop below finds it
        }
        p += 64;
    }
    while (fine - p >= 16) {
        const std::uint64_t m = nibble(Classe::classe(carica(p)));
        if (const std::uint64_t fermi = dentro ? ~m : m; fermi != 0) {
            return p + std::countr_zero(fermi) / 4;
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
