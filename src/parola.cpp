#include "parola.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace spesa {

parola::~parola() { std::free(esterno_); }

bool parola::append(std::string_view pezzo) noexcept {
    if (pezzo.size() > capienza_ - lunghezza_) {
        // No block of SIZE_MAX / 2 bytes or more can be had, and the
        // doubling below must not overflow.
        if (pezzo.size() > SIZE_MAX / 2 - lunghezza_) {
            return false;
        }
        if (!cresci(lunghezza_ + pezzo.size())) {
            return false;
        }
    }
    if (!pezzo.empty()) {
        std::memcpy(dati() + lunghezza_, pezzo.data(), pezzo.size());
        lunghezza_ += pezzo.size();
    }
    return true;
}

bool parola::cresci(std::size_t almeno) noexcept {
    // Doubling keeps appends linear in the length of the word.
    const std::size_t nuova = std::max(almeno, capienza_ * 2);
    void* blocco = std::realloc(esterno_, nuova);  // realloc(nullptr, n) is malloc(n)
    if (blocco == nullptr) {
        return false;  // realloc left the old block as it was
    }
    if (esterno_ == nullptr) {
        std::memcpy(blocco, interno_.data(), lunghezza_);
    }
    esterno_ = static_cast<char*>(blocco);
    capienza_ = nuova;
    return true;
}

}  // namespace spesa
