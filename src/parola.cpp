#include "parola.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace spesa {

parola::parola(parola&& altra) noexcept
    : esterno_(std::exchange(altra.esterno_, nullptr)),
      lunghezza_(std::exchange(altra.lunghezza_, 0)),
      capienza_(std::exchange(altra.capienza_, capienza_interna)) {
    if (esterno_ == nullptr) {
        std::copy_n(altra.interno_.data(), lunghezza_, interno_.data());
    }
}

parola& parola::operator=(parola&& altra) noexcept {
    if (this != &altra) {
        std::free(esterno_);
        esterno_ = std::exchange(altra.esterno_, nullptr);
        lunghezza_ = std::exchange(altra.lunghezza_, 0);
        capienza_ = std::exchange(altra.capienza_, capienza_interna);
        if (esterno_ == nullptr) {
            std::copy_n(altra.interno_.data(), lunghezza_, interno_.data());
        }
    }
    return *this;
}

parola::~parola() { std::free(esterno_); }

void parola::append(std::string_view pezzo) {
    if (pezzo.size() > capienza_ - lunghezza_) {
        if (pezzo.size() > SIZE_MAX / 2 - lunghezza_) {
            throw std::bad_alloc();
        }
        cresci(lunghezza_ + pezzo.size());
    }
    if (!pezzo.empty()) {
        std::memcpy(dati() + lunghezza_, pezzo.data(), pezzo.size());
        lunghezza_ += pezzo.size();
    }
}

void parola::cresci(std::size_t almeno) {
    // Doubling keeps appends linear in the length of the word.
    const std::size_t nuova = std::max(almeno, capienza_ * 2);
    void* blocco = std::realloc(esterno_, nuova);  // realloc(nullptr, n) is malloc(n)
    if (blocco == nullptr) {
        throw std::bad_alloc();
    }
    if (esterno_ == nullptr) {
        std::memcpy(blocco, interno_.data(), lunghezza_);
    }
    esterno_ = static_cast<char*>(blocco);
    capienza_ = nuova;
}

}  // namespace spesa
