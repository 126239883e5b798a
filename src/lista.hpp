// The purchase list of one run: ten fixed slots, filled in order, never
// reordered or removed. It answers the total and the lookup by name.
#pragma once

#include "parola.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace spesa {

// One purchase line: a product name, one word as typed, and its price.
struct prodotto {
    parola nome;
    float prezzo = 0;
};

class lista {
public:
    static constexpr std::int32_t capienza = 10;

    // The next free slot, where the dialogue reads a name and then a price;
    // nullptr once all ten slots are entries.
    prodotto* libero() noexcept;

    // Makes the free slot an entry. Does nothing when the list is full.
    void aggiungi() noexcept;

    [[nodiscard]] std::int32_t conta() const noexcept { return conta_; }

    // The sum of the prices, added in single precision one entry at a time
    // in slot order; 0 with no entries.
    [[nodiscard]] float totale() const noexcept;

    // The lookup of a name that may arrive in pieces, as the reader takes it
    // from the input: each piece is compared at once with every entry still
    // equal so far, so the name itself is never held in memory.
    class ricerca {
    public:
        explicit ricerca(const lista& in) noexcept : lista_(in) { ancora_uguali_.fill(true); }

        void aggiungi(std::string_view pezzo) noexcept;

        // Calls trovato_uno(entry) for every entry whose name equals the
        // whole name, byte for byte, in slot order; tells whether there was
        // any.
        template <typename Azione>
        bool per_ogni_uguale(Azione&& trovato_uno) const {
            bool trovato = false;
            for (std::int32_t i = 0; i < lista_.conta_; ++i) {
                const prodotto& voce = lista_.slot_[static_cast<std::size_t>(i)];
                if (ancora_uguali_[static_cast<std::size_t>(i)] && voce.nome.size() == letti_) {
                    trovato_uno(voce);
                    trovato = true;
                }
            }
            return trovato;
        }

    private:
        const lista& lista_;
        std::array<bool, capienza> ancora_uguali_{};
        std::size_t letti_ = 0;
    };

private:
    std::array<prodotto, capienza> slot_{};
    std::int32_t conta_ = 0;
};

}  // namespace spesa
