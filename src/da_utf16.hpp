// What a Windows console in UTF-8 gives as UTF-16 (ReadConsoleW), turned
// into the UTF-8 bytes that the rest of the program reads. Windows 10's
// console host hands back a 0x00 byte for every letter outside ASCII when
// it is read as bytes in that code page, so the platform reads UTF-16 and
// converts it here, with the C runtime's text conventions for a console:
// CR LF becomes LF, and Ctrl+Z at the start of a line ends the input.
//
// The conversion keeps what a read leaves unfinished for the next one: the
// first half of a surrogate pair, and a CR that an LF may follow. A lone
// surrogate becomes U+FFFD, as Windows' own converters give it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spesa {

class da_utf16 {
public:
    // The most bytes one unit of UTF-16 can give, with what was held back
    // from the read before (a CR, or a first half, then a lone unit).
    static constexpr std::size_t byte_per_unita = 6;

    // Converts the units of one read into dove, which has room for
    // byte_per_unita bytes a unit; the bytes written.
    std::size_t converti(std::span<const char16_t> unita, char* dove) noexcept;

    // The input has ended (no more units, or Ctrl+Z at the start of a
    // line): what was held back, into room for byte_per_unita bytes.
    std::size_t chiudi(char* dove) noexcept;

    // True once Ctrl+Z at the start of a line has ended the input.
    [[nodiscard]] bool finita() const noexcept { return finita_; }

private:
    char* scrivi_punto(char32_t punto, char* dove) noexcept;
    char* unita(char16_t u, char* dove) noexcept;

    char16_t prima_meta_ = 0;  // a high surrogate waiting for its low one
    bool cr_ = false;          // a CR waiting to see whether an LF follows
    bool inizio_riga_ = true;
    bool finita_ = false;
};

}  // namespace spesa
