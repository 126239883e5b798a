// The standard streams on Windows, through the C runtime's descriptors,
// which keep the console's text conventions: "\r\n" becomes "\n" on input
// and Ctrl+Z ends it; "\n" becomes "\r\n" on output. They are never
// non-blocking, and no signal interrupts them: there is nothing to retry.
#include "flussi.hpp"

#include <io.h>
#include <algorithm>
#include <climits>

namespace spesa {
namespace {

int fd(canale c) noexcept { return static_cast<int>(c); }

// The C runtime takes at most INT_MAX bytes a call.
unsigned int al_piu(std::size_t n) noexcept { return static_cast<unsigned int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

sorgente::letti leggi_da(canale c, char* dove, std::size_t spazio) noexcept {
    const int n = _read(fd(c), dove, al_piu(spazio));
    if (n < 0) {
        return {0, true};
    }
    return {static_cast<std::size_t>(n), false};
}

bool scrivi_tutto(canale c, std::string_view testo) noexcept {
    while (!testo.empty()) {
        const int scritti = _write(fd(c), testo.data(), al_piu(testo.size()));
        if (scritti <= 0) {
            return false;
        }
        testo.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return true;
}

// Standard output stays open: the command interpreter's PAUSE, run after
// this, writes its line there, and closing the C runtime's descriptor would
// close the console handle that it inherits. Each _write went straight to
// the system, which reported any failure then.
bool chiudi_uscita() noexcept { return true; }

bool terminale(canale c) noexcept { return _isatty(fd(c)) != 0; }

}  // namespace spesa
