// The standard streams as a source and destinations of bytes, read and
// written straight through their file descriptors, in large blocks.
#pragma once

#include "flusso.hpp"

namespace spesa {

class ingresso_standard final : public sorgente {
public:
    letti leggi(char* dove, std::size_t spazio) noexcept override;
};

class uscita_standard final : public destinazione {
public:
    enum class canale { output = 1, errori = 2 };
    explicit uscita_standard(canale c) noexcept : descrittore_(static_cast<int>(c)) {}
    bool scrivi(const char* dati, std::size_t n) noexcept override;

private:
    int descrittore_;
};

}  // namespace spesa
