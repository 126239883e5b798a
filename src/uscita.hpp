// The writer of the console output: text, numbers and line ends, each line
// end followed by a flush. After a failed write it writes nothing more and
// remembers the failure, so that the program can report it at the end.
#pragma once

#include "sorgente_destinazione.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace spesa {

class uscita {
public:
    explicit uscita(destinazione& verso) noexcept : verso_(verso) {}
    uscita(const uscita&) = delete;
    uscita& operator=(const uscita&) = delete;
    uscita(uscita&&) = delete;
    uscita& operator=(uscita&&) = delete;
    ~uscita() { svuota(); }

    void scrivi(std::string_view testo) noexcept {
        // Inline, the usual case: the text fits in what is left of the block.
        if (testo.size() <= blocco_.size() - usati_) {
            std::copy(testo.begin(), testo.end(), blocco_.begin() + static_cast<std::ptrdiff_t>(usati_));
            usati_ += testo.size();
            return;
        }
        scrivi_a_blocchi(testo);
    }
    void scrivi(float numero) noexcept;
    // A line end, then a flush.
    void a_capo() noexcept;
    // Hands what is buffered to the destination.
    void svuota() noexcept;

    [[nodiscard]] bool errore() const noexcept { return errore_; }

private:
    static constexpr std::size_t dimensione = 4096;

    // A text longer than the room left: the block is handed on each time it fills.
    void scrivi_a_blocchi(std::string_view testo) noexcept;

    destinazione& verso_;
    std::array<char, dimensione> blocco_;  // no need to clear: only filled bytes are read
    std::size_t usati_ = 0;
    bool errore_ = false;
};

}  // namespace spesa
