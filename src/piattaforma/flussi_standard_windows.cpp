// The standard streams on Windows, through the C runtime's descriptors,
// which keep the console's text conventions: "\r\n" becomes "\n" on input
// and Ctrl+Z ends it; "\n" becomes "\r\n" on output. They are never
// non-blocking, and no signal interrupts them: there is nothing to retry.
// A console whose input code page is UTF-8 is read as UTF-16 instead (see
// da_utf16.hpp), with the same conventions.
#include "da_utf16.hpp"
#include "flussi_standard.hpp"
#include "testo.hpp"

#include <io.h>
#include <windows.h>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>

namespace spesa {
namespace {

int fd(canale c) noexcept { return static_cast<int>(c); }

// The C runtime takes at most INT_MAX bytes a call.
unsigned int al_piu(std::size_t n) noexcept { return static_cast<unsigned int>(std::min<std::size_t>(n, INT_MAX)); }

HANDLE console_di(canale c) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime gives handles as integers
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd(c)));
    DWORD modo = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &modo) != 0 ? h : nullptr;
}

// Standard input read as UTF-16 from a console in UTF-8, and the bytes of
// the last read not yet taken.
class console_utf8 {
public:
    explicit console_utf8(HANDLE h) noexcept : console_(h) {}

    sorgente::letti leggi(char* dove, std::size_t spazio) noexcept {
        while (inizio_ == fine_) {
            if (chiusa_) {
                return {0, errore_};
            }
            riempi();
        }
        const std::size_t n = std::min(spazio, fine_ - inizio_);
        std::memcpy(dove, pronti_.data() + inizio_, n);
        inizio_ += n;
        return {n, false};
    }

private:
    static constexpr std::size_t unita_per_lettura = 4096;

    void riempi() noexcept {
        std::array<char16_t, unita_per_lettura> unita{};
        DWORD lette = 0;
        const bool riuscita = ReadConsoleW(console_, unita.data(), unita.size(), &lette, nullptr) != 0;
        inizio_ = 0;
        fine_ = 0;
        if (riuscita && lette != 0) {
            fine_ = conversione_.converti(std::span(unita.data(), lette), pronti_.data());
        }
        if (!riuscita || lette == 0 || conversione_.finita()) {
            fine_ += conversione_.chiudi(pronti_.data() + fine_);
            chiusa_ = true;
            errore_ = !riuscita;
        }
    }

    HANDLE console_;
    da_utf16 conversione_;
    std::array<char, (unita_per_lettura + 1) * da_utf16::byte_per_unita> pronti_{};
    std::size_t inizio_ = 0;
    std::size_t fine_ = 0;
    bool chiusa_ = false;
    bool errore_ = false;
};

// The console in UTF-8 of standard input, asked once; none otherwise.
console_utf8* console_in_utf8() noexcept {
    static std::optional<console_utf8> console = []() -> std::optional<console_utf8> {
        if (HANDLE h = console_di(canale::ingresso_standard); h != nullptr && GetConsoleCP() == CP_UTF8) {
            return console_utf8(h);
        }
        return std::nullopt;
    }();
    return console ? &*console : nullptr;
}

}  // namespace

sorgente::letti leggi_da(canale c, char* dove, std::size_t spazio) noexcept {
    if (c == canale::ingresso_standard) {
        if (console_utf8* console = console_in_utf8()) {
            return console->leggi(dove, spazio);
        }
    }
    const int n = _read(fd(c), dove, al_piu(spazio));
    if (n < 0) {
        return {0, true};
    }
    return {static_cast<std::size_t>(n), false};
}

namespace {

// Writes UTF-8 to a console whose output code page is UTF-8 as UTF-16
// (WriteConsoleW), as the console shows it whole: its byte interface has
// shown each byte of a letter as a letter of its own. The text conventions
// are the C runtime's: "\n" becomes "\r\n". A letter cut at the end of
// one write waits for the rest in the next.
class console_utf8_in_uscita {
public:
    explicit console_utf8_in_uscita(HANDLE h) noexcept : console_(h) {}

