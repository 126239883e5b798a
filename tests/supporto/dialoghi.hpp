// The dialogue cases of tests/dialoghi.txt, which the build puts into the
// tests as a text (dialoghi.inc), so that they run wherever the tests do,
// under Wine and qemu too, with no file to find.
#pragma once

#include "messaggi_attesi.hpp"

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

inline constexpr std::string_view testo_dei_dialoghi =
#include "dialoghi.inc"
    ;

// The escapes of printf %b that the table uses.
inline std::string senza_escape(std::string_view t) {
    std::string fuori;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\\' || i + 1 == t.size()) {
            fuori += t[i];
            continue;
        }
        const char c = t[++i];
        if (c == '0') {
            int valore = 0;
            for (int k = 0; k < 3 && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '7'; ++k) {
                valore = valore * 8 + (t[++i] - '0');
            }
            fuori += static_cast<char>(valore);
            continue;
        }
        const std::string_view da = "nrtvf\\";
        const std::string_view a = "\n\r\t\v\f\\";
        const std::size_t dove = da.find(c);
        if (dove == std::string_view::npos) {
            throw std::invalid_argument("dialoghi.txt: unknown escape \\" + std::string(1, c));
        }
        fuori += a[dove];
    }
    return fuori;
}

// {P} {Z} {C} {N}, {T:x} and {R:x}, as their texts.
inline std::string con_i_testi(std::string_view t) {
    std::string fuori;
    while (!t.empty()) {
        const std::size_t apri = t.find('{');
        fuori += t.substr(0, apri);
        if (apri == std::string_view::npos) {
            break;
        }
        const std::size_t chiudi = t.find('}', apri);
        const std::string_view segno = t.substr(apri + 1, chiudi - apri - 1);
        const std::string_view valore = segno.size() > 2 ? segno.substr(2) : std::string_view();
        if (segno == "P") {
            fuori += P;
        } else if (segno == "Z") {
            fuori += Z;
        } else if (segno == "C") {
            fuori += C;
        } else if (segno == "N") {
            fuori += N;
        } else if (segno.starts_with("T:")) {
            fuori += T(valore);
        } else if (segno.starts_with("R:")) {
            fuori += R(valore);
        } else {
            throw std::invalid_argument("dialoghi.txt: unknown text {" + std::string(segno) + "}");
        }
        t.remove_prefix(chiudi + 1);
    }
    return fuori;
}

}  // namespace dettagli

// The cases of the table, in order. Every case has each field once, as
// tests/supporto/casi.py reads them for the drivers; a field out of place,
// an unknown field or a name used twice throws, naming the line.
inline std::vector<caso_dialogo> casi_dialogo(std::string_view testo = dettagli::testo_dei_dialoghi) {
    std::vector<caso_dialogo> casi;
    unsigned campi = 0;  // the fields of the last case seen so far, a bit each
    constexpr std::string_view nomi_dei_campi[] = {"avvisi", "ingresso", "uscita"};
    std::string inizio;  // where the last case began
    auto errore = [](const std::string& dove, const std::string& che) {
        return std::invalid_argument("dialoghi.txt:" + dove + ": " + che);
    };
    auto chiudi = [&] {
        for (unsigned k = 0; k < 3; ++k) {
            if ((campi & (1U << k)) == 0) {
                throw errore(inizio, "case " + casi.back().nome + " lacks " + std::string(nomi_dei_campi[k]));
            }
        }
    };
    std::string_view resto = testo;
    for (std::size_t numero = 1; !resto.empty(); ++numero) {
        const std::size_t fine = resto.find('\n');
        const std::string_view riga = resto.substr(0, fine);
        resto.remove_prefix(fine == std::string_view::npos ? resto.size() : fine + 1);
        const std::string dove = std::to_string(numero);
        if (riga.empty() || riga.front() == '#') {
            continue;
        }
        const std::size_t spazio = riga.find(' ');
        const std::string_view chiave = riga.substr(0, spazio);
        const std::string_view valore = spazio == std::string_view::npos ? "" : riga.substr(spazio + 1);
        if (chiave == "caso") {
            if (!casi.empty()) {
                chiudi();
            }
            const bool nome_valido =
                !valore.empty() &&
                valore.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
            if (!nome_valido) {
                throw errore(dove, "a case's name is lowercase letters, digits and _");
            }
            for (const caso_dialogo& c : casi) {
                if (c.nome == valore) {
                    throw errore(dove, "a second case named " + std::string(valore));
                }
            }
            casi.push_back({std::string(valore), 0, "", ""});
            campi = 0;
            inizio = dove;
            continue;
        }
        if (casi.empty()) {
            throw errore(dove, "a line before the first case");
        }
        unsigned k = 0;
        while (k < 3 && nomi_dei_campi[k] != chiave) {
            ++k;
        }
        if (k == 3) {
            throw errore(dove, "unknown field " + std::string(chiave));
        }
        if ((campi & (1U << k)) != 0) {
            throw errore(dove, "a second " + std::string(chiave) + " in case " + casi.back().nome);
        }
        campi |= 1U << k;
        if (k == 0) {
            if (valore.empty() || valore.find_first_not_of("0123456789") != std::string_view::npos) {
                throw errore(dove, "avvisi is a count of lines");
            }
            casi.back().avvisi = std::stoul(std::string(valore));
        } else if (k == 1) {
            casi.back().ingresso = dettagli::senza_escape(valore);
        } else {
            casi.back().uscita = dettagli::senza_escape(dettagli::con_i_testi(valore));
        }
    }
    if (!casi.empty()) {
        chiudi();
    }
    return casi;
}

}  // namespace spesa::prova
