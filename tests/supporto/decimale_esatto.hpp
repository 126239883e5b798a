// The double nearest to cifre * 10^esponente, ties to even, by exact
// integer arithmetic: slow and sure, and independent of the C library, so
// that the tests and the price fuzzer check the conversion a build takes
// (strtod, or std::from_chars on Windows) against something that is
// neither.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace spesa::prova {

namespace dettagli {

// A natural number, in 32-bit limbs, least significant first.
class naturale {
public:
    explicit naturale(std::uint64_t n = 0) {
        for (; n != 0; n >>= 32U) {
            limbi_.push_back(static_cast<std::uint32_t>(n));
        }
    }

    naturale& per(std::uint32_t m) {
        std::uint64_t riporto = 0;
        for (std::uint32_t& l : limbi_) {
            const std::uint64_t t = std::uint64_t{l} * m + riporto;
            l = static_cast<std::uint32_t>(t);
            riporto = t >> 32U;
        }
        if (riporto != 0) {
            limbi_.push_back(static_cast<std::uint32_t>(riporto));
        }
        togli_zeri();
        return *this;
    }

    naturale& per_due_alla(unsigned k) {
        limbi_.insert(limbi_.begin(), k / 32, 0U);
        for (unsigned i = 0; i < k % 32; ++i) {
            per(2);
        }
        togli_zeri();
        return *this;
    }

    naturale& piu(const naturale& b) {
        limbi_.resize(std::max(limbi_.size(), b.limbi_.size()) + 1, 0U);
        std::uint64_t riporto = 0;
        for (std::size_t i = 0; i < limbi_.size(); ++i) {
            const std::uint64_t t = std::uint64_t{limbi_[i]} + (i < b.limbi_.size() ? b.limbi_[i] : 0U) + riporto;
            limbi_[i] = static_cast<std::uint32_t>(t);
            riporto = t >> 32U;
        }
        togli_zeri();
        return *this;
    }

    // a * q, for a q of up to 64 bits.
    [[nodiscard]] naturale volte(std::uint64_t q) const {
        naturale alto = *this;
        alto.per(static_cast<std::uint32_t>(q >> 32U)).per_due_alla(32);
        naturale basso = *this;
        basso.per(static_cast<std::uint32_t>(q));
        return alto.piu(basso);
    }

    [[nodiscard]] unsigned bit() const {
        if (limbi_.empty()) {
            return 0;
        }
        unsigned n = static_cast<unsigned>(limbi_.size() - 1) * 32;
        for (std::uint32_t l = limbi_.back(); l != 0; l >>= 1U) {
            ++n;
        }
        return n;
    }

    friend int confronta(const naturale& a, const naturale& b) {
        if (a.limbi_.size() != b.limbi_.size()) {
            return a.limbi_.size() < b.limbi_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbi_.size(); i-- > 0;) {
            if (a.limbi_[i] != b.limbi_[i]) {
                return a.limbi_[i] < b.limbi_[i] ? -1 : 1;
            }
        }
        return 0;
    }

private:
    void togli_zeri() {
        while (!limbi_.empty() && limbi_.back() == 0) {
            limbi_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbi_;
};

// floor(a / b), known to be below 2^54, bit by bit.
inline std::uint64_t quoziente(const naturale& a, const naturale& b) {
    std::uint64_t q = 0;
    for (int i = 53; i >= 0; --i) {
        const std::uint64_t prova = q | (std::uint64_t{1} << static_cast<unsigned>(i));
        if (confronta(b.volte(prova), a) <= 0) {
            q = prova;
        }
    }
    return q;
}

}  // namespace dettagli

// cifre: decimal digits, at most 19 (no sign, no point).
inline double doppia_esatta(std::string_view cifre, std::int64_t esponente) {
    using dettagli::naturale;
    std::uint64_t d = 0;
    for (const char c : cifre) {
        d = d * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (d == 0) {
        return 0.0;
    }
    // Under 10^20 * 10^-345 the value is below half the smallest subnormal;
    // from 10^309 it is above the largest double.
    if (esponente < -345) {
        return 0.0;
    }
    if (esponente > 310) {
        return std::numeric_limits<double>::infinity();
    }
    // The value is n / m.
    naturale n(d);
    naturale m(1);
    for (std::int64_t i = 0; i < (esponente < 0 ? -esponente : esponente); ++i) {
        (esponente < 0 ? m : n).per(10);
    }
    // The binary exponent k of the last bit of a 53-bit q = n / m / 2^k,
    // or of the last subnormal bit, -1074.
    int k = static_cast<int>(n.bit()) - static_cast<int>(m.bit()) - 53;
    std::uint64_t q = 0;
    naturale a(0);
    naturale b(0);
    for (;;) {
        k = std::max(k, -1074);
        a = n;
        b = m;
        if (k < 0) {
            a.per_due_alla(static_cast<unsigned>(-k));
        } else {
            b.per_due_alla(static_cast<unsigned>(k));
        }
        q = dettagli::quoziente(a, b);
        if (q >= (std::uint64_t{1} << 53U)) {
            ++k;
        } else if (q < (std::uint64_t{1} << 52U) && k > -1074) {
            --k;
        } else {
            break;
        }
    }
    // The rest a - b*q against half of b, as 2a against b * (2q + 1); a tie
    // goes to the even q.
    naturale due_a = a;
    due_a.per(2);
    const int c = confronta(due_a, b.volte(2 * q + 1));
    if (c > 0 || (c == 0 && (q & 1U) != 0)) {
        ++q;
        if (q == (std::uint64_t{1} << 53U)) {
            q >>= 1U;
            ++k;
        }
    }
    if (k > 971) {
        return std::numeric_limits<double>::infinity();
    }
    return std::ldexp(static_cast<double>(q), k);
}

}  // namespace spesa::prova
