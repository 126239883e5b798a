#include "uscita.hpp"

#include "numero.hpp"

#include <algorithm>

namespace spesa {

void uscita::scrivi(std::string_view testo) noexcept {
    if (testo.size() > blocco_.size() - usati_) {
        // The text does not fit in what is left of the block: what is
        // buffered goes first, and a text longer than the whole block goes
        // straight through. The program's own texts never come here: each
        // is under 300 bytes, and a flush follows every prompt and line.
        svuota();
        if (testo.size() > blocco_.size()) {
            errore_ = errore_ || !verso_.scrivi(testo.data(), testo.size());
            return;
        }
    }
    std::copy(testo.begin(), testo.end(), blocco_.data() + usati_);
    usati_ += testo.size();
}

void uscita::scrivi(float numero) noexcept { scrivi(numero_scritto(numero).testo()); }

void uscita::a_capo() noexcept {
    scrivi("\n");
    svuota();
}

void uscita::svuota() noexcept {
    if (usati_ != 0 && !errore_) {
        errore_ = !verso_.scrivi(blocco_.data(), usati_);
    }
    usati_ = 0;
}

}  // namespace spesa
