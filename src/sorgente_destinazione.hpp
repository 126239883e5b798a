// The two ends of the console that the dialogue talks through: a source of
// bytes and a destination for them. The program uses the standard streams'
// file descriptors; tests and fuzzers use bytes in memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace spesa {

class sorgente {
public:
    // What one read gave: quanti bytes, or none once the input has ended,
    // with errore set when it ended by a read error.
    struct letti {
        std::size_t quanti;
        bool errore;
    };

    sorgente() = default;
    sorgente(const sorgente&) = delete;
    sorgente& operator=(const sorgente&) = delete;
    sorgente(sorgente&&) = delete;
    sorgente& operator=(sorgente&&) = delete;

    // Places at least one and at most spazio bytes at dove, or says that the
    // input has ended. It returns as soon as some bytes are there: on a
    // terminal, as soon as the user has typed a line.
    virtual letti leggi(char* dove, std::size_t spazio) noexcept = 0;

    // True when the source gives whole lines, as a terminal does: there a
    // read that ends inside a line means that the user sent it so (Ctrl+D),
    // and nothing more of that line is on its way.
    virtual bool righe_intere() noexcept { return false; }

    // Takes back non_presi, the last bytes that reads placed and the reader
    // did not take: a source that can move back (a file) is left just past
    // the last byte taken, for the next program that reads it, as POSIX asks
    // of a utility that stops before the end of a seekable input. Others
    // keep what they gave.
    virtual void restituisci(std::string_view /*non_presi*/) noexcept {}

protected:
    // Never destroyed through this interface, so not virtual: a source that
    // needs nothing undone is then trivially destroyed, and one in static
    // storage, as the program's standard input is, has no destructor to
    // register at every start.
    ~sorgente() = default;
};

class destinazione {
public:
    destinazione() = default;
    destinazione(const destinazione&) = delete;
    destinazione& operator=(const destinazione&) = delete;
    destinazione(destinazione&&) = delete;
    destinazione& operator=(destinazione&&) = delete;

    // Writes all n bytes; false when the write failed.
    virtual bool scrivi(const char* dati, std::size_t n) noexcept = 0;

protected:
    // Never destroyed through this interface, as a source is not.
    ~destinazione() = default;
};

}  // namespace spesa
