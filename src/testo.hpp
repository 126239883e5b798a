// Byte classes of the console text, and fast scans over a span of bytes.
//
// White space is exactly the bytes 9 to 13 and 32, whatever the locale says;
// every byte above 127 is an ordinary character. The scans look at eight
// bytes at a time with plain 64-bit arithmetic, so that gigabytes of blanks
// or millions of digits cost a fraction of a cycle per byte on any platform.
#pragma once

namespace spesa {

constexpr bool spazio(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b == ' ' || (b >= '\t' && b <= '\r');
}

constexpr bool cifra(char c) noexcept { return c >= '0' && c <= '9'; }

// Each returns the first byte of [p, fine) that is not of its class,
// or fine when the whole span is.
const char* salta_spazi(const char* p, const char* fine) noexcept;
const char* salta_non_spazi(const char* p, const char* fine) noexcept;
const char* salta_cifre(const char* p, const char* fine) noexcept;
const char* salta_zeri(const char* p, const char* fine) noexcept;

}  // namespace spesa
