// spesa: totals one shopping trip and looks up a price, in Italian, on the
// console. Arguments, environment and files are not read.
#include "descrittore.hpp"
#include "dialogo.hpp"
#include "ingresso.hpp"
#include "messaggi.hpp"
#include "pausa.hpp"
#include "uscita.hpp"

#include <new>
#include <stdexcept>

namespace {

void avvisa(spesa::uscita& errori, std::string_view testo) noexcept {
    errori.scrivi(testo);
    errori.a_capo();
}

// Runs the dialogue; the exit status is 1 when a read or write failed or
// memory ran out, since the run then did not do what the user asked.
int esegui() noexcept {
    spesa::ingresso_standard tastiera;
    spesa::uscita_standard schermo(spesa::uscita_standard::canale::output);
    spesa::uscita_standard diagnostica(spesa::uscita_standard::canale::errori);
    spesa::ingresso in(tastiera);
    spesa::uscita out(schermo);
    spesa::uscita errori(diagnostica);

    try {
        spesa::dialogo(in, out, errori);
    } catch (const std::bad_alloc&) {
        out.svuota();
        avvisa(errori, spesa::messaggi::memoria_esaurita);
        return 1;
    } catch (const std::length_error&) {
        out.svuota();
        avvisa(errori, spesa::messaggi::memoria_esaurita);
        return 1;
    }
    out.svuota();

    int stato = 0;
    if (out.errore()) {
        avvisa(errori, spesa::messaggi::errore_scrittura);
        stato = 1;
    }
    if (in.errore()) {
        avvisa(errori, spesa::messaggi::errore_lettura);
        stato = 1;
    }
    spesa::pausa();
    return stato;
}

}  // namespace

int main() { return esegui(); }
