// Console ends over bytes in memory, for tests and fuzzers: a source that
// hands its bytes out in pieces of a chosen size, and a destination that
// keeps what it gets and can be told to fail.
#pragma once

#include "sorgente_destinazione.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace spesa::prova {

class sorgente_memoria final : public sorgente {
public:
    explicit sorgente_memoria(std::string_view dati, std::size_t pezzo = SIZE_MAX, bool errore_alla_fine = false)
        : dati_(dati), pezzo_(std::max<std::size_t>(pezzo, 1)), errore_alla_fine_(errore_alla_fine) {}

    letti leggi(char* dove, std::size_t spazio) noexcept override {
        ++letture;
        const std::size_t n = std::min({spazio, pezzo_, dati_.size()});
        std::copy_n(dati_.data(), n, dove);
        dati_.remove_prefix(n);
        finita = finita || n == 0;
        return {n, n == 0 && errore_alla_fine_};
    }

    std::size_t letture = 0;
    bool finita = false;  // the reader was told that the input had ended

private:
    std::string_view dati_;
    std::size_t pezzo_;
    bool errore_alla_fine_;
};

class destinazione_memoria final : public destinazione {
public:
    // Accepts this many bytes, then fails every write.
    explicit destinazione_memoria(std::size_t capienza = SIZE_MAX) : capienza_(capienza) {}

    bool scrivi(const char* dati, std::size_t n) noexcept override {
        if (n > capienza_ - testo.size()) {
            return false;
        }
        testo.append(dati, n);
        return true;
    }

    std::string testo;

private:
    std::size_t capienza_;
};

}  // namespace spesa::prova
