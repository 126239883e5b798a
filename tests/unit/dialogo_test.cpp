#include "dialogo.hpp"

#include "dialoghi.hpp"
#include "lista.hpp"
#include "memoria.hpp"
#include "messaggi_attesi.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace spesa {
namespace {

// The reader points into its own block, so it can be neither copied nor
// moved.
static_assert(!std::is_copy_constructible_v<ingresso> && !std::is_copy_assignable_v<ingresso> &&
              !std::is_move_constructible_v<ingresso> && !std::is_move_assignable_v<ingresso>);

using prova::C;
using prova::N;
using prova::P;
using prova::R;
using prova::T;
using prova::Z;

struct corsa {
    std::string out;
    std::string err;
    bool errore_lettura;
    bool errore_scrittura;
    bool finita;  // the whole input was read (by esegui)
};

// One run of the dialogue from da to schermo, its notices kept in memory
// (in diagnostica, when given, where a source can see them as it is read).
corsa esegui_su(sorgente& da, destinazione& schermo, prova::destinazione_memoria* fuori = nullptr) {
    prova::destinazione_memoria propria;
    prova::destinazione_memoria& diagnostica = fuori != nullptr ? *fuori : propria;
    ingresso in(da);
    bool errore_scrittura = false;
    {
        uscita out(schermo);
        uscita avvisi(diagnostica);
        dialogo(in, out, avvisi);
        out.svuota();
        errore_scrittura = out.errore();
    }
    return {"", diagnostica.testo, in.errore(), errore_scrittura, false};
}

// One run on bytes in memory, handed over in pieces of pezzo bytes, to an
// output that takes capienza bytes; the input may end by a read error.
corsa esegui(std::string_view dati, std::size_t pezzo = SIZE_MAX, std::size_t capienza = SIZE_MAX,
             bool errore_alla_fine = false) {
    prova::sorgente_memoria da(dati, pezzo, errore_alla_fine);
    prova::destinazione_memoria schermo(capienza);
    corsa r = esegui_su(da, schermo);
    r.out = schermo.testo;
    r.finita = da.finita;
    return r;
}

std::size_t righe(const std::string& testo) {
    return static_cast<std::size_t>(std::count(testo.begin(), testo.end(), '\n'));
}

// As many products as the list holds.
std::string lista_piena() {
    std::string s;
    for (std::size_t i = 0; i < lista::capienza; ++i) {
        s += 'p';
        s += std::to_string(i);
        s += " 1\n";
    }
    return s;
}

// How a run hands its input over, in words for a failure's message.
std::string in_parole(std::size_t pezzo) {
    if (pezzo == SIZE_MAX) {
        return "all at once";
    }
    return pezzo == 1 ? "one byte at a time" : "pieces of " + std::to_string(pezzo);
}

// The table's cases; a table that cannot be read gives none, and the test
// below fails with the reader's message, which names the line. The
// program's build and the other tests do not depend on it.
struct tabella_letta {
    std::vector<prova::caso_dialogo> casi;
    std::string errore;
};

const tabella_letta& la_tabella() {
    static const tabella_letta letta = [] {
        try {
            return tabella_letta{prova::casi_dialogo(), ""};
        } catch (const std::invalid_argument& e) {
            return tabella_letta{{}, e.what()};
        }
    }();
    return letta;
}

TEST(dialoghi_txt, si_legge) {
    EXPECT_EQ(la_tabella().errore, "");
    EXPECT_GE(la_tabella().casi.size(), 40U);
}

// Every case of tests/dialoghi.txt, each a test of its own, which the
// end-to-end driver runs on the built program too. The tests take the
// case's name from its value (ctest: tabella/dialoghi.in_qualunque_pezzatura/NAME).
class dialoghi : public ::testing::TestWithParam<prova::caso_dialogo> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(dialoghi);

TEST_P(dialoghi, in_qualunque_pezzatura) {
    const prova::caso_dialogo& c = GetParam();
    for (const std::size_t pezzo : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
        const corsa r = esegui(c.ingresso, pezzo);
        EXPECT_EQ(r.out, c.uscita) << "case " << c.nome << ", input handed over " << in_parole(pezzo);
        EXPECT_EQ(righe(r.err), c.avvisi) << "case " << c.nome << ", " << in_parole(pezzo) << ": " << r.err;
        EXPECT_FALSE(r.errore_lettura) << c.nome;
        EXPECT_FALSE(r.errore_scrittura) << c.nome;
    }
}

INSTANTIATE_TEST_SUITE_P(tabella, dialoghi, ::testing::ValuesIn(la_tabella().casi));

// The cases that fill the list say so by their names, and fill it: their
// output asks for as many prices as the list holds, so that a list made
// longer fails them here rather than leaving them short of its end.
TEST(dialoghi_txt, i_casi_della_lista_piena_la_riempiono) {
    std::size_t pieni = 0;
    for (const prova::caso_dialogo& c : la_tabella().casi) {
        if (c.nome.starts_with("lista_piena") || c.nome.starts_with("oltre_la_lista")) {
            ++pieni;
            std::size_t prezzi = 0;
            for (std::size_t i = c.uscita.find(Z); i != std::string::npos; i = c.uscita.find(Z, i + Z.size())) {
                ++prezzi;
            }
            EXPECT_EQ(prezzi, lista::capienza) << "case " << c.nome << " asks for " << prezzi << " prices";
        }
    }
    EXPECT_GE(pieni, 4U) << "the table's full-list cases are gone";
}

TEST(dialogo, avvisi_in_italiano_su_una_riga) {
    EXPECT_EQ(esegui("a x\n1 * a").err, prova::avviso_prezzo);
    EXPECT_EQ(esegui(lista_piena() + "extra").err, prova::avviso_lista_piena);
}

// The hint after a comma says what was read, what the comma's word will
// become and, for a price of digits, how to type it; however the input
// arrives, and quoting only a short run of what was typed.
TEST(dialogo, avviso_della_virgola) {
    const std::string uni(25, '1');
    const std::string nove(30, '9');
    const std::string venti_nove = nove.substr(0, 20) + "...";
    const std::string diciassette(17, 'x');
    const struct {
        std::string in;
        std::string err;
    } casi[] = {
        {"a 1,5 2 * a", prova::avviso_virgola("1", ",5", "1.5")},
        {"a 3,5", prova::avviso_virgola("3", ",5", "3.5")},  // the input ends right after the digit
        {"a 3,50abc\n1 * a", prova::avviso_virgola("3", ",50abc", "3.50")},
        {"a +007,25\n1 * a", prova::avviso_virgola("7", ",25", "+007.25")},
        {"a -3,25\n1 * a", prova::avviso_virgola("-3", ",25", "-3.25")},
        {"a -12.5e1,0 2 * a", prova::avviso_virgola("-125", ",0", "")},
        {"a " + uni + ",2 1 * a", prova::avviso_virgola("1.11111e+24", ",2", "")},
        {"a 12," + nove + "\n1 * a",
         prova::avviso_virgola("12", std::string(",").append(nove, 0, 19).append("..."), "12." + venti_nove)},
        // A letter of UTF-8 that the twentieth byte would split is left out
        // whole: two bytes (e grave), four (an emoji); bytes of another code
        // page are cut at twenty.
        {"a 3,5" + diciassette + "\xc3\xa8\n1 * a", prova::avviso_virgola("3", ",5" + diciassette + "...", "3.5")},
        {"a 3,5" + diciassette + "\xf0\x9f\x98\x80\n1 * a",
         prova::avviso_virgola("3", ",5" + diciassette + "...", "3.5")},
        {"a 3,5" + diciassette + "x\xe8\xe9\n1 * a", prova::avviso_virgola("3", ",5" + diciassette + "x...", "3.5")},
        {"a 3,5" + diciassette + "\xe8\xe9\n1 * a", prova::avviso_virgola("3", ",5" + diciassette + "\xe8...", "3.5")},
        // Twenty bytes are quoted whole, with no mark of a cut.
        {"a 3,5" + diciassette + "x\n1 * a", prova::avviso_virgola("3", ",5" + diciassette + "x", "3.5")},
        // even when the twentieth may begin a letter: no more of it is quoted.
        {"a 3,5" + diciassette + "\xe8\n1 * a", prova::avviso_virgola("3", ",5" + diciassette + "\xe8", "3.5")},
        // A price of twenty bytes is quoted in the example; one of 21 is not.
        {"a 00000000000000000003,5\n1 * a", prova::avviso_virgola("3", ",5", "00000000000000000003.5")},
        {"a 000000000000000000003,5\n1 * a", prova::avviso_virgola("3", ",5", "")},
        // The price quoted is the last one read, not what came before it.
        {"a 2\nb 3,5\n1 * b", prova::avviso_virgola("3", ",5", "3.5")},
    };
    for (const auto& c : casi) {
        for (const std::size_t pezzo : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
            EXPECT_EQ(esegui(c.in, pezzo).err, c.err) << c.in << ", pieces of " << pezzo;
        }
    }
}

// A comma word longer than the reader's block: the notice quotes its start,
// and the word and everything after it are read as usual.
TEST(dialogo, virgola_seguita_da_una_parola_piu_lunga_del_blocco) {
    const std::string lunga(std::size_t{70} * 1024, 'x');
    for (const std::size_t pezzo : {std::size_t{1}, std::size_t{4096}, SIZE_MAX}) {
        const corsa r = esegui("a 3,5" + lunga + " 1 * a", pezzo);
        EXPECT_EQ(r.err, prova::avviso_virgola("3", ",5" + lunga.substr(0, 18) + "...", "3.5")) << pezzo;
        EXPECT_EQ(r.out, P + Z + P + Z + P + T("4") + C + R("3")) << pezzo;
    }
}

// A terminal gives whole lines: one that ends right after a comma is all
// the user sent (Ctrl+D), so the next prompt shows before the program
// reads on. From a pipe or a file the byte after the comma is read first,
// for the hint. A byte after the price that is no comma is enough to know
// there is no hint: the next prompt shows before any further read.
TEST(dialogo, virgola_in_fondo_a_una_lettura) {
    class a_righe final : public sorgente {
    public:
        a_righe(bool terminale, const prova::destinazione_memoria& schermo, const prova::destinazione_memoria& err,
                std::vector<std::string_view> pezzi)
            : terminale_(terminale), schermo_(schermo), err_(err), pezzi_(std::move(pezzi)) {}
        letti leggi(char* dove, std::size_t /*spazio*/) noexcept override {
            schermo_alla_lettura.push_back(schermo_.testo);
            err_alla_lettura.push_back(err_.testo);
            if (pezzi_.empty()) {
                return {0, false};
            }
            const std::string_view pezzo = pezzi_.front();
            std::copy(pezzo.begin(), pezzo.end(), dove);
            pezzi_.erase(pezzi_.begin());
            return {pezzo.size(), false};
        }
        bool righe_intere() noexcept override { return terminale_; }
        std::vector<std::string> schermo_alla_lettura;
        std::vector<std::string> err_alla_lettura;

    private:
        bool terminale_;
        const prova::destinazione_memoria& schermo_;
        const prova::destinazione_memoria& err_;
        std::vector<std::string_view> pezzi_;
    };
    const struct {
        std::vector<std::string_view> pezzi;
        std::string alla_seconda_lettura_da_terminale;
        std::string alla_seconda_lettura_da_tubo;
        std::string err_da_tubo;
    } casi[] = {
        {{"a 3,", "5 1\n* ,5\n"}, P + Z + P, P + Z, prova::avviso_virgola("3", ",5", "3.5")},
        {{"a 3x", " 1\n* x\n"}, P + Z + P, P + Z + P, ""},
    };
    for (const auto& c : casi) {
        for (const bool terminale : {true, false}) {
            prova::destinazione_memoria schermo;
            prova::destinazione_memoria err;
            a_righe da(terminale, schermo, err, c.pezzi);
            const corsa r = esegui_su(da, schermo, &err);
            const std::string come = std::string(c.pezzi[0]) + (terminale ? ", terminal" : ", pipe");
            EXPECT_EQ(schermo.testo, P + Z + P + Z + P + T("4") + C + R("1")) << come;
            ASSERT_GE(da.schermo_alla_lettura.size(), 2U);
            EXPECT_EQ(da.schermo_alla_lettura[1],
                      terminale ? c.alla_seconda_lettura_da_terminale : c.alla_seconda_lettura_da_tubo)
                << come;
            EXPECT_EQ(r.err, terminale ? "" : c.err_da_tubo) << come;
        }
    }
    // From a pipe the hint reads no further than it needs: the comma and 21
    // bytes quote 20 and tell that more follows, so the notice is out
    // before the next read.
    prova::destinazione_memoria schermo;
    prova::destinazione_memoria err;
    a_righe da(false, schermo, err, {"a 3,12345678901234567890X", " 1\n* x\n"});
    static_cast<void>(esegui_su(da, schermo, &err));
    ASSERT_GE(da.err_alla_lettura.size(), 2U);
    EXPECT_EQ(da.err_alla_lettura[1], prova::avviso_virgola("3", ",1234567890123456789...", "3.12345678901234567890"));
}

// Every prompt is on screen before each read, and every line end is handed
// over on its own flush, so a console shows the dialogue as it happens.
TEST(dialogo, svuota_prima_di_ogni_lettura_e_dopo_ogni_a_capo) {
    class registro final : public destinazione {
    public:
        bool scrivi(const char* dati, std::size_t n) noexcept override {
            pezzi.emplace_back(dati, n);
            testo.append(dati, n);
            return true;
        }
        std::vector<std::string> pezzi;
        std::string testo;
    };
    class osservata final : public sorgente {
    public:
        osservata(std::string_view dati, const registro& schermo) : dati_(dati), schermo_(schermo) {}
        letti leggi(char* dove, std::size_t /*spazio*/) noexcept override {
            fine_al_momento.push_back(
                schermo_.testo.substr(schermo_.testo.size() - std::min<std::size_t>(2, schermo_.testo.size())));
            if (dati_.empty()) {
                return {0, false};
            }
            *dove = dati_.front();  // one byte at a time: a read inside every word
            dati_.remove_prefix(1);
            return {1, false};
        }
        std::vector<std::string> fine_al_momento;

    private:
        std::string_view dati_;
        const registro& schermo_;
    };

    registro schermo;
    osservata da("latte 1.5\npane 2 * pane", schermo);
    esegui_su(da, schermo);
    ASSERT_FALSE(da.fine_al_momento.empty());
    for (const std::string& f : da.fine_al_momento) {
        EXPECT_EQ(f, "  ");  // every prompt ends in two blanks
    }
    for (const std::string& pezzo : schermo.pezzi) {
        const bool a_capo = pezzo.back() == '\n';
        EXPECT_TRUE(a_capo || pezzo.ends_with("  ")) << pezzo;
        EXPECT_LE(std::count(pezzo.begin(), pezzo.end(), '\n'), 1) << pezzo;
    }
}

TEST(dialogo, legge_a_blocchi_grandi) {
    const std::string dati = std::string(1 << 20, ' ') + "*";
    prova::sorgente_memoria da(dati);
    prova::destinazione_memoria schermo;
    esegui_su(da, schermo);
    EXPECT_LE(da.letture, (dati.size() >> 16U) + 3);
}

// A failed write changes nothing in the dialogue: the input is read as
// usual, what reached the output is a prefix of the whole, nothing is
// written after the failure, and the failure is remembered.
TEST(dialogo, scrittura_fallita_a_ogni_byte) {
    const std::string dati = "latte 1.5\npane 2\n*\npane";  // the lookup reads to the end
    const std::string intero = esegui(dati).out;
    for (std::size_t capienza = 0; capienza <= intero.size(); ++capienza) {
        const corsa r = esegui(dati, SIZE_MAX, capienza);
        EXPECT_EQ(r.errore_scrittura, capienza < intero.size()) << capienza;
        EXPECT_TRUE(intero.starts_with(r.out)) << capienza;
        EXPECT_TRUE(r.finita) << "the whole input is still read, capacity " << capienza;
    }
}

TEST(dialogo, errore_di_lettura_come_fine_ma_ricordato) {
    prova::sorgente_memoria da("a 1 b", SIZE_MAX, true);
    prova::destinazione_memoria schermo;
    const corsa r = esegui_su(da, schermo);
    EXPECT_EQ(schermo.testo, P + Z + P + Z + T("1") + C + N);
    EXPECT_TRUE(r.errore_lettura);
    EXPECT_EQ(da.letture, 2U) << "no read after the error";
}

// A text longer than the writer's block reaches the destination whole and
// in order, a block at a time; once a write fails nothing more is written.
// Each notice that the dialogue fuzzer takes for one of the program's is
// written by a seed of its corpus, so that replaying the seeds on every build
// shows the fuzzer's list of notices whole, and a notice added to the
// program without a seed fails here rather than in a minute of fuzzing.
TEST(dialogo, ogni_avviso_ha_un_seme_del_fuzzer) {
    const std::pair<const char*, std::string_view> semi[] = {
#include "semi_dialogo.inc"
    };
    std::string scritto;  // what all the seeds wrote on standard error
    for (const auto& [nome, seme] : semi) {
        if (!seme.empty()) {
            // The seed's first byte chooses the fuzzer's pieces; the rest is the input.
            scritto += esegui(seme.substr(1)).err;
        }
    }
    for (const std::string_view avviso : prova::avvisi_interi()) {
        ASSERT_FALSE(avviso.empty());
        EXPECT_NE(scritto.find(avviso), std::string::npos)
            << "no seed of fuzz/corpus/dialogo writes " << avviso
            << " (a seed's first byte is the size of the pieces its input arrives in; the input follows it)";
    }
    EXPECT_NE(scritto.find(prova::virgola_letto), std::string::npos)
        << "no seed of fuzz/corpus/dialogo writes the comma's hint";
}

TEST(uscita, testo_piu_lungo_del_blocco) {
    std::string lungo;
    for (int i = 0; lungo.size() < 10000; ++i) {
        lungo += std::to_string(i) + ' ';
    }
    for (const std::size_t capienza : {SIZE_MAX, std::size_t{5000}}) {
        prova::destinazione_memoria schermo(capienza);
        {
            uscita out(schermo);
            out.scrivi("x");
            out.scrivi(lungo);
            out.a_capo();
            EXPECT_EQ(out.errore(), capienza != SIZE_MAX);
        }
        const std::string tutto = "x" + lungo + "\n";
        if (capienza == SIZE_MAX) {
            EXPECT_EQ(schermo.testo, tutto);
        } else {
            EXPECT_TRUE(tutto.starts_with(schermo.testo));
            EXPECT_LE(schermo.testo.size(), capienza);
        }
    }
}

}  // namespace
}  // namespace spesa
