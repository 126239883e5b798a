#include "parola.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace spesa {
namespace {

// Below this a block comes from the usual allocator; from it on, on Linux,
// from a mapping of its own. The capacity alone tells which way a block came.
[[maybe_unused]] constexpr std::size_t blocco_grande = std::size_t{4} << 20U;
constexpr std::size_t capienza_iniziale = 32;

#ifdef __linux__
void* verificato(void* blocco) {
    if (blocco == MAP_FAILED) {  // NOLINT(performance-no-int-to-ptr): the system's own marker
        throw std::bad_alloc();
    }
    return blocco;
}

void consiglia_pagine_grandi(void* blocco, std::size_t byte) noexcept {
    // Only advice: without huge pages the block works all the same.
    static_cast<void>(::madvise(blocco, byte, MADV_HUGEPAGE));
}
#endif

char* prendi(std::size_t capienza) {
#ifdef __linux__
    if (capienza >= blocco_grande) {
        void* blocco = verificato(::mmap(nullptr, capienza, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        consiglia_pagine_grandi(blocco, capienza);
        return static_cast<char*>(blocco);
    }
#endif
    return static_cast<char*>(::operator new(capienza));
}

void rendi(char* blocco, [[maybe_unused]] std::size_t capienza) noexcept {
    if (blocco == nullptr) {
        return;
    }
#ifdef __linux__
    if (capienza >= blocco_grande) {
        static_cast<void>(::munmap(blocco, capienza));
        return;
    }
#endif
    ::operator delete(blocco);
}

// Moves the first usati bytes of a block into one of the new capacity.
char* ingrandisci(char* blocco, std::size_t usati, std::size_t vecchia, std::size_t nuova) {
#ifdef __linux__
    if (vecchia >= blocco_grande) {
        // The pages move as they are: nothing is copied or touched.
        void* spostato = verificato(::mremap(blocco, vecchia, nuova, MREMAP_MAYMOVE));
        consiglia_pagine_grandi(spostato, nuova);
        return static_cast<char*>(spostato);
    }
#endif
    char* nuovo = prendi(nuova);
    if (usati != 0) {
        std::memcpy(nuovo, blocco, usati);
    }
    rendi(blocco, vecchia);
    return nuovo;
}

}  // namespace

parola::parola(parola&& altra) noexcept
    : dati_(std::exchange(altra.dati_, nullptr)),
      lunghezza_(std::exchange(altra.lunghezza_, 0)),
      capienza_(std::exchange(altra.capienza_, 0)) {}

parola& parola::operator=(parola&& altra) noexcept {
    if (this != &altra) {
        rendi(dati_, capienza_);
        dati_ = std::exchange(altra.dati_, nullptr);
        lunghezza_ = std::exchange(altra.lunghezza_, 0);
        capienza_ = std::exchange(altra.capienza_, 0);
    }
    return *this;
}

parola::~parola() { rendi(dati_, capienza_); }

void parola::append(const char* inizio, const char* fine) {
    const auto n = static_cast<std::size_t>(fine - inizio);
    if (n > capienza_ - lunghezza_) {
        if (n > SIZE_MAX / 2 - lunghezza_) {
            throw std::bad_alloc();
        }
        cresci(lunghezza_ + n);
    }
    if (n != 0) {
        std::memcpy(dati_ + lunghezza_, inizio, n);
        lunghezza_ += n;
    }
}

void parola::cresci(std::size_t almeno) {
    // Doubling keeps appends linear in the length of the word.
    const std::size_t nuova = std::max({almeno, capienza_ * 2, capienza_iniziale});
    dati_ = ingrandisci(dati_, lunghezza_, capienza_, nuova);
    capienza_ = nuova;
}

}  // namespace spesa
