// A word as typed: a product name, or the name to look up. It has no length
// limit. A short word lives in a first block inside the word itself, so a
// typical run needs no heap; a longer one moves to a block of the C
// allocator that grows by doubling with realloc, which for large blocks the
// C library grows by remapping pages rather than copying them. When memory
// runs out, append says so and the word keeps what it held.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace spesa {

class parola {
public:
    parola() noexcept = default;
    // A word stays in its slot of the list for the whole run: it is never
    // copied or moved.
    parola(const parola&) = delete;
    parola& operator=(const parola&) = delete;
    parola(parola&&) = delete;
    parola& operator=(parola&&) = delete;
    ~parola();

    void clear() noexcept { lunghezza_ = 0; }
    // False when memory ran out: the word is then as it was.
    [[nodiscard]] bool append(std::string_view pezzo) noexcept;

    [[nodiscard]] std::size_t size() const noexcept { return lunghezza_; }
    [[nodiscard]] std::string_view vista() const noexcept { return {dati(), lunghezza_}; }

    friend bool operator==(const parola& a, std::string_view b) noexcept { return a.vista() == b; }

private:
    static constexpr std::size_t capienza_interna = 32;

    [[nodiscard]] const char* dati() const noexcept { return esterno_ != nullptr ? esterno_ : interno_.data(); }
    char* dati() noexcept { return esterno_ != nullptr ? esterno_ : interno_.data(); }
    [[nodiscard]] bool cresci(std::size_t almeno) noexcept;

    char* esterno_ = nullptr;  // the block of the allocator, once the word outgrows interno_
    std::size_t lunghezza_ = 0;
    std::size_t capienza_ = capienza_interna;
    std::array<char, capienza_interna> interno_;  // no need to clear: only filled bytes are read
};

}  // namespace spesa
