// A decimal number to the nearest double, correctly rounded, with whatever
// the C++ standard library of the build offers. std::from_chars for double
// came late to some libraries (libc++ has it only from LLVM 20), so where the
// library does not announce it, strtod does the same job: it is correctly
// rounded in glibc, musl, macOS, FreeBSD and the Windows runtime, and the
// text it is given has no decimal point, so no locale can change its reading.
#pragma once

#include <cstdint>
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

// The two ways, each built where the library has it, so that tests and the
// price fuzzer compare them; in_doppia is one of them.
double con_strtod(std::string_view cifre, std::int64_t esponente) noexcept;
#if SPESA_FROM_CHARS_DOPPIA
double con_from_chars(std::string_view cifre, std::int64_t esponente) noexcept;
#endif

}  // namespace spesa::decimale
