#include "parola.hpp"

#include <gtest/gtest.h>

#include <string>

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
        ASSERT_TRUE(p.append(pezzo));
        atteso += pezzo;
        ASSERT_EQ(p.size(), atteso.size());
    }
    EXPECT_TRUE(p == atteso);
    // A word read after a long one holds only its own bytes.
    p.clear();
    EXPECT_TRUE(p == "");
    ASSERT_TRUE(p.append("latte"));
    EXPECT_TRUE(p == "latte");
}

}  // namespace
}  // namespace spesa
