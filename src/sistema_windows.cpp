// The C runtime's descriptors keep the console's text conventions: "\r\n"
// becomes "\n" on input and Ctrl+Z ends it; "\n" becomes "\r\n" on output.
#include "sistema.hpp"

#include <io.h>
#include <algorithm>
#include <climits>

namespace spesa::sistema {
namespace {

// The C runtime takes at most INT_MAX bytes a call.
unsigned int al_piu(std::size_t n) noexcept { return static_cast<unsigned int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

long leggi(int fd, char* dove, std::size_t n) noexcept { return _read(fd, dove, al_piu(n)); }

long scrivi(int fd, const char* dati, std::size_t n) noexcept { return _write(fd, dati, al_piu(n)); }

// The C runtime's descriptors are never non-blocking: there is nothing to
// wait for.
bool attendi(int /*fd*/, bool /*per_scrivere*/) noexcept { return false; }

// Standard output stays open: the command interpreter's PAUSE, run after
// this, writes its line there, and closing the C runtime's descriptor would
// close the console handle that it inherits. Each _write went straight to
// the system, which reported any failure then.
bool concludi_uscita(int /*fd*/) noexcept { return true; }

bool terminale(int fd) noexcept { return _isatty(fd) != 0; }

}  // namespace spesa::sistema
