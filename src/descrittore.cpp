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
unsigned int misura(std::size_t n) noexcept { return static_cast<unsigned int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

sorgente::letti ingresso_standard::leggi(char* dove, std::size_t spazio) noexcept {
    for (;;) {
        const auto n = spesa_read(0, dove, misura(spazio));
        if (n > 0) {
            return {esito::dati, static_cast<std::size_t>(n)};
        }
        if (n == 0) {
            return {esito::fine, 0};
        }
        if (errno != EINTR) {
            return {esito::errore, 0};
        }
    }
}

bool uscita_standard::scrivi(const char* dati, std::size_t n) noexcept {
    while (n != 0) {
        const auto scritti = spesa_write(descrittore_, dati, misura(n));
        if (scritti < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (scritti == 0) {
            return false;
        }
        dati += scritti;
        n -= static_cast<std::size_t>(scritti);
    }
    return true;
}

}  // namespace spesa
