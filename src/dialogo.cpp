#include "dialogo.hpp"

#include "lista.hpp"
#include "messaggi.hpp"

namespace spesa {
namespace {

void chiedi(uscita& out, std::string_view domanda) noexcept {
    out.scrivi(domanda);
    out.svuota();  // the prompt is on screen before the program waits
}

void riga(uscita& out, std::string_view testo) noexcept {
    out.scrivi(testo);
    out.a_capo();
}

// Asks for a price until one is valid; false when the input ends first.
// A text that is not a number, or one beyond single precision, gets a
// notice, and the rest of its line is dropped before the price is asked
// again.
bool leggi_prezzo(ingresso& in, uscita& out, uscita& avvisi, float& prezzo) {
    for (;;) {
        chiedi(out, messaggi::chiedi_prezzo);
        const ingresso::prezzo letto = in.leggi_prezzo();
        if (letto.stato == ingresso::esito::fine) {
            return false;
        }
        if (letto.valore.esito == esito_prezzo::valido) {
            prezzo = letto.valore.valore;
            return true;
        }
        riga(avvisi, messaggi::prezzo_non_valido);
        in.scarta_riga();
    }
}

// Fills the list up to the word "*" or the end of input. Once all ten
// slots are entries, one more word is still read, into a place of its own:
// "*" ends the list as usual, any other word is refused with a notice.
void riempi(lista& spesa, ingresso& in, uscita& out, uscita& avvisi) {
    parola oltre;
    for (;;) {
        chiedi(out, messaggi::chiedi_prodotto);
        prodotto* slot = spesa.libero();
        parola& nome = slot != nullptr ? slot->nome : oltre;
        if (!in.leggi_parola(nome) || nome == messaggi::fine_lista) {
            return;
        }
        if (slot == nullptr) {
            riga(avvisi, messaggi::lista_piena);
            in.scarta_riga();
            return;
        }
        if (!leggi_prezzo(in, out, avvisi, slot->prezzo)) {
            return;  // a product without its price is not added
        }
        spesa.aggiungi();
    }
}

}  // namespace

void dialogo(ingresso& in, uscita& out, uscita& avvisi) {
    lista spesa;
    riempi(spesa, in, out, avvisi);

    out.scrivi(messaggi::totale);
    out.scrivi(spesa.totale());
    out.a_capo();
    out.a_capo();

    // The name to look up is compared with the entries as it is read.
    lista::ricerca cercato(spesa);
    chiedi(out, messaggi::chiedi_cercato);
    // At end of input it stays empty and matches nothing.
    in.leggi_parola_a_pezzi([&cercato](std::string_view pezzo) { cercato.aggiungi(pezzo); });

    const bool trovato = cercato.per_ogni_uguale([&out](const prodotto& voce) {
        out.scrivi(messaggi::prezzo);
        out.scrivi(voce.prezzo);
        out.a_capo();
        out.a_capo();
    });
    if (!trovato) {
        riga(out, messaggi::non_trovato);
        out.a_capo();
    }
}

}  // namespace spesa
