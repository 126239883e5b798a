// spesa: totals one shopping trip and looks up a price, in Italian, on the
// console. Arguments, environment and files are not read.
#include "dialogo.hpp"
#include "ingresso.hpp"
#include "messaggi.hpp"
#include "piattaforma/flussi_standard.hpp"
#include "piattaforma/pausa.hpp"
#include "uscita.hpp"

namespace {

// The reader holds its 64 KiB block: in static storage, not on the stack,
// where each of its pages would be probed at every run
// (-fstack-clash-protection) and would fault in whether read or not.
spesa::sorgente_standard tastiera;
spesa::ingresso in(tastiera);

// Runs the dialogue; the exit status is 1 when memory ran out or a read or
// write failed, since the run then did not do what the user asked.
int esegui() noexcept {
    spesa::destinazione_standard schermo(spesa::canale::uscita_standard);
    spesa::destinazione_standard diagnostica(spesa::canale::errore_standard);
    spesa::uscita out(schermo);
    spesa::uscita errori(diagnostica);

    spesa::dialogo(in, out, errori);
    in.restituisci_il_resto();
    out.svuota();
    // A write can fail late, and be reported only when the file is closed.
    const bool chiusa = spesa::chiudi_uscita();

    int stato = 0;
    const auto avvisa = [&errori, &stato](std::string_view testo) {
        errori.scrivi(testo);
        errori.a_capo();
        stato = 1;
    };
    if (in.memoria_esaurita()) {
        avvisa(spesa::messaggi::memoria_esaurita);
    }
    if (out.errore() || !chiusa) {
        avvisa(spesa::messaggi::errore_scrittura);
    }
    if (in.errore()) {
        avvisa(spesa::messaggi::errore_lettura);
    }
    // The pause comes on every way out, so that the notices can be read
    // before a console window closes.
    spesa::pausa();
    return stato;
}

}  // namespace

int main() { return esegui(); }
