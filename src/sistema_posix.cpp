#include "sistema.hpp"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>

namespace spesa::sistema {
namespace {

// read and write take at most SSIZE_MAX bytes; a smaller cap is as good.
std::size_t al_piu(std::size_t n) noexcept { return std::min<std::size_t>(n, INT_MAX); }

}  // namespace

long leggi(int fd, char* dove, std::size_t n) noexcept { return ::read(fd, dove, al_piu(n)); }

long scrivi(int fd, const char* dati, std::size_t n) noexcept { return ::write(fd, dati, al_piu(n)); }

bool attendi(int fd, bool per_scrivere) noexcept {
    pollfd atteso{fd, static_cast<short>(per_scrivere ? POLLOUT : POLLIN), 0};
    // Ready, hung up or in error: the next call tells which. An interrupted
    // wait is retried by the caller with the call itself.
    return ::poll(&atteso, 1, -1) > 0 || errno == EINTR;
}

// Closing is what reports a late failure; the pause after it writes only to
// standard error.
bool concludi_uscita(int fd) noexcept { return ::close(fd) == 0; }

bool terminale(int fd) noexcept { return ::isatty(fd) != 0; }

}  // namespace spesa::sistema
