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
