// The purchase list of one run: ten fixed slots, filled in order, never
// reordered or removed. It answers the total and the lookup by name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spesa {

// One purchase line: a product name, one word as typed, and its price.
struct prodotto {
    std::string nome;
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

    // Calls trovato_uno(entry) for every entry whose name equals cercato,
    // byte for byte, in slot order; tells whether there was any.
    template <typename Azione>
    bool cerca(std::string_view cercato, Azione&& trovato_uno) const {
        bool trovato = false;
        for (std::int32_t i = 0; i < conta_; ++i) {
            const prodotto& voce = slot_[static_cast<std::size_t>(i)];
            if (voce.nome == cercato) {
                trovato_uno(voce);
                trovato = true;
            }
        }
        return trovato;
    }

private:
    std::array<prodotto, capienza> slot_{};
    std::int32_t conta_ = 0;
};

}  // namespace spesa
