// The standard streams on POSIX: read and write, with the one retry loop.
#include "flussi_standard.hpp"

#include <sys/select.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

namespace spesa {
namespace {

int fd(canale c) noexcept { return static_cast<int>(c); }

// read and write take at most SSIZE_MAX bytes; a smaller cap is as good.
std::size_t al_piu(std::size_t n) noexcept { return std::min<std::size_t>(n, INT_MAX); }

// Waits until fd can be read (or written) without blocking. select, not
// poll: macOS's poll does not support devices and answers POLLNVAL at once
// on a terminal, where select works on every POSIX system. The standard
// streams' numbers are far below FD_SETSIZE. -1 with errno when waiting
// failed (EINTR when a signal came), else ready, hung up or in error: the
// next call tells which. Out of line, so that the descriptor set and its
// stack canary are paid only by a call that has to wait.
[[gnu::noinline]] int attendi(int fd, bool per_scrivere) noexcept {
    fd_set pronti;
    FD_ZERO(&pronti);
    FD_SET(fd, &pronti);
    return ::select(fd + 1, per_scrivere ? nullptr : &pronti, per_scrivere ? &pronti : nullptr, nullptr, nullptr);
}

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
        // A descriptor not ready is waited on; an interrupted wait is
        // followed by the call itself, like an interrupted call.
        const bool non_pronto = errno == EAGAIN || errno == EWOULDBLOCK;
        if (errno != EINTR && !(non_pronto && (attendi(fd(c), per_scrivere) >= 0 || errno == EINTR))) {
            return -1;
        }
    }
}

}  // namespace

sorgente::letti leggi_da(canale c, char* dove, std::size_t spazio) noexcept {
    const long n = fino_in_fondo(c, false, [&] { return ::read(fd(c), dove, al_piu(spazio)); });
    if (n < 0) {
        return {0, true};
    }
    return {static_cast<std::size_t>(n), false};
}

bool scrivi_tutto(canale c, std::string_view testo) noexcept {
    while (!testo.empty()) {
        const long scritti = fino_in_fondo(c, true, [&] { return ::write(fd(c), testo.data(), al_piu(testo.size())); });
        if (scritti <= 0) {
            return false;  // failed, or no byte taken: nothing would change by trying again
        }
        testo.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return true;
}

// Closing is what reports a late failure; the pause after it writes only to
// standard error.
bool chiudi_uscita() noexcept { return ::close(fd(canale::uscita_standard)) == 0; }

bool terminale(canale c) noexcept { return ::isatty(fd(c)) != 0; }

void torna_indietro(canale c, std::string_view non_presi) noexcept {
    // A pipe, a socket or a terminal answers ESPIPE and stays as it is.
    const std::size_t n = non_presi.size();
    if (n > 0 && n <= static_cast<std::size_t>(std::numeric_limits<off_t>::max())) {
        ::lseek(fd(c), -static_cast<off_t>(n), SEEK_CUR);
    }
}

}  // namespace spesa
