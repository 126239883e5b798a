/*
 * Checks the fixed-capacity product list through its public calls: filling it slot by slot,
 * summing it in float, and searching it by name. One helper fills a list and another runs a
 * search, returning the prices of the matches, so entries are told apart by price. Each test
 * builds its own list, so no state passes between them.
 */
#include "lista.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace spesa {
namespace {

// Fills the list as the dialogue does: a name and a price into the free
// slot, which then becomes an entry.
void riempi(lista& l, const std::vector<std::pair<std::string, float>>& voci) {
    for (const auto& [nome, prezzo] : voci) {
        EXPECT_FALSE(l.piena());
        prodotto& slot = l.libero();
        EXPECT_TRUE(slot.nome.append(nome));
        // Name and price are both set before occupa() makes the slot an entry; the next turn's
        // libero() then gives another slot.
        slot.prezzo = prezzo;
        l.occupa();
    }
}

std::vector<float> trovati(const lista& l, std::string_view cercato, bool& trovato) {
    std::vector<float> prezzi;
    // The name arrives in two pieces, as the reader may hand it over.
    lista::ricerca r(l);
    // The cut is at half the length, rounded down: "Pane2" goes in as "Pa" and "ne2", "*" as an
    // empty piece and "*".
    r.confronta(cercato.substr(0, cercato.size() / 2));
    r.confronta(cercato.substr(cercato.size() / 2));
    trovato = r.per_ogni_uguale([&prezzi](const prodotto& p) { prezzi.push_back(p.prezzo); });
    return prezzi;
}

TEST(lista, totale_in_singola_precisione_voce_per_voce) {
    struct caso {
        std::vector<std::pair<std::string, float>> voci;
        float totale;
    };
    const caso casi[] = {
        {{}, 0.0F},
        {{{"latte", 1.5F}, {"pane", 2.0F}}, 3.5F},
        // A double-precision total would be 1000.005 and print as 1000.
        {{{"a", 999.99F}, {"b", 0.015F}}, 1000.0050048828125F},
        {{{"a", 5.0F}, {"b", -2.0F}, {"c", 0.0F}}, 3.0F},
        // Each addition rounds: 2^24 + 1 + 1 stays 2^24 one step at a time.
        {{{"a", 16777216.0F}, {"b", 1.0F}, {"c", 1.0F}}, 16777216.0F},
        {{{"a", 3e38F}, {"b", 3e38F}}, std::numeric_limits<float>::infinity()},
    };
    for (const caso& c : casi) {
        lista l;
        riempi(l, c.voci);
        // Compared with no tolerance, so each expected total must be the exact float; 3e38 + 3e38
        // passes the largest float, about 3.4e38, and gives infinity.
        EXPECT_EQ(l.totale(), c.totale);
    }
}

TEST(lista, la_ricerca_trova_ogni_voce_uguale_byte_per_byte_in_ordine) {
    lista l;
    // The two "Pane" entries differ in price, so {1, 3} shows both were found and in insertion
    // order.
    riempi(l, {{"Pane", 1.0F}, {"latte", 2.0F}, {"Pane", 3.0F}, {"pane\xE8", 4.0F}});
    struct caso {
        std::string cercato;
        std::vector<float> prezzi;
    };
    const caso casi[] = {
        {"Pane", {1.0F, 3.0F}},
        {"latte", {2.0F}},
        {"pane\xE8", {4.0F}},
        {"pane", {}},
        {"Pan", {}},
        {"Pane2", {}},
        {"*", {}},
        {"", {}},
    };
    for (const caso& c : casi) {
        bool trovato = false;
        EXPECT_EQ(trovati(l, c.cercato, trovato), c.prezzi) << c.cercato;
        EXPECT_EQ(trovato, !c.prezzi.empty()) << c.cercato;
    }
}

TEST(lista, piena_alla_capienza_e_non_oltre) {
    lista l;
    for (std::size_t i = 0; i < lista::capienza; ++i) {
        ASSERT_FALSE(l.piena());
        prodotto& slot = l.libero();
        ASSERT_TRUE(slot.nome.append(std::to_string(i)));
        slot.prezzo = 1.0F;
        l.occupa();
    }
    EXPECT_TRUE(l.piena());
    EXPECT_EQ(l.voci().size(), lista::capienza);
    // Exact only while capienza is at most 2^24, since a float sum of ones stops growing there.
    EXPECT_EQ(l.totale(), static_cast<float>(lista::capienza));
}

TEST(lista, vuota_non_trova_nulla) {
    const lista l;
    // Starts true so that the false expected below has to come from the search.
    bool trovato = true;
    EXPECT_TRUE(trovati(l, "", trovato).empty());
    EXPECT_FALSE(trovato);
}

}  // namespace
}  // namespace spesa
