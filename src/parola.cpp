#include "parola.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace spesa {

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
