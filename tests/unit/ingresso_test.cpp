#include "ingresso.hpp"

#include "memoria.hpp"

#include <gtest/gtest.h>

namespace spesa {
namespace {

// A word read into a word that held one replaces it, whatever their
// lengths; at end of input the word keeps what it held.
TEST(ingresso, una_parola_letta_prende_il_posto_della_precedente) {
    prova::sorgente_memoria da("un_nome_lungo_oltre_il_primo_blocco_della_parola corto\n");
    ingresso in(da);
    parola p;
    ASSERT_TRUE(in.leggi_parola(p));
    EXPECT_TRUE(p == "un_nome_lungo_oltre_il_primo_blocco_della_parola");
    ASSERT_TRUE(in.leggi_parola(p));
    EXPECT_TRUE(p == "corto");
    EXPECT_FALSE(in.leggi_parola(p));
    EXPECT_TRUE(p == "corto");
    EXPECT_FALSE(in.memoria_esaurita());
}

}  // namespace
}  // namespace spesa
