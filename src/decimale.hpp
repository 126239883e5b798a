// A decimal number to the nearest double, correctly rounded. A short price
// takes one exact operation of double arithmetic; a longer one goes to the C
// library's strtod, which rounds correctly in glibc, musl, macOS and FreeBSD,
// and reads a text without a decimal point, so no locale can change it.
// std::from_chars does the same job, but in a static program it brings
// libstdc++'s memory_resource and its start-up work into every run, so it
// is taken only on Windows, where the runtime's strtod has varied with its
// version; it is built wherever the library has it (libc++ only from LLVM
// 20), so that tests and the price fuzzer compare the two.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <version>

// libstdc++ announces floating-point from_chars with the feature-test
// macro; libc++ 14 does not define it.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define SPESA_FROM_CHARS_DOPPIA 1
#else
#define SPESA_FROM_CHARS_DOPPIA 0
#endif

namespace spesa::decimale {

// The significant digits that decide a price: the scanner keeps this many,
// and the conversion takes at most this many.
inline constexpr std::size_t cifre_significative = 17;

// The double nearest to cifre * 10^esponente (cifre: 1 to cifre_significative
// decimal digits, any exponent): +infinity beyond the range of double
// precision, zero below it.
double in_doppia(std::string_view cifre, std::int64_t esponente) noexcept;

// The nearest double when one exact operation gives it: at most 15 digits
// and an exponent within 22 of zero, the short prices that are the usual
// case. Otherwise nothing, and one of the two ways below decides.
std::optional<double> se_esatta(std::string_view cifre, std::int64_t esponente) noexcept;

// The two ways, each built where the library has it, so that tests and the
// price fuzzer compare them; in_doppia takes one of them.
double con_strtod(std::string_view cifre, std::int64_t esponente) noexcept;
#if SPESA_FROM_CHARS_DOPPIA
double con_from_chars(std::string_view cifre, std::int64_t esponente) noexcept;
#endif

}  // namespace spesa::decimale
