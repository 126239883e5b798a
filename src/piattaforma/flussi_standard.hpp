// The standard streams as a source and destinations of bytes, read and
// written straight through their file descriptors, in large blocks. One file
// per platform implements them (flussi_standard_posix.cpp,
// flussi_standard_windows.cpp).
//
// Every read and write of the dialogue's streams goes through leggi_da and
// scrivi_tutto; the pause makes its own, each only once its one wait says
// the stream is ready (piattaforma/pausa_posix.cpp). On POSIX they go on
// after an interrupted call (EINTR) and, on a descriptor left non-blocking
// by whoever shares it, wait until it is ready (EAGAIN): neither is a
// failure.
#pragma once

#include "sorgente_destinazione.hpp"

#include <optional>
#include <string_view>

namespace spesa {

enum class canale { ingresso_standard = 0, uscita_standard = 1, errore_standard = 2 };

// Reads at least one byte and at most spazio, waiting as long as it takes;
// no bytes once the input has ended, with errore set when a read failed.
// It makes only async-signal-safe calls.
sorgente::letti leggi_da(canale c, char* dove, std::size_t spazio) noexcept;

// Writes all of testo, waiting as long as it takes; false when a write
// failed. It makes only async-signal-safe calls.
bool scrivi_tutto(canale c, std::string_view testo) noexcept;

// Closes standard output once everything has been written to it, where the
// platform reports a late write failure only then (POSIX); false when it
// does report one.
bool chiudi_uscita() noexcept;

// True when the stream is a terminal (a console on Windows).
bool terminale(canale c) noexcept;

// Moves a stream that is a file back over non_presi, the last bytes read
// from it, to just past the last byte taken; a pipe or a terminal cannot
// move, and is left as it is.
void torna_indietro(canale c, std::string_view non_presi) noexcept;

class sorgente_standard final : public sorgente {
public:
    letti leggi(char* dove, std::size_t spazio) noexcept override {
        return leggi_da(canale::ingresso_standard, dove, spazio);
    }
    void restituisci(std::string_view non_presi) noexcept override {
        torna_indietro(canale::ingresso_standard, non_presi);
    }
    bool righe_intere() noexcept override {
        if (!terminale_) {
            terminale_ = terminale(canale::ingresso_standard);
        }
        return *terminale_;
    }

private:
    std::optional<bool> terminale_;  // asked of the system once, when first needed
};

class destinazione_standard final : public destinazione {
public:
    explicit destinazione_standard(canale c) noexcept : canale_(c) {}
    bool scrivi(const char* dati, std::size_t n) noexcept override {
        return scrivi_tutto(canale_, std::string_view(dati, n));
    }

private:
    canale canale_;
};

}  // namespace spesa
