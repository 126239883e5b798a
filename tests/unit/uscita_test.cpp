#include "uscita.hpp"

#include "memoria.hpp"

#include <gtest/gtest.h>

#include <string>

namespace spesa {
namespace {

// Texts longer than the room left in the block, one after another: every
// byte reaches the destination, in order, whatever the block holds when
// each comes.
TEST(uscita, testi_oltre_il_blocco_arrivano_interi_e_in_ordine) {
    prova::destinazione_memoria verso;
    std::string atteso;
    {
        uscita out(verso);
        for (const auto& [lettera, quanti] : {std::pair{'a', 3000}, std::pair{'b', 3000}, std::pair{'c', 9000}}) {
            const std::string testo(static_cast<std::size_t>(quanti), lettera);
            out.scrivi(testo);
            atteso += testo;
        }
        out.a_capo();
        atteso += '\n';
        EXPECT_FALSE(out.errore());
    }
    EXPECT_EQ(verso.testo, atteso);
}

}  // namespace
}  // namespace spesa
