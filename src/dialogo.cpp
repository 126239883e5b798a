#include "dialogo.hpp"

#include "lista.hpp"
#include "messaggi.hpp"
#include "testo.hpp"

namespace spesa {
namespace {

// The word that ends the list.
constexpr std::string_view terminatore = "*";

void chiedi(uscita& out, std::string_view domanda) noexcept {
    out.scrivi(domanda);
    out.svuota();  // the prompt is on screen before the program waits
}

void riga(uscita& out, std::string_view testo) noexcept {
    out.scrivi(testo);
    out.a_capo();
}

void cita(uscita& avvisi, std::string_view testo) noexcept {
    // Whole letters only, when the text is UTF-8; the text may stop short
    // of the word, but never inside what is quoted.
    avvisi.scrivi(
        testo.substr(0, testo.size() <= messaggi::citabili ? testo.size() : taglio_utf8(testo, messaggi::citabili)));
    if (testo.size() > messaggi::citabili) {
        avvisi.scrivi(messaggi::tagliato);
    }
}

// The digits at the start of testo.
std::string_view cifre_iniziali(std::string_view testo) noexcept {
    const char* fine = testo.data() + testo.size();
    return testo.substr(0, static_cast<std::size_t>(salta_cifre(testo.data(), fine) - testo.data()));
}

// A sign and digits only: a price that a point in place of the comma mends.
bool intero(std::string_view testo) noexcept {
    if (!testo.empty() && (testo.front() == '+' || testo.front() == '-')) {
        testo.remove_prefix(1);
    }
    return !testo.empty() && cifre_iniziali(testo).size() == testo.size();
}

// A valid price followed at once by a comma and a digit was most likely
// typed the Italian way: one line tells the user what was read, what the
// rest will become, and how to type it. The comma and what follows it stay
// in the input, as for any other byte.
void avvisa_se_virgola(ingresso& in, uscita& avvisi, float prezzo) noexcept {
    if (const std::string_view primo = in.guarda(1); primo.empty() || primo.front() != ',') {
        return;
    }
    // The comma, then enough to quote and to tell that more follows.
    const std::string_view seguito = in.guarda(1 + messaggi::citabili + 1);
    if (seguito.size() < 2 || !cifra(seguito[1])) {
        return;
    }
    static_assert(ingresso::prezzo_tenuto > messaggi::citabili,
                  "the reader keeps enough of a price to tell it too long");
    const std::string_view scritto = in.prezzo_scritto();
    avvisi.scrivi(messaggi::virgola_letto);
    avvisi.scrivi(prezzo);
    avvisi.scrivi(messaggi::virgola_seguito);
    cita(avvisi, seguito);
    avvisi.scrivi(messaggi::virgola_nome);
    if (scritto.size() <= messaggi::citabili && intero(scritto)) {
        avvisi.scrivi(messaggi::virgola_esempio);
        avvisi.scrivi(scritto);
        avvisi.scrivi(".");
        cita(avvisi, cifre_iniziali(seguito.substr(1)));
    }
    avvisi.a_capo();
}

// Asks for a price until one is valid; false when the input ends first.
// A text that is not a number, or one beyond single precision, gets a
// notice, and the rest of its line is dropped before the price is asked
// again.
bool leggi_prezzo(ingresso& in, uscita& out, uscita& avvisi, float& prezzo) noexcept {
    for (;;) {
        chiedi(out, messaggi::chiedi_prezzo);
        const std::optional<prezzo_letto> letto = in.leggi_prezzo();
        if (!letto) {
            return false;
        }
        if (letto->esito == esito_prezzo::valido) {
            prezzo = letto->valore;
            avvisa_se_virgola(in, avvisi, prezzo);
            return true;
        }
        riga(avvisi, messaggi::prezzo_non_valido);
        in.scarta_riga();
    }
}

// The word typed once every slot is an entry is read into a word of its
// own: "*" ends the list as usual, any other word is refused with a notice,
// and the list ends.
void a_lista_piena(ingresso& in, uscita& avvisi) noexcept {
    parola nome;
    if (in.leggi_parola(nome) && nome != terminatore) {
        riga(avvisi, messaggi::lista_piena);
        in.scarta_riga();
    }
}

// Fills the list up to the word "*" or the end of input. Each name is read
// straight into the free slot; "*" leaves that slot free.
void riempi(lista& acquisti, ingresso& in, uscita& out, uscita& avvisi) noexcept {
    for (;;) {
        chiedi(out, messaggi::chiedi_prodotto);
        if (acquisti.piena()) {
            a_lista_piena(in, avvisi);
            return;
        }
        prodotto& slot = acquisti.libero();
        if (!in.leggi_parola(slot.nome) || slot.nome == terminatore) {
            return;
        }
        if (!leggi_prezzo(in, out, avvisi, slot.prezzo)) {
            return;  // a product without its price is not added
        }
        acquisti.occupa();
    }
}

}  // namespace

void dialogo(ingresso& in, uscita& out, uscita& avvisi) noexcept {
    lista acquisti;
    riempi(acquisti, in, out, avvisi);
    if (in.memoria_esaurita()) {
        return;  // the run stops where memory ran out, and main says so
    }

    out.scrivi(messaggi::totale);
    out.scrivi(acquisti.totale());
    out.a_capo();
    out.a_capo();

    // The name to look up is compared with the entries as it is read.
    lista::ricerca cercato(acquisti);
    chiedi(out, messaggi::chiedi_cercato);
    // At end of input it stays empty and matches nothing.
    in.leggi_parola_a_pezzi([&cercato](std::string_view pezzo) { cercato.confronta(pezzo); });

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
