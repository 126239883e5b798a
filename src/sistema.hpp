// The few calls of the operating system that the standard streams need,
// each made once, as the system answers it: the retries are in
// descrittore.cpp, the same on every platform. One file per platform
// implements them (sistema_posix.cpp, sistema_windows.cpp).
#pragma once

#include <cstddef>

namespace spesa::sistema {

// One read or write of at most n bytes: the bytes moved, or -1 with errno.
long leggi(int fd, char* dove, std::size_t n) noexcept;
long scrivi(int fd, const char* dati, std::size_t n) noexcept;

// Waits until fd can be read (or written) without blocking, after a call
// found it not ready (EAGAIN on a non-blocking descriptor). False when the
// platform cannot wait, or waiting failed: the call then counts as failed.
bool attendi(int fd, bool per_scrivere) noexcept;

// Ends the writing to fd, the standard output, once the program has
// written all it will; false when the system reports a write that failed
// late, as NFS reports them only when the file is closed.
bool concludi_uscita(int fd) noexcept;

// True when fd is a terminal (a console on Windows).
bool terminale(int fd) noexcept;

}  // namespace spesa::sistema
