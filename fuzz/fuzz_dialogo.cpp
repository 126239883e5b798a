// Fuzzing of the whole dialogue over any input bytes, in memory: it must
// end, and write only the dialogue's own texts and numbers, in an order the
// dialogue allows, with no more entries than the list holds.
#include "dialogo.hpp"
#include "lista.hpp"
#include "memoria.hpp"
#include "messaggi_attesi.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using spesa::prova::C;
using spesa::prova::N;
using spesa::prova::P;
using spesa::prova::Z;
const std::string& T = spesa::prova::etichetta_totale;
const std::string& R = spesa::prova::etichetta_prezzo;

[[noreturn]] void sbagliato(const char* perche, std::string_view resto) {
    std::fprintf(stderr, "%s at: %.80s\n", perche, std::string(resto).c_str());
    std::abort();
}

bool togli(std::string_view& s, std::string_view prefisso) {
    if (s.substr(0, prefisso.size()) != prefisso) return false;
    s.remove_prefix(prefisso.size());
    return true;
}

// A number as the dialogue writes it, then two line ends.
void numero(std::string_view& s) {
    const std::size_t fine = s.find("\n\n");
    if (fine == std::string_view::npos || fine == 0 || fine > 12) sbagliato("no number", s);
    const std::string_view n = s.substr(0, fine);
    if (n != "inf" && n != "-inf") {
        const std::string_view forma = n.front() == '-' ? n.substr(1) : n;
        if (forma.empty() || forma.find_first_not_of("0123456789.e+-") != std::string_view::npos ||
            !(forma.front() >= '0' && forma.front() <= '9') || forma.back() == '.' ||
            (forma.find('.') != std::string_view::npos && forma.find('e') == std::string_view::npos &&
             forma.back() == '0') ||
            n == "-0")
            sbagliato("not a number in general notation", s);
    }
    s.remove_prefix(fine + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n == 0) return 0;
    // The first byte chooses the size of the pieces the input arrives in.
    const std::size_t pezzo = dati[0] % 16 + 1;
    const std::string_view ingresso_testo(reinterpret_cast<const char*>(dati) + 1, n - 1);
    spesa::prova::sorgente_memoria da(ingresso_testo, dati[0] >= 128 ? SIZE_MAX : pezzo);
    spesa::prova::destinazione_memoria schermo;
    spesa::prova::destinazione_memoria diagnostica;
    {
        spesa::ingresso in(da);
        spesa::uscita out(schermo);
        spesa::uscita avvisi(diagnostica);
        spesa::dialogo(in, out, avvisi);
    }

    // Entry: P, then for each product Z one or more times, then P again.
    std::string_view s = schermo.testo;
    if (!togli(s, P)) sbagliato("no first product prompt", s);
    int voci = 0;
    while (s.substr(0, Z.size()) == Z) {
        while (togli(s, Z)) {
        }
        if (!togli(s, P)) break;  // the input ended at the price
        if (++voci > static_cast<int>(spesa::lista::capienza)) sbagliato("more entries than the list holds", s);
    }
    if (!togli(s, T)) sbagliato("no total", s);
    numero(s);
    if (!togli(s, C)) sbagliato("no lookup prompt", s);
    if (togli(s, N)) {
        if (!s.empty()) sbagliato("more after not found", s);
    } else {
        int prezzi = 0;
        while (togli(s, R)) {
            numero(s);
            ++prezzi;
        }
        if (prezzi == 0 || prezzi > voci || !s.empty()) sbagliato("bad lookup answer", s);
    }

    // Standard error holds only the notices, a line each: the comma's hint,
    // whose parts come in order, each quoted part at most a short run, and
    // those of avvisi_interi().
    const std::string virgola = spesa::prova::avviso_virgola("@", "@", "@");
    const std::string_view schema = virgola;
    const std::string_view inizio_virgola = schema.substr(0, schema.find('@'));
    std::string_view e = diagnostica.testo;
    while (!e.empty()) {
        if (togli(e, inizio_virgola)) {
            const std::size_t fine = e.find('\n');
            if (fine == std::string_view::npos || fine > 300) sbagliato("the hint is not one short line", e);
            const std::string_view riga = e.substr(0, fine);
            // The word that the comma begins follows virgola_seguito.
            if (riga.find(spesa::prova::virgola_seguito + ",") == std::string_view::npos ||
                riga.find(spesa::prova::virgola_nome) == std::string_view::npos)
                sbagliato("the hint lacks virgola_seguito or virgola_nome (tests/supporto/messaggi_attesi.hpp)", riga);
            e.remove_prefix(fine + 1);
        } else if (const auto avvisi = spesa::prova::avvisi_interi(); std::none_of(
                       avvisi.begin(), avvisi.end(), [&e](std::string_view avviso) { return togli(e, avviso); })) {
            sbagliato("unexpected notice (tests/supporto/messaggi_attesi.hpp lists them)", e);
        }
    }
    return 0;
}
