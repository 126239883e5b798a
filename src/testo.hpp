// Byte classes of the console text, and fast scans over a span of bytes.
//
// White space is exactly the bytes 9 to 13 and 32, whatever the locale says;
// every byte above 127 is an ordinary character. The scans classify 16 bytes
// at a time with the processor's vectors where it has them (SSE2 on x86-64,
// NEON on arm64: testo_sse2.cpp, testo_neon.cpp, in the shape of
// testo_vettori.hpp), and eight at a time with plain 64-bit arithmetic
// elsewhere (testo.cpp). What each way costs, measured side by side, is in
// doc/misure.md ("The scans"); worth measuring again when they change.
#pragma once

#include <cstddef>
#include <string_view>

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

// Where to cut testo after n bytes (n at most its size) without splitting a
// letter of UTF-8: at n, or at the start of the letter that n would cut in
// two. The letter may run past the end of testo, which can stop short of
// it. Bytes that are not UTF-8 (another code page) are cut at n, but for a
// lead byte within the last three before n with nothing after it in testo:
// that may begin a letter whose rest is yet to come.
std::size_t taglio_utf8(std::string_view testo, std::size_t n) noexcept;

// The same scans, eight bytes at a time on any processor: the way taken
// where there are no vectors, and the reference the vector scans are
// tested against.
namespace otto_byte {
const char* salta_spazi(const char* p, const char* fine) noexcept;
const char* salta_non_spazi(const char* p, const char* fine) noexcept;
const char* salta_cifre(const char* p, const char* fine) noexcept;
const char* salta_zeri(const char* p, const char* fine) noexcept;
}  // namespace otto_byte

}  // namespace spesa
