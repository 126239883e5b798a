#include "descrittore.hpp"

#include "sistema.hpp"

#include <cerrno>

namespace spesa {
namespace {

int fd(canale c) noexcept { return static_cast<int>(c); }

// Makes a call until it moves some bytes, ends or fails for real, as
// coreutils' safe_read and full_write do: an interrupted call is made again,
// and a non-blocking descriptor that is not ready is waited on.
template <typename Chiamata>
long fino_in_fondo(canale c, bool per_scrivere, Chiamata chiamata) noexcept {
    for (;;) {
        const long n = chiamata();
        if (n >= 0) {
            return n;
        }
        const bool non_pronto = errno == EAGAIN || errno == EWOULDBLOCK;
        if (errno != EINTR && !(non_pronto && sistema::attendi(fd(c), per_scrivere))) {
            return -1;
        }
    }
}

}  // namespace

sorgente::letti leggi_da(canale c, char* dove, std::size_t spazio) noexcept {
    const long n = fino_in_fondo(c, false, [&] { return sistema::leggi(fd(c), dove, spazio); });
    if (n < 0) {
        return {0, true};
    }
    return {static_cast<std::size_t>(n), false};
}

bool scrivi_tutto(canale c, std::string_view testo) noexcept {
    while (!testo.empty()) {
        const long scritti = fino_in_fondo(c, true, [&] { return sistema::scrivi(fd(c), testo.data(), testo.size()); });
        if (scritti <= 0) {
            return false;  // failed, or no byte taken: nothing would change by trying again
        }
        testo.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return true;
}

bool chiudi_uscita() noexcept { return sistema::concludi_uscita(fd(canale::uscita)); }

sorgente::letti sorgente_standard::leggi(char* dove, std::size_t spazio) noexcept {
    return leggi_da(canale::ingresso, dove, spazio);
}

bool sorgente_standard::righe_intere() noexcept {
    if (!terminale_) {
        terminale_ = sistema::terminale(fd(canale::ingresso));
    }
    return *terminale_;
}

bool destinazione_standard::scrivi(const char* dati, std::size_t n) noexcept {
    return scrivi_tutto(canale_, std::string_view(dati, n));
}

}  // namespace spesa
