#include "numero.hpp"

#include "scansione.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spesa {
namespace {

struct caso_prezzo {
    std::string testo;
    esito_prezzo esito;
    float valore;
    std::size_t consumati;
};

std::ostream& operator<<(std::ostream& os, const caso_prezzo& c) {
    return os << '"' << (c.testo.size() > 40 ? c.testo.substr(0, 40) + "..." : c.testo) << '"';
}

bool stessi_bit(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr auto valido = esito_prezzo::valido;
constexpr auto non_numero = esito_prezzo::non_numero;
constexpr auto fuori = esito_prezzo::fuori_intervallo;
constexpr float massimo = std::numeric_limits<float>::max();

std::vector<caso_prezzo> casi_prezzo() {
    const std::string milione_zeri(1'000'000, '0');
    return {
        // The form of a number, and where it stops.
        {"1.5", valido, 1.5F, 3},
        {"2", valido, 2.0F, 1},
        {"+4", valido, 4.0F, 2},
        {".5", valido, 0.5F, 2},
        {"-2", valido, -2.0F, 2},
        {"1.", valido, 1.0F, 2},
        {"1e2", valido, 100.0F, 3},
        {"1E+2", valido, 100.0F, 4},
        {"25e-1", valido, 2.5F, 5},
        {"1.e3", valido, 1000.0F, 4},
        {"2.5e7", valido, 2.5e7F, 5},
        {"3,50", valido, 3.0F, 1},
        {"12abc", valido, 12.0F, 2},
        {"1.5.3", valido, 1.5F, 3},
        {"7 8", valido, 7.0F, 1},
        {"1e5x", valido, 1e5F, 3},
        {"-0", valido, -0.0F, 2},
        {"0.000", valido, 0.0F, 5},
        {"007", valido, 7.0F, 3},
        // Not numbers, and how far the scan goes before it fails. A value is
        // kept only for a valid number: no other is ever used.
        {"abc", non_numero, 0.0F, 0},
        {"-", non_numero, 0.0F, 1},
        {"+-1", non_numero, 0.0F, 1},
        {".", non_numero, 0.0F, 1},
        {"-.x", non_numero, 0.0F, 2},
        {".e5", non_numero, 0.0F, 1},
        {"e5", non_numero, 0.0F, 0},
        {"5e", non_numero, 0.0F, 2},
        {"5e+", non_numero, 0.0F, 3},
        {"2.5E-x", non_numero, 0.0F, 5},
        {"5e+-3", non_numero, 0.0F, 3},  // one sign only, in the exponent too
        {"-5e", non_numero, 0.0F, 3},
        {"-0E", non_numero, 0.0F, 3},
        {"inf", non_numero, 0.0F, 0},
        {"nan", non_numero, 0.0F, 0},
        {",5", non_numero, 0.0F, 0},
        {"", non_numero, 0.0F, 0},
        // Range of single precision.
        {"3.4028235e38", valido, massimo, 12},
        {"-3.4028235e38", valido, -massimo, 13},
        {"3.4028235677973362e38", valido, massimo, 21},
        {"3.4028235677973366e38", fuori, 0.0F, 21},  // the exact tie goes to infinity
        {"3.5e38", fuori, 0.0F, 6},
        {"1e39", fuori, 0.0F, 4},
        {"-1e39", fuori, -0.0F, 5},
        {"1e400", fuori, 0.0F, 5},
        {"1e-50", valido, 0.0F, 5},
        {"1e-400", valido, 0.0F, 6},
        {"-1e-400", valido, -0.0F, 7},
        {"1e-45", valido, std::numeric_limits<float>::denorm_min(), 5},
        {"1e999999999999999999999999999999", fuori, 0.0F, 32},
        {"1e-999999999999999999999999999999", valido, 0.0F, 33},
        {"0e999999999999999999999999999999", valido, 0.0F, 32},
        // Only the first 17 significant digits count: the value goes to double
        // precision from them, and only then to single precision. A direct
        // conversion would round 1.0000000596046448 up to 1.0000001.
        {"1.0000000596046448", valido, 1.0F, 18},
        {"1.00000005960464477999999", valido, 1.0F, 25},
        {"1.0000000596046449", valido, 1.00000011920928955F, 18},
        {"123456789012345678901234567890", valido, 1.2345679e29F, 30},
        {"1." + std::string(1'000'000, '9'), valido, 2.0F, 1'000'002},
        {"1" + milione_zeri, fuori, 0.0F, 1'000'001},
        {"0." + milione_zeri + "1e1000001", valido, 1.0F, 1'000'011},
        {milione_zeri + "25e-1", valido, 2.5F, 1'000'005},
        {"999.99", valido, 999.99F, 6},
        {"2.000005", valido, 2.0000050067901611F, 8},
    };
}

class prezzo : public testing::TestWithParam<caso_prezzo> {};

TEST_P(prezzo, si_legge_dal_testo_intero) {
    const caso_prezzo& c = GetParam();
    const prezzo_scandito letto = scandisci_prezzo(c.testo);
    EXPECT_EQ(letto.prezzo.esito, c.esito);
    EXPECT_EQ(letto.consumati, c.consumati);
    if (c.esito == valido) {
        EXPECT_TRUE(stessi_bit(letto.prezzo.valore, c.valore)) << letto.prezzo.valore << " != " << c.valore;
    }
}

// The reader hands the scanner whatever pieces the input comes in: the
// result must not depend on where the pieces break.
TEST_P(prezzo, non_dipende_da_come_arriva_il_testo) {
    const caso_prezzo& c = GetParam();
    const std::size_t n = c.testo.size();
    // Every cut of a short text; the ends and the middle of a long one.
    std::vector<std::size_t> tagli = {0, 1, 2, 3, n / 2, n - std::min<std::size_t>(n, 2), n};
    if (n <= 64) {
        tagli.clear();
        for (std::size_t i = 0; i <= n; ++i) {
            tagli.push_back(i);
        }
    }
    const prezzo_scandito intero = scandisci_prezzo(c.testo);
    for (const std::size_t taglio : tagli) {
        if (taglio > n) {
            continue;
        }
        const prezzo_scandito a_pezzi = prova::prezzo_in_due_pezzi(c.testo, taglio);
        EXPECT_EQ(a_pezzi.consumati, intero.consumati) << "cut at " << taglio;
        EXPECT_EQ(a_pezzi.prezzo.esito, intero.prezzo.esito) << "cut at " << taglio;
        if (intero.prezzo.esito == valido) {
            EXPECT_TRUE(stessi_bit(a_pezzi.prezzo.valore, intero.prezzo.valore)) << "cut at " << taglio;
        }
    }
}

// Where the one-pass reading of a short price answers, it gives what the
// scan gives, and ends where the scan ends.
TEST_P(prezzo, la_via_breve_da_cio_che_da_la_scansione) {
    const caso_prezzo& c = GetParam();
    const std::string seguito = c.testo + " ";
    const std::optional<prezzo_breve> breve = leggi_prezzo_breve(seguito.data(), seguito.data() + seguito.size());
    if (!breve) {
        return;
    }
    const prezzo_scandito scandito = scandisci_prezzo(seguito);
    EXPECT_EQ(breve->prezzo.esito, scandito.prezzo.esito);
    EXPECT_EQ(breve->fine - seguito.data(), static_cast<std::ptrdiff_t>(scandito.consumati));
    EXPECT_TRUE(stessi_bit(breve->prezzo.valore, scandito.prezzo.valore))
        << breve->prezzo.valore << " != " << scandito.prezzo.valore;
}

INSTANTIATE_TEST_SUITE_P(casi, prezzo, testing::ValuesIn(casi_prezzo()));

// The one-pass reading answers for the usual prices followed by white space,
// and leaves every other text to the scan.
TEST(prezzo_breve, risponde_solo_dove_sa) {
    const struct {
        std::string testo;
        bool risponde;
    } casi[] = {
        {"1.5\n", true},
        {"-2\t", true},
        {"+.5 ", true},
        {"5. ", true},
        {"-0.0 ", true},
        {"12345678901234567 ", true},  // seventeen digits: all of them count
        {"1.5", false},                // the input may go on
        {"123456789012345678 ", false},
        {"0.00000000000000001 ", false},
        {"1e2 ", false},
        {"3,50 ", false},
        {"1.5.3 ", false},
        {"- ", false},
        {". ", false},
        {"+-1 ", false},
        {"inf ", false},
        {" 1", false},
    };
    for (const auto& c : casi) {
        const std::optional<prezzo_breve> breve = leggi_prezzo_breve(c.testo.data(), c.testo.data() + c.testo.size());
        EXPECT_EQ(breve.has_value(), c.risponde) << '"' << c.testo << '"';
        if (breve) {
            const prezzo_scandito scandito = scandisci_prezzo(c.testo);
            EXPECT_TRUE(stessi_bit(breve->prezzo.valore, scandito.prezzo.valore)) << '"' << c.testo << '"';
            EXPECT_EQ(breve->fine - c.testo.data(), static_cast<std::ptrdiff_t>(scandito.consumati));
        }
    }
}

struct caso_numero {
    float valore;
    const char* testo;
};

TEST(numero_scritto, notazione_generale_a_sei_cifre) {
    const caso_numero casi[] = {
        {3.5F, "3.5"},
        {2.0F, "2"},
        {0.0F, "0"},
        {-0.0F, "0"},
        {-3.5F, "-3.5"},
        {0.1F, "0.1"},
        {12.3456789F, "12.3457"},
        {2.5e7F, "2.5e+07"},
        {0.00001F, "1e-05"},
        {0.0001F, "0.0001"},  // just below 10^-4, rounded up to it
        {0.000099999F, "9.9999e-05"},
        {0.5F, "0.5"},
        {-0.015F, "-0.015"},
        {9.9999962F, "10"},  // the rounding carries into a new digit
        {10.000008F, "10"},
        {9.99999F, "9.99999"},
        {1.234563F, "1.23456"},
        {0.008365185F, "0.00836519"},  // above a tie by the least remainder
        {524287.97F, "524288"},
        {1048576.0F, "1.04858e+06"},
        // Each count of decimals that six digits can need in plain notation.
        {12345.6F, "12345.6"},
        {1234.56F, "1234.56"},
        {123.456F, "123.456"},
        {0.123456F, "0.123456"},
        {0.0123456F, "0.0123456"},
        {0.00123456F, "0.00123456"},
        {0.00012345F, "0.00012345"},
        {0.000998F, "0.000998"},  // nine places after the point: the power 5^9
        {0.0009999F, "0.0009999"},
        {1000.0050048828125F, "1000.01"},
        {2.0000050067901611F, "2.00001"},
        {999999.0F, "999999"},
        {999999.5F, "1e+06"},
        {1e6F, "1e+06"},
        {123456.5F, "123456"},  // exact ties go to the even digit
        {123457.5F, "123458"},
        {1000.125F, "1000.12"},
        {1000.375F, "1000.38"},
        {1e-10F, "1e-10"},
        {1.5e38F, "1.5e+38"},
        {massimo, "3.40282e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const caso_numero& c : casi) {
        EXPECT_EQ(numero_scritto(c.valore).testo(), c.testo) << "for " << c.valore;
    }
}

// The short way answers for every number from 2^-14 to below 2^20 that the
// general notation writes in plain form, with the same text, and for no
// other.
TEST(numero_scritto, la_via_breve_risponde_dove_la_notazione_e_piana) {
    const struct {
        float valore;
        const char* testo;  // nullptr where the short way must not answer
    } casi[] = {
        {0.0001F, "0.0001"},  // just below 10^-4, rounded up to it
        {0.00012345F, "0.00012345"},
        {-0.5F, "-0.5"},
        {99999.97F, "100000"},  // rounded up to a sixth digit before the point
        {123456.5F, "123456"},
        {999999.0F, "999999"},
        {6.1035156e-05F, nullptr},  // 2^-14, in exponent form
        {0.000099999F, nullptr},
        {999999.5F, nullptr},
        {1e6F, nullptr},
        {1048576.0F, nullptr},
        {0.0F, nullptr},
        {std::numeric_limits<float>::denorm_min(), nullptr},
        {std::numeric_limits<float>::infinity(), nullptr},
        {std::numeric_limits<float>::quiet_NaN(), nullptr},
    };
    for (const auto& c : casi) {
        std::array<char, 16> testo{};
        const std::size_t n = in_notazione_piana(c.valore, testo.data());
        if (c.testo == nullptr) {
            EXPECT_EQ(n, 0U) << "for " << c.valore;
        } else {
            EXPECT_EQ(std::string_view(testo.data(), n), c.testo) << "for " << c.valore;
        }
    }
}

}  // namespace
}  // namespace spesa
