// A word as typed: a product name, or the name to look up. It has no length
// limit, so it is held in a growing block of its own.
//
// A name of many megabytes lands in memory that the system has never handed
// out before, and touching such memory a page at a time costs more than
// reading the bytes. On Linux, large blocks are therefore mapped directly,
// marked for transparent huge pages, and grown in place by remapping, so
// that each byte of a name is touched once, with no copy on growth. Growth
// failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <string_view>

namespace spesa {

class parola {
public:
    parola() noexcept = default;
    explicit parola(std::string_view testo) { assign(testo); }
    parola(const parola&) = delete;
    parola& operator=(const parola&) = delete;
    parola(parola&& altra) noexcept;
    parola& operator=(parola&& altra) noexcept;
    ~parola();

    void clear() noexcept { lunghezza_ = 0; }
    void append(const char* inizio, const char* fine);
    void assign(std::string_view testo) {
        clear();
        append(testo.data(), testo.data() + testo.size());
    }

    [[nodiscard]] std::size_t size() const noexcept { return lunghezza_; }
    [[nodiscard]] std::string_view vista() const noexcept { return {dati_, lunghezza_}; }
    // Implicit, so that a word compares and searches as the text it holds.
    operator std::string_view() const noexcept { return vista(); }

    friend bool operator==(const parola& a, std::string_view b) noexcept { return a.vista() == b; }

private:
    void cresci(std::size_t almeno);

    char* dati_ = nullptr;
    std::size_t lunghezza_ = 0;
    std::size_t capienza_ = 0;
};

}  // namespace spesa
