// What a failed check of libstdc++'s assertions does in the static program:
// the library's message on standard error, then abort. The link points the
// library's own handler here (src/CMakeLists.txt), because that handler
// lives beside its debug mode and brings the demangler, a mutex pool and
// their start-up work into every run of a program that never fails a check.
#include <unistd.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" [[noreturn]] void spesa_asserzione_fallita(const char* file, int riga, const char* funzione,
                                                      const char* condizione) noexcept {
    // "FILE:LINE: FUNCTION: Assertion 'CONDITION' failed.", as the library
    // writes it, cut at the buffer's end: nothing here may allocate.
    std::array<char, 1024> testo{};
    char* p = testo.data();
    char* const fine = testo.data() + testo.size();
    const auto aggiungi = [&p, fine](std::string_view pezzo) {
        const std::size_t n = std::min(pezzo.size(), static_cast<std::size_t>(fine - p));
        std::memcpy(p, pezzo.data(), n);
        p += n;
    };
    aggiungi(file);
    aggiungi(":");
    p = std::to_chars(p, fine, riga).ptr;
    aggiungi(": ");
    aggiungi(funzione);
    aggiungi(": Assertion '");
    aggiungi(condizione);
    aggiungi("' failed.\n");
    // One write: standard error may be gone, and then there is no one to tell.
    [[maybe_unused]] const ssize_t scritti =
        ::write(STDERR_FILENO, testo.data(), static_cast<std::size_t>(p - testo.data()));
    std::abort();
}
