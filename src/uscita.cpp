#include "uscita.hpp"

#include "numero.hpp"

#include <algorithm>

namespace spesa {

void uscita::scrivi_a_blocchi(std::string_view testo) noexcept {
    // The block takes as much as it has room for, and is handed on when it
    // is full. The program's own lines are each a few hundred bytes at most,
    // and a flush follows every prompt and line, so they never come here.
    for (;;) {
        const std::size_t parte = std::min(testo.size(), blocco_.size() - usati_);
        std::copy_n(testo.data(), parte, blocco_.data() + usati_);
        usati_ += parte;
        testo.remove_prefix(parte);
        if (testo.empty()) {
            return;
        }
        svuota();
    }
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
