// The scans on a processor without vectors that this program knows: eight
// bytes at a time.
#include "testo.hpp"

namespace spesa {

const char* salta_spazi(const char* p, const char* fine) noexcept { return otto_byte::salta_spazi(p, fine); }
const char* salta_non_spazi(const char* p, const char* fine) noexcept { return otto_byte::salta_non_spazi(p, fine); }
const char* salta_cifre(const char* p, const char* fine) noexcept { return otto_byte::salta_cifre(p, fine); }
const char* salta_zeri(const char* p, const char* fine) noexcept { return otto_byte::salta_zeri(p, fine); }

}  // namespace spesa
