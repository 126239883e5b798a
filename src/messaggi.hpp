// Every text that the program writes: the dialogue on standard output, each
// exactly as the user sees it, blanks included, and the notices, the
// failures and the pause on standard error.
#pragma once

#include <cstddef>
#include <string_view>

namespace spesa::messaggi {

// Standard output.
inline constexpr std::string_view chiedi_prodotto = "Indica il prodotto:  ";
inline constexpr std::string_view chiedi_prezzo = "Indica il prezzo  di quel prodotto:  ";
inline constexpr std::string_view totale = "Il totale della spesa e':  ";
inline constexpr std::string_view chiedi_cercato = "Dai il prodotto di cui vuoi il prezzo:  ";
inline constexpr std::string_view prezzo = "Il prezzo del prodotto e':  ";
inline constexpr std::string_view non_trovato = "Prodotto richiesto non trovato.";

// Standard error, during the dialogue: each of these notices is a line
// whole (the tests' avvisi_interi() must list every one).
inline constexpr std::string_view prezzo_non_valido = "Prezzo non valido: scrivi un numero, come 1.5";
inline constexpr std::string_view lista_piena =
    "La lista contiene al massimo 10 prodotti: questo non e' stato aggiunto.";

// Standard error, during the dialogue: the comma's hint, in parts. A
// price followed by a comma and a digit: one line made of virgola_letto,
// the price read, virgola_seguito, the next word (the comma's),
// virgola_nome and, for a price typed as digits, virgola_esempio and the
// price as it should be typed, with a point in place of the comma. What is
// quoted of the next word and of the digits after the comma is cut after
// citabili bytes, with tagliato; the price typed is quoted only when it has
// at most citabili bytes.
inline constexpr std::string_view virgola_letto = "Nota: la virgola non separa i decimali: il prezzo letto e' ";
inline constexpr std::string_view virgola_seguito = ", e ";
inline constexpr std::string_view virgola_nome = " sara' il nome del prodotto seguente; per i decimali usa il punto";
inline constexpr std::string_view virgola_esempio = ": ";
inline constexpr std::string_view tagliato = "...";
// At most this many bytes of what the user typed are quoted in a notice.
inline constexpr std::size_t citabili = 20;

// Standard error, at the end: the failures.
inline constexpr std::string_view errore_scrittura = "spesa: errore di scrittura sullo standard output";
inline constexpr std::string_view errore_lettura = "spesa: errore di lettura dallo standard input";
inline constexpr std::string_view memoria_esaurita = "spesa: memoria esaurita";

// Standard error, on a terminal: the line of the final pause, on the line
// where the user will press the key.
inline constexpr std::string_view pausa = "Premere un tasto per continuare . . . ";

}  // namespace spesa::messaggi
