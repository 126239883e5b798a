// The dialogue's texts as the user sees them, spelt out here for the tests
// and fuzzers rather than taken from the program, so that a changed byte in
// a message fails them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace spesa::prova {

inline const std::string P = "Indica il prodotto:  ";
inline const std::string Z = "Indica il prezzo  di quel prodotto:  ";
inline const std::string C = "Dai il prodotto di cui vuoi il prezzo:  ";
inline const std::string N = "Prodotto richiesto non trovato.\n\n";
// The labels before the total and before a price found; each number is
// followed by two line ends.
inline const std::string etichetta_totale = "Il totale della spesa e':  ";
inline const std::string etichetta_prezzo = "Il prezzo del prodotto e':  ";
inline std::string T(std::string_view totale) { return etichetta_totale + std::string(totale) + "\n\n"; }
inline std::string R(std::string_view prezzo) { return etichetta_prezzo + std::string(prezzo) + "\n\n"; }

// The notices on standard error, a line each.
inline const std::string avviso_prezzo = "Prezzo non valido: scrivi un numero, come 1.5\n";
// The hint after a price typed with a comma: the price read, the word that
// the comma begins, and the price as it should be typed, when there is one.
inline const std::string virgola_letto = "Nota: la virgola non separa i decimali: il prezzo letto e' ";
inline const std::string virgola_seguito = ", e ";
inline const std::string virgola_nome = " sara' il nome del prodotto seguente; per i decimali usa il punto";
inline const std::string virgola_esempio = ": ";
inline std::string avviso_virgola(std::string_view letto, std::string_view seguito, std::string_view esempio) {
    return virgola_letto + std::string(letto) + virgola_seguito + std::string(seguito) + virgola_nome +
           (esempio.empty() ? "" : virgola_esempio + std::string(esempio)) + "\n";
}
inline const std::string avviso_lista_piena =
    "La lista contiene al massimo 10 prodotti: questo non e' stato aggiunto.\n";
// Every notice of the dialogue that is one text whole (the comma's hint is
// made of parts: avviso_virgola), as the fuzzer knows them. A function, not
// a variable: inline variables of one header are initialized in no set
// order on Windows (seen with zig's clang for MinGW), and views taken of
// strings not yet made would be empty.
inline std::array<std::string_view, 2> avvisi_interi() { return {avviso_prezzo, avviso_lista_piena}; }

}  // namespace spesa::prova
