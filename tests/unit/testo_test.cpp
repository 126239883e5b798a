#include "testo.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

namespace spesa {
namespace {

TEST(testo, spazi_sono_solo_da_9_a_13_e_32) {
    for (int b = 0; b < 256; ++b) {
        const bool atteso = b == 32 || (b >= 9 && b <= 13);
        EXPECT_EQ(spazio(static_cast<char>(b)), atteso) << b;
    }
}

using salto = const char* (*)(const char*, const char*);

// Each scan, its two ways (the vector one of this processor and the
// portable one), a byte that goes on, and the class it goes on through.
struct scansione {
    const char* nome;
    salto vettori;
    salto otto_byte;
    char riempitivo;
    bool (*buono)(char);
};
const scansione scansioni[] = {
    {"salta_spazi", salta_spazi, otto_byte::salta_spazi, ' ', [](char c) { return spazio(c); }},
    {"salta_spazi (tab)", salta_spazi, otto_byte::salta_spazi, '\t', [](char c) { return spazio(c); }},
    {"salta_non_spazi", salta_non_spazi, otto_byte::salta_non_spazi, 'a', [](char c) { return !spazio(c); }},
    {"salta_non_spazi (byte alto)", salta_non_spazi, otto_byte::salta_non_spazi, '\xE8',
     [](char c) { return !spazio(c); }},
    {"salta_cifre", salta_cifre, otto_byte::salta_cifre, '7', [](char c) { return cifra(c); }},
    {"salta_zeri", salta_zeri, otto_byte::salta_zeri, '0', [](char c) { return c == '0'; }},
};

// Both ways of scanning, the vector one of this processor and the portable
// one, must agree with the byte classes for every byte value at every
// position and for a text of every byte value, from four starting offsets,
// and stop exactly at the first byte that differs.
TEST(testo, le_scansioni_a_blocchi_si_fermano_al_primo_byte_diverso) {
    constexpr std::size_t lunghezza = 150;  // past two 64-byte steps, a 16-byte one and a tail
    for (const scansione& s : scansioni) {
        for (const auto& [via, salta] : {std::pair{"vectors", s.vettori}, std::pair{"eight bytes", s.otto_byte}}) {
            for (std::size_t inizio = 0; inizio < 4; ++inizio) {
                // A text of one byte value throughout: a block test that takes
                // a wrong byte for a good one shows only where no good byte
                // beside it fails the block first.
                for (int b = 0; b < 256; ++b) {
                    const std::string testo(lunghezza, static_cast<char>(b));
                    const std::size_t atteso = s.buono(static_cast<char>(b)) ? lunghezza : inizio;
                    ASSERT_EQ(salta(testo.data() + inizio, testo.data() + lunghezza) - testo.data(),
                              static_cast<std::ptrdiff_t>(atteso))
                        << s.nome << " (" << via << "), every byte " << b << ", from " << inizio;
                }
                for (std::size_t posto = inizio; posto < lunghezza; ++posto) {
                    for (int b = 0; b < 256; ++b) {
                        std::string testo(lunghezza, s.riempitivo);
                        testo[posto] = static_cast<char>(b);
                        const char* dati = testo.data();
                        const std::size_t atteso = s.buono(static_cast<char>(b)) ? lunghezza : posto;
                        ASSERT_EQ(salta(dati + inizio, dati + lunghezza) - dati, static_cast<std::ptrdiff_t>(atteso))
                            << s.nome << " (" << via << "), byte " << b << " at " << posto << " from " << inizio;
                    }
                }
            }
        }
    }
}

// A text that ends where a page that may not be read begins: a scan that
// reads one byte past the end faults, where past a string it would read the
// string's NUL and stop in time.
class fino_al_bordo {
public:
    fino_al_bordo() noexcept {
#ifdef _WIN32
        SYSTEM_INFO sistema{};
        GetSystemInfo(&sistema);
        pagina_ = sistema.dwPageSize;
        auto* base = static_cast<char*>(VirtualAlloc(nullptr, 2 * pagina_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD prima = 0;
        protetta_ = base != nullptr && VirtualProtect(base + pagina_, pagina_, PAGE_NOACCESS, &prima) != 0;
#else
        pagina_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mappa = mmap(nullptr, 2 * pagina_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        auto* base = mappa == MAP_FAILED ? nullptr : static_cast<char*>(mappa);
        protetta_ = base != nullptr && mprotect(base + pagina_, pagina_, PROT_NONE) == 0;
#endif
        bordo_ = base == nullptr ? nullptr : base + pagina_;
    }
    ~fino_al_bordo() {
        if (bordo_ != nullptr) {
#ifdef _WIN32
            VirtualFree(bordo_ - pagina_, 0, MEM_RELEASE);
#else
            munmap(bordo_ - pagina_, 2 * pagina_);
#endif
        }
    }
    fino_al_bordo(const fino_al_bordo&) = delete;
    fino_al_bordo& operator=(const fino_al_bordo&) = delete;

    [[nodiscard]] bool pronto() const noexcept { return protetta_; }
    // n bytes of c, the last of them just before the page that faults.
    const char* testo(std::size_t n, char c) noexcept {
        std::memset(bordo_ - n, c, n);
        return bordo_ - n;
    }

private:
    std::size_t pagina_ = 0;
    char* bordo_ = nullptr;
    bool protetta_ = false;
};

// Every length up to past two 64-byte steps, of bytes that all go on, so
// that each scan goes as far as it can: to the end, and not one byte more.
TEST(testo, le_scansioni_non_leggono_oltre_la_fine) {
    fino_al_bordo memoria;
    ASSERT_TRUE(memoria.pronto());
    for (const scansione& s : scansioni) {
        for (const auto& [via, salta] : {std::pair{"vectors", s.vettori}, std::pair{"eight bytes", s.otto_byte}}) {
            for (std::size_t n = 0; n <= 150; ++n) {
                const char* p = memoria.testo(n, s.riempitivo);
                EXPECT_EQ(salta(p, p + n), p + n) << s.nome << " (" << via << "), " << n << " bytes";
            }
        }
    }
}

// A cut never splits a letter of UTF-8, complete or running past the end
// of what is there; other bytes are cut where asked, but for a lead byte at
// the very end, which may begin a letter.
TEST(testo, taglio_utf8_tra_lettere_intere) {
    const struct {
        std::string_view testo;
        std::size_t n;
        std::size_t taglio;
    } casi[] = {
        {"abc", 3, 3},
        {"ab\xc3\xa8", 3, 2},         // inside e grave
        {"ab\xc3\xa8", 4, 4},         // after it
        {"ab\xc3", 3, 2},             // its first byte, the rest not there
        {"a\xf0\x9f\x98\x80", 3, 1},  // inside an emoji, at each of its bytes
        {"a\xf0\x9f\x98\x80", 4, 1},
        {"a\xf0\x9f", 3, 1},
        {"a\xf0\x9f\x98\x80", 5, 5},
        // Inside a letter that more text follows: the byte after the letter
        // is not one of its own.
        {"ab\xc3\xa8z", 3, 2},
        {"a\xe2\x82\xac!", 3, 1},
        {"a\xf0\x9f\x98\x80z", 3, 1},
        {"a\xe8\xe9", 2, 2},         // code page bytes, not UTF-8
        {"a\xe8", 2, 1},             // but at the very end it may begin a letter
        {"\x80\x80\x80\x80", 2, 2},  // continuation bytes alone
        {"\xc0\x80", 1, 1},          // an overlong lead is no letter
    };
    for (const auto& c : casi) {
        EXPECT_EQ(taglio_utf8(c.testo, c.n), c.taglio) << c.n << " bytes of a text of " << c.testo.size();
    }
}

// Each side of every lead byte's limit, at the very start of the text and
// followed by more continuation bytes than its letter takes: a cut inside
// the letter goes back to its start, one after it stays where asked.
TEST(testo, taglio_utf8_ai_limiti_dei_primi_byte) {
    const struct {
        char primo;
        std::size_t lunghezza;  // of its letter; 1 for a byte that begins none
    } primi[] = {{'\xc1', 1}, {'\xc2', 2}, {'\xdf', 2}, {'\xe0', 3}, {'\xef', 3},
                 {'\xf0', 4}, {'\xf4', 4}, {'\xf5', 1}, {'\xff', 1}};
    for (const auto& p : primi) {
        const std::string testo = std::string(1, p.primo) + "\x80\x80\x80\x80";
        for (std::size_t n = 1; n <= 4; ++n) {
            EXPECT_EQ(taglio_utf8(testo, n), n < p.lunghezza ? 0 : n)
                << n << " bytes after 0x" << std::hex << static_cast<int>(static_cast<unsigned char>(p.primo));
        }
    }
}

// The eight-byte scans load a block with memcpy, so the first byte of the
// text is the block's lowest byte on a little-endian machine and its highest
// on a big-endian one; the tables of the scans runs in the order of the machine,
// which this test names and checks against the bytes in memory.
TEST(testo, ordine_dei_byte) {
    const bool grande = std::endian::native == std::endian::big;
    std::uint64_t uno = 1;
    unsigned char primo = 0;
    std::memcpy(&primo, &uno, 1);
    EXPECT_EQ(primo == 0, grande);
    std::cout << "byte order: " << (grande ? "big-endian" : "little-endian") << '\n';
}

}  // namespace
}  // namespace spesa
