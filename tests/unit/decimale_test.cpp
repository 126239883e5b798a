#include "decimale.hpp"

#include "decimale_esatto.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace spesa::decimale {
namespace {

struct caso_decimale {
    std::string cifre;
    std::int64_t esponente;
    double atteso;
};

// Each conversion the library of this build has: every one is tested,
// whichever the program uses.
struct conversione {
    const char* nome;
    double (*converti)(std::string_view, std::int64_t) noexcept;
};
std::vector<conversione> conversioni() {
    return {
        {"strtod", con_strtod},
#if SPESA_FROM_CHARS_DOPPIA
            {"from_chars", con_from_chars},
#endif
            {"in_doppia", in_doppia},
            // The tests' own reference, by exact integers: the table pins it too.
            {"esatta", [](std::string_view cifre, std::int64_t e) noexcept { return prova::doppia_esatta(cifre, e); }},
    };
}

constexpr double infinito = std::numeric_limits<double>::infinity();

// Numbers drawn by xorshift from a fixed seed: the same sample every run.
class estrazioni {
public:
    explicit estrazioni(std::uint64_t seme) : stato_(seme) {}
    std::uint64_t operator()() {
        stato_ ^= stato_ << 13U;
        stato_ ^= stato_ >> 7U;
        stato_ ^= stato_ << 17U;
        return stato_;
    }

private:
    std::uint64_t stato_;
};

TEST(decimale, ogni_conversione_arrotonda_al_double_piu_vicino) {
    const std::vector<caso_decimale> casi = {
        {"15", -1, 1.5},
        {"1", 0, 1.0},
        {"99999999999999999", 0, 1e17},
        // Seventeen digits halfway between two doubles: ties to even, and one
        // unit more decides.
        {"9007199254740993", 0, 9007199254740992.0},
        {"9007199254740995", 0, 9007199254740996.0},
        {"90071992547409930", -1, 9007199254740992.0},
        {"90071992547409931", -1, 9007199254740994.0},
        // The ends of double precision: the largest, the first past it, the
        // smallest subnormal, and what lies below half of it.
        {"17976931348623157", 292, std::numeric_limits<double>::max()},
        {"17976931348623159", 292, infinito},
        {"1", 309, infinito},
        {"49406564584124654", -340, std::numeric_limits<double>::denorm_min()},
        {"24703282292062327", -340, 0.0},
        {"1", -400, 0.0},
        // Exponents far beyond the range, in both directions.
        {"1", 1'000'000'000'000'000, infinito},
        {"12345678901234567", -1'000'000'000'000'000, 0.0},
        {"1", std::numeric_limits<std::int64_t>::max(), infinito},
        {"1", std::numeric_limits<std::int64_t>::min(), 0.0},
    };
    for (const auto& [nome, converti] : conversioni()) {
        for (const auto& c : casi) {
            const double d = converti(c.cifre, c.esponente);
            EXPECT_EQ(std::memcmp(&d, &c.atteso, sizeof d), 0)
                << nome << ": " << c.cifre << "e" << c.esponente << " gave " << std::hexfloat << d << ", expected "
                << c.atteso;
        }
    }
}

// The conversion this build takes agrees with exact arithmetic on digits and
// exponents drawn over the whole range, subnormals and both ends included:
// where the live conversion is the C library's strtod (libc++, musl,
// macOS), this is what checks it.
TEST(decimale, come_l_aritmetica_esatta) {
    estrazioni prossimo(0x9E3779B97F4A7C15U);
    for (int i = 0; i < 3000; ++i) {
        const std::string cifre = std::to_string(prossimo() % 100'000'000'000'000'000U + 1);
        const auto esponente = static_cast<std::int64_t>(prossimo() % 680) - 360;
        const double d = in_doppia(cifre, esponente);
        const double atteso = prova::doppia_esatta(cifre, esponente);
        ASSERT_EQ(std::memcmp(&d, &atteso, sizeof d), 0)
            << cifre << "e" << esponente << " gave " << std::hexfloat << d << ", exactly " << atteso;
    }
}

// The exact shortcut answers for the short prices, and wherever it answers
// its double is the exact one: checked at the lengths and exponents around
// its bounds, where one digit or one power of ten more is no longer exact.
TEST(decimale, la_via_esatta_e_esatta_dove_risponde) {
    // It answers up to its bounds, fifteen digits and ten to the 22, on
    // either side, and not past them.
    for (const std::int64_t esponente : {-22, -1, 0, 22}) {
        EXPECT_TRUE(se_esatta("999999999999999", esponente).has_value()) << esponente;
    }
    EXPECT_FALSE(se_esatta("1000000000000000", 0).has_value());
    EXPECT_FALSE(se_esatta("1", 23).has_value());
    EXPECT_FALSE(se_esatta("1", -23).has_value());
    estrazioni prossimo(0x2545F4914F6CDD1DU);
    int risposte = 0;
    for (int i = 0; i < 20000; ++i) {
        const auto lunghezza = static_cast<std::size_t>(13 + prossimo() % 5);  // 13 to 17 digits
        std::string cifre = std::to_string(prossimo() % 9 + 1);
        while (cifre.size() < lunghezza) {
            cifre += static_cast<char>('0' + prossimo() % 10);
        }
        const auto esponente = static_cast<std::int64_t>(prossimo() % 51) - 25;  // -25 to 25
        const std::optional<double> d = se_esatta(cifre, esponente);
        if (!d) {
            continue;
        }
        ++risposte;
        const double atteso = prova::doppia_esatta(cifre, esponente);
        ASSERT_EQ(std::memcmp(&*d, &atteso, sizeof atteso), 0)
            << cifre << "e" << esponente << " gave " << std::hexfloat << *d << ", exactly " << atteso;
    }
    EXPECT_GT(risposte, 0);
}

}  // namespace
}  // namespace spesa::decimale
