#include "lista.hpp"

namespace spesa {

prodotto* lista::libero() noexcept {
    return conta_ < capienza ? &slot_[static_cast<std::size_t>(conta_)] : nullptr;
}

void lista::aggiungi() noexcept {
    if (conta_ < capienza) {
        ++conta_;
    }
}

void lista::ricerca::aggiungi(std::string_view pezzo) noexcept {
    for (std::int32_t i = 0; i < lista_.conta_; ++i) {
        const auto posto = static_cast<std::size_t>(i);
        bool& uguale = ancora_uguali_[posto];
        if (!uguale) {
            continue;
        }
        // While a name is still equal, the bytes read so far are a prefix of it.
        const std::string_view resto = std::string_view(lista_.slot_[posto].nome).substr(letti_);
        uguale = resto.size() >= pezzo.size() && resto.substr(0, pezzo.size()) == pezzo;
    }
    letti_ += pezzo.size();
}

float lista::totale() const noexcept {
    float totale = 0.0F;
    for (std::int32_t i = 0; i < conta_; ++i) {
        // A float sum rounds to single precision at every step, as the
        // total must; nothing here may widen the running sum.
        totale = totale + slot_[static_cast<std::size_t>(i)].prezzo;
    }
    return totale;
}

}  // namespace spesa
