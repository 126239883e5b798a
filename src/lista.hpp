// The purchase list of one run: capienza fixed slots, filled in order, never
// reordered or removed. It answers the total and the lookup by name.
#pragma once

#include "parola.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace spesa {

// One purchase line: a product name, one word as typed, and its price.
struct prodotto {
    parola nome;
    float prezzo = 0;
};

class lista {
public:
    static constexpr std::size_t capienza = 10;

    // True once every slot is an entry: there is no free slot left.
    [[nodiscard]] bool piena() const noexcept { return voci().size() == capienza; }

    // The next free slot, where the dialogue reads a name and then a price.
    // Only while the list is not full.
    prodotto& libero() noexcept { return slot_[voci().size()]; }

    // Makes the free slot, once it holds a name and its price, an entry.
    // Only while the list is not full.
    void occupa() noexcept { ++conta_; }

    // The entries, in the order in which they were entered.
    [[nodiscard]] std::span<const prodotto> voci() const noexcept {
        return std::span(slot_).first(static_cast<std::size_t>(conta_));
    }

    // The sum of the prices, added in single precision one entry at a time
    // in slot order; 0 with no entries.
    [[nodiscard]] float totale() const noexcept;

    // The lookup of a name that may arrive in pieces, as the reader takes it
    // from the input: each piece is compared at once with every entry still
    // equal so far, so the name itself is never held in memory.
    class ricerca {
    public:
        explicit ricerca(const lista& in) noexcept : voci_(in.voci()) { ancora_uguali_.fill(true); }

        // Compares the next piece of the name.
        void confronta(std::string_view pezzo) noexcept;

        // Calls trovato_uno(entry) for every entry whose name equals the
        // whole name, byte for byte, in slot order; tells whether there was
        // any.
        template <typename Azione>
        bool per_ogni_uguale(Azione&& trovato_uno) const {
            bool trovato = false;
            for (std::size_t i = 0; i < voci_.size(); ++i) {
                if (ancora_uguali_[i] && voci_[i].nome.size() == letti_) {
                    trovato_uno(voci_[i]);
                    trovato = true;
                }
            }
            return trovato;
        }

    private:
        std::span<const prodotto> voci_;
        std::array<bool, capienza> ancora_uguali_{};
        std::size_t letti_ = 0;
    };

private:
    std::array<prodotto, capienza> slot_{};
    std::int32_t conta_ = 0;
};

}  // namespace spesa
