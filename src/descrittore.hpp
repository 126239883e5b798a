// The standard streams as a source and destinations of bytes, read and
// written straight through their file descriptors, in large blocks.
#pragma once

#include "flusso.hpp"

#include <string_view>

namespace spesa {

class sorgente_standard final : public sorgente {
public:
    letti leggi(char* dove, std::size_t spazio) noexcept override;
};

enum class canale { uscita = 1, errori = 2 };

class destinazione_standard final : public destinazione {
public:
    explicit destinazione_standard(canale c) noexcept : canale_(c) {}
    bool scrivi(const char* dati, std::size_t n) noexcept override;

private:
    canale canale_;
};

// Writes all of testo to the stream, going on after an interrupted call;
// false when a write failed. It makes only async-signal-safe calls.
bool scrivi_tutto(canale c, std::string_view testo) noexcept;

}  // namespace spesa
