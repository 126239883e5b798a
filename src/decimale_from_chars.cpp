// The conversion by std::from_chars, in a file of its own: a program that
// does not call it does not link it, nor the parts of libstdc++ it brings.
#include "decimale.hpp"

#include "decimale_testo.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace spesa::decimale {

#if SPESA_FROM_CHARS_DOPPIA
double con_from_chars(std::string_view cifre, std::int64_t esponente) noexcept {
    const testo_decimale testo(cifre, esponente);
    double valore = 0;
    const auto esito = std::from_chars(testo.caratteri.data(), testo.fine, valore);
    if (esito.ec == std::errc::result_out_of_range) {
        // The value is left as it was: the magnitude of the leading digit
        // tells overflow from underflow.
        return testo.esponente + static_cast<std::int64_t>(cifre.size()) > 0 ? std::numeric_limits<double>::infinity()
                                                                             : 0.0;
    }
    return valore;
}
#endif

}  // namespace spesa::decimale
