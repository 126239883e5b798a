#include "uscita.hpp"

#include "numero.hpp"

#include <algorithm>

namespace spesa {

void uscita::scrivi(std::string_view testo) noexcept {
    if (testo.size() <= blocco_.size() - usati_) {
        // The usual case: the text fits in what is left of the block.
        std::copy(testo.begin(), testo.end(), blocco_.data() + usati_);
        usati_ += testo.size();
        return;
    }
    while (!testo.empty() && !errore_) {
        if (usati_ == blocco_.size()) {
            svuota();
            continue;
        }
        const std::size_t n = std::min(testo.size(), blocco_.size() - usati_);
        std::copy_n(testo.data(), n, blocco_.data() + usati_);
        usati_ += n;
        testo.remove_prefix(n);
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
