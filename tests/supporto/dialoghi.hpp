// The dialogue cases of tests/dialoghi.txt, as its one reader,
// tests/supporto/casi.py, writes them into the tests at configure
// (dialoghi.inc), so that they run wherever the tests do, under Wine and
// qemu too, with no file to find.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace spesa::prova {

struct caso_dialogo {
    std::string nome;
    std::size_t avvisi;  // lines on standard error
    std::string ingresso;
    std::string uscita;
};

// GoogleTest names a failing case by this, rather than by its bytes.
inline void PrintTo(const caso_dialogo& c, std::ostream* os) { *os << c.nome; }

namespace dettagli {
#include "dialoghi.inc"
}  // namespace dettagli

// The cases of the table, in order; a table that its reader could not read
// throws the reader's message, which names the line.
inline std::vector<caso_dialogo> casi_dialogo() {
    if (!dettagli::errore_della_tabella.empty()) {
        throw std::invalid_argument(std::string(dettagli::errore_della_tabella));
    }
    return dettagli::casi_letti();
}

}  // namespace spesa::prova
