#include "parola.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace spesa {
namespace {

// Growing a word across every kind of block, small and mapped, keeps every
// byte in place.
TEST(parola, cresce_senza_perdere_byte) {
    parola p;
    std::string atteso;
    std::string pezzo;
    for (int i = 0; atteso.size() < (std::size_t{20} << 20U); ++i) {
        pezzo.assign(static_cast<std::size_t>(1 + (i * 7919) % 70000), static_cast<char>('a' + i % 26));
        p.append(pezzo);
        atteso += pezzo;
        ASSERT_EQ(p.size(), atteso.size());
    }
    EXPECT_TRUE(p == atteso);
    p.clear();
    EXPECT_TRUE(p == "");
    p.assign("latte");
    EXPECT_TRUE(p == "latte");
}

TEST(parola, si_sposta_e_lascia_vuota_l_origine) {
    parola grande;
    const std::string testo(std::size_t{5} << 20U, 'x');
    grande.assign(testo);
    parola altra(std::move(grande));
    EXPECT_TRUE(altra == testo);
    EXPECT_TRUE(grande == "");  // NOLINT(bugprone-use-after-move): a moved-from word is empty
    parola piccola("pane");
    piccola = std::move(altra);
    EXPECT_TRUE(piccola == testo);
}

}  // namespace
}  // namespace spesa
