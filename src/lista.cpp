#include "lista.hpp"

namespace spesa {

void lista::ricerca::confronta(std::string_view pezzo) noexcept {
    for (std::size_t i = 0; i < voci_.size(); ++i) {
        bool& uguale = ancora_uguali_[i];
        if (uguale) {
            // While a name is still equal, the bytes read so far are a prefix
            // of it, so the rest starts there (remove_prefix, unlike substr,
            // has no exception to throw).
            std::string_view resto = voci_[i].nome.vista();
            resto.remove_prefix(letti_);
            uguale = resto.starts_with(pezzo);
        }
    }
    letti_ += pezzo.size();
}

float lista::totale() const noexcept {
    float totale = 0.0F;
    for (const prodotto& voce : voci()) {
        // A float sum rounds to single precision at every step, as the
        // total must; nothing here may widen the running sum.
        totale = totale + voce.prezzo;
    }
    return totale;
}

}  // namespace spesa
