// The two ends of the console that the dialogue talks through: a source of
// bytes and a destination for them. The program uses the standard streams'
// file descriptors; tests and fuzzers use bytes in memory.
#pragma once

#include <cstddef>

namespace spesa {

class sorgente {
public:
    enum class esito { dati, fine, errore };
    struct letti {
        esito stato;
        std::size_t quanti;  // bytes placed, when stato is dati
    };

    sorgente() = default;
    sorgente(const sorgente&) = delete;
    sorgente& operator=(const sorgente&) = delete;
    virtual ~sorgente() = default;

    // Places at least one and at most spazio bytes at dove, or says that the
    // input has ended or failed. It returns as soon as some bytes are there:
    // on a terminal, as soon as the user has typed a line.
    virtual letti leggi(char* dove, std::size_t spazio) noexcept = 0;

protected:
    sorgente(sorgente&&) = default;
    sorgente& operator=(sorgente&&) = default;
};

class destinazione {
public:
    destinazione() = default;
    destinazione(const destinazione&) = delete;
    destinazione& operator=(const destinazione&) = delete;
    virtual ~destinazione() = default;

    // Writes all n bytes; false when the write failed.
    virtual bool scrivi(const char* dati, std::size_t n) noexcept = 0;

protected:
    destinazione(destinazione&&) = default;
    destinazione& operator=(destinazione&&) = default;
};

}  // namespace spesa