    bool scrivi(std::string_view testo) noexcept {
        while (!testo.empty()) {
            std::array<char, 4096> byte{};
            std::size_t n = resto_;
            std::memcpy(byte.data(), resto_byte_.data(), resto_);
            resto_ = 0;
            while (!testo.empty() && n + 2 <= byte.size()) {
                if (testo.front() == '\n') {
                    byte[n++] = '\r';
                }
                byte[n++] = testo.front();
                testo.remove_prefix(1);
            }
            // The bytes of a letter not yet complete wait for the next text.
            const std::size_t intere = taglio_utf8(std::string_view(byte.data(), n), n);
            resto_ = n - intere;
            std::memcpy(resto_byte_.data(), byte.data() + intere, resto_);
            if (!scrivi_utf16(std::string_view(byte.data(), intere))) {
                return false;
            }
        }
        return true;
    }

private:
    bool scrivi_utf16(std::string_view testo) noexcept {
        std::array<wchar_t, 4096> unita{};
        const int quante = testo.empty() ? 0
                                         : MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()),
                                                               unita.data(), static_cast<int>(unita.size()));
        if (!testo.empty() && quante <= 0) {
            return false;
        }
        DWORD fatte = 0;
        for (auto da = static_cast<DWORD>(0); da < static_cast<DWORD>(quante); da += fatte) {
            if (WriteConsoleW(console_, unita.data() + da, static_cast<DWORD>(quante) - da, &fatte, nullptr) == 0 ||
                fatte == 0) {
                return false;
            }
        }
        return true;
    }

    HANDLE console_;
    std::array<char, 3> resto_byte_{};
    std::size_t resto_ = 0;
};

// The console in UTF-8 of standard output or error, asked once each; none
// otherwise.
console_utf8_in_uscita* console_in_uscita(canale c) noexcept {
    const auto chiedi = [](canale quale) -> std::optional<console_utf8_in_uscita> {
        if (HANDLE h = console_di(quale); h != nullptr && GetConsoleOutputCP() == CP_UTF8) {
            return console_utf8_in_uscita(h);
        }
        return std::nullopt;
    };
    static std::optional<console_utf8_in_uscita> uscita = chiedi(canale::uscita_standard);
    static std::optional<console_utf8_in_uscita> errori = chiedi(canale::errore_standard);
    std::optional<console_utf8_in_uscita>& console = c == canale::uscita_standard ? uscita : errori;
    return console ? &*console : nullptr;
}

}  // namespace

bool scrivi_tutto(canale c, std::string_view testo) noexcept {
    if (c != canale::ingresso_standard) {
        if (console_utf8_in_uscita* console = console_in_uscita(c)) {
            return console->scrivi(testo);
        }
    }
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

// The C runtime's text mode read each "\r\n" of the file as one "\n", and
// may hold back a "\r" that ended a read until it sees what follows. So the
// file is walked back from where the reads left it, over the bytes not
// taken as they came from it: a "\n" takes the "\r" before it, and a "\r"
// that was held back is passed. Only a disk file moves; a file that does not
// read back as those bytes is left as it is.
void torna_indietro(canale c, std::string_view non_presi) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime gives handles as integers
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd(c)));
    LARGE_INTEGER dove{};
    if (non_presi.empty() || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK ||
        SetFilePointerEx(h, LARGE_INTEGER{}, &dove, FILE_CURRENT) == 0) {
        return;
    }
    const LONGLONG fine = dove.QuadPart;
    LONGLONG posizione = fine;
    std::array<char, 4096> pezzo{};
    bool a_capo = false;  // the byte just passed is a "\n", whose "\r" goes with it
    bool trovato = false;
    while (!trovato && posizione > 0) {
        const auto k = static_cast<DWORD>(std::min<LONGLONG>(posizione, pezzo.size()));
        LARGE_INTEGER inizio{};
        inizio.QuadPart = posizione - k;
        DWORD letti = 0;
        if (SetFilePointerEx(h, inizio, nullptr, FILE_BEGIN) == 0 ||
            ReadFile(h, pezzo.data(), k, &letti, nullptr) == 0 || letti != k) {
            break;
        }
        for (DWORD i = k; i-- > 0;) {
            const char byte = pezzo[i];
            if (a_capo) {
                a_capo = false;
                if (byte == '\r') {
                    --posizione;
                    continue;
                }
            }
            if (non_presi.empty()) {
                trovato = true;
                break;
            }
            if (byte == non_presi.back()) {
                a_capo = byte == '\n';
                non_presi.remove_suffix(1);
            } else if (byte != '\r' || posizione != fine) {
                posizione = fine;  // not the bytes read: stay where the reads left it
                trovato = true;
                break;
            }
            --posizione;
        }
        trovato = trovato || (non_presi.empty() && !a_capo);
    }
    LARGE_INTEGER dopo{};
    dopo.QuadPart = non_presi.empty() ? posizione : fine;
    SetFilePointerEx(h, dopo, nullptr, FILE_BEGIN);
}

}  // namespace spesa
