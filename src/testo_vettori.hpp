// The shape that the vector scans share; each processor's file gives the
// few operations in which its vectors differ (testo_sse2.cpp, testo_neon.cpp).
//
// A scan skips the bytes of a class (dentro) or those outside it (!dentro):
// two bytes one at a time, since most runs in a dialogue are that short (the
// blank between two words, the line end before the next answer, the digits
// of a small price); then 64 bytes a step while all of them go on; then 16
// at a time to find the byte that stops; then the tail one at a time.
#pragma once

#include "testo.hpp"

namespace spesa::vettori {

// The byte tests of the classes; a processor's file adds to each its test
// of a vector.
struct byte_spazi {
    static bool byte(char c) noexcept { return spazio(c); }
};
struct byte_cifre {
    static bool byte(char c) noexcept { return cifra(c); }
};
struct byte_zeri {
    static bool byte(char c) noexcept { return c == '0'; }
};

// The classes and the scan's steps, written once over what a processor's
// vectors give (Op): a vector of 16 bytes V, carica(p), uguali(x, c) and
// tra(x, da, fino) (all bits set in each byte that is c, or lies in
// [da, fino]), o(a, b), non(a), nessuno(a) (no byte set) and primo(a) (the
// first byte set, or 16).
template <typename Op>
struct scansione {
    using V = typename Op::V;

    struct spazi : byte_spazi {
        static V classe(V x) noexcept { return Op::o(Op::tra(x, '\t', '\r'), Op::uguali(x, ' ')); }
    };
    struct cifre : byte_cifre {
        static V classe(V x) noexcept { return Op::tra(x, '0', '9'); }
    };
    struct zeri : byte_zeri {
        static V classe(V x) noexcept { return Op::uguali(x, '0'); }
    };

    // All bits set in each of the 16 bytes at p that stops the scan.
    template <typename Classe, bool dentro>
    static V fermi(const char* p) noexcept {
        const V classe = Classe::classe(Op::carica(p));
        return dentro ? Op::non(classe) : classe;
    }
    template <typename Classe, bool dentro>
    static bool continua(const char* p) noexcept {
        return Op::nessuno(Op::o(Op::o(fermi<Classe, dentro>(p), fermi<Classe, dentro>(p + 16)),
                                 Op::o(fermi<Classe, dentro>(p + 32), fermi<Classe, dentro>(p + 48))));
    }
    template <typename Classe, bool dentro>
    static int primo(const char* p) noexcept {
        return Op::primo(fermi<Classe, dentro>(p));
    }
};

// Vettore::continua<Classe, dentro>(p): true when none of the 64 bytes at p
// stops the scan. Vettore::primo<Classe, dentro>(p): the position of the
// first of the 16 bytes at p that stops it, or 16.
template <typename Vettore, typename Classe, bool dentro>
const char* salta(const char* p, const char* fine) noexcept {
    for (int i = 0; i < 2; ++i) {
        if (p == fine || Classe::byte(*p) != dentro) {
            return p;
        }
        ++p;
    }
    while (fine - p >= 64 && Vettore::template continua<Classe, dentro>(p)) {
        p += 64;
    }
    while (fine - p >= 16) {
        if (const int primo = Vettore::template primo<Classe, dentro>(p); primo < 16) {
            return p + primo;
        }
        p += 16;
    }
    while (p != fine && Classe::byte(*p) == dentro) {
        ++p;
    }
    return p;
}

}  // namespace spesa::vettori

// The four scans of testo.hpp over a processor's scansione S, written once
// here; each processor's file expands it once, in namespace spesa.
#define SPESA_SCANSIONI_DI(S)                                               \
    const char* salta_spazi(const char* p, const char* fine) noexcept {     \
        return vettori::salta<S, S::spazi, true>(p, fine);                  \
    }                                                                       \
    const char* salta_non_spazi(const char* p, const char* fine) noexcept { \
        return vettori::salta<S, S::spazi, false>(p, fine);                 \
    }                                                                       \
    const char* salta_cifre(const char* p, const char* fine) noexcept {     \
        return vettori::salta<S, S::cifre, true>(p, fine);                  \
    }                                                                       \
    const char* salta_zeri(const char* p, const char* fine) noexcept {      \
        return vettori::salta<S, S::zeri, true>(p, fine);                   \
    }
