#include "descrittore.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
// The C runtime's descriptors keep the console's text conventions: "\r\n"
// becomes "\n" on input and Ctrl+Z ends it; "\n" becomes "\r\n" on output.
#include <io.h>
#define spesa_read _read
#define spesa_write _write
#else
#include <unistd.h>
#define spesa_read ::read
#define spesa_write ::write
#endif

namespace spesa {
namespace {

// Both platforms take at most INT_MAX bytes a call.
unsigned int entro_int_max(std::size_t n) noexcept {
    return static_cast<unsigned int>(std::min<std::size_t>(n, INT_MAX));
}

}  // namespace

sorgente::letti sorgente_standard::leggi(char* dove, std::size_t spazio) noexcept {
    for (;;) {
        const auto n = spesa_read(0, dove, entro_int_max(spazio));
        if (n >= 0) {
            return {static_cast<std::size_t>(n), false};
        }
        if (errno != EINTR) {
            return {0, true};
        }
    }
}

bool scrivi_tutto(canale c, std::string_view testo) noexcept {
    while (!testo.empty()) {
        const auto scritti = spesa_write(static_cast<int>(c), testo.data(), entro_int_max(testo.size()));
        if (scritti < 0 && errno == EINTR) {
            continue;
        }
        if (scritti <= 0) {
            return false;
        }
        testo.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return true;
}

bool destinazione_standard::scrivi(const char* dati, std::size_t n) noexcept {
    return scrivi_tutto(canale_, std::string_view(dati, n));
}

}  // namespace spesa
