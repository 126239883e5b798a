#include "da_utf16.hpp"

namespace spesa {
namespace {

constexpr char32_t sostituto = 0xFFFD;
constexpr char16_t ctrl_z = 0x1A;

bool prima_meta(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
bool seconda_meta(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

char* da_utf16::scrivi_punto(char32_t punto, char* dove) noexcept {
    const auto byte = [&dove](char32_t b) { *dove++ = static_cast<char>(static_cast<unsigned char>(b)); };
    if (punto < 0x80) {
        byte(punto);
    } else if (punto < 0x800) {
        byte(0xC0 | (punto >> 6));
        byte(0x80 | (punto & 0x3F));
    } else if (punto < 0x10000) {
        byte(0xE0 | (punto >> 12));
        byte(0x80 | ((punto >> 6) & 0x3F));
        byte(0x80 | (punto & 0x3F));
    } else {
        byte(0xF0 | (punto >> 18));
        byte(0x80 | ((punto >> 12) & 0x3F));
        byte(0x80 | ((punto >> 6) & 0x3F));
        byte(0x80 | (punto & 0x3F));
    }
    return dove;
}

// One unit: at most a lone first half held from before (3 bytes) and a
// letter of the basic plane (3); a CR held from before (1) and that letter;
// or a pair (4). A first half and a CR are never held together.
char* da_utf16::unita(char16_t u, char* dove) noexcept {
    if (prima_meta_ != 0) {
        const char16_t alta = prima_meta_;
        prima_meta_ = 0;
        if (seconda_meta(u)) {
            return scrivi_punto(0x10000 + ((static_cast<char32_t>(alta) - 0xD800) << 10) + (u - 0xDC00U), dove);
        }
        dove = scrivi_punto(sostituto, dove);
    }
    if (cr_) {
        cr_ = false;
        if (u == u'\n') {
            inizio_riga_ = true;
            *dove++ = '\n';
            return dove;
        }
        *dove++ = '\r';
        inizio_riga_ = false;
    }
    if (u == ctrl_z && inizio_riga_) {
        finita_ = true;
        return dove;
    }
    if (u == u'\r') {
        cr_ = true;
        return dove;
    }
    inizio_riga_ = u == u'\n';
    if (prima_meta(u)) {
        prima_meta_ = u;
        return dove;
    }
    return scrivi_punto(seconda_meta(u) ? sostituto : static_cast<char32_t>(u), dove);
}

std::size_t da_utf16::converti(std::span<const char16_t> unita_lette, char* dove) noexcept {
    char* p = dove;
    for (const char16_t u : unita_lette) {
        if (finita_) {
            break;  // what follows Ctrl+Z is never read
        }
        p = unita(u, p);
    }
    return static_cast<std::size_t>(p - dove);
}

std::size_t da_utf16::chiudi(char* dove) noexcept {
    char* p = dove;
    if (prima_meta_ != 0) {
        prima_meta_ = 0;
        p = scrivi_punto(sostituto, p);
    }
    if (cr_) {
        cr_ = false;
        *p++ = '\r';
    }
    return static_cast<std::size_t>(p - dove);
}

}  // namespace spesa
