// The static program's handler of a failed check of libstdc++'s assertions:
// the library's own message on standard error, then abort.
#include <gtest/gtest.h>

#include <csignal>

extern "C" [[noreturn]] void spesa_asserzione_fallita(const char* file, int riga, const char* funzione,
                                                      const char* condizione) noexcept;

namespace {

TEST(asserzione_fallita, scrive_il_messaggio_della_libreria_e_abortisce) {
    EXPECT_EXIT(spesa_asserzione_fallita("/usr/include/c++/12/string_view", 295,
                                         "constexpr void remove_prefix(size_type)", "__n <= this->_M_len"),
                testing::KilledBySignal(SIGABRT),
                // Only the start is anchored: an emulator (qemu-user) adds its own line after it.
                "^/usr/include/c\\+\\+/12/string_view:295: constexpr void remove_prefix\\(size_type\\): "
                "Assertion '__n <= this->_M_len' failed\\.\n");
}

}  // namespace
