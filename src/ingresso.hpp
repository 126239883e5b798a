// The reader of the console input: words and prices over a source of bytes,
// read in large blocks.
//
// End of input and a read error are both final: once either is met, no read
// waits or takes anything again. A read error is remembered so that the
// program can report it at the end.
#pragma once

#include "numero.hpp"
#include "parola.hpp"
#include "sorgente_destinazione.hpp"
#include "testo.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace spesa {

class ingresso {
public:
    explicit ingresso(sorgente& da) noexcept : da_(da) {}
    // The reader points into its own block: a copy would point into the
    // block of the original.
    ingresso(const ingresso&) = delete;
    ingresso& operator=(const ingresso&) = delete;
    ingresso(ingresso&&) = delete;
    ingresso& operator=(ingresso&&) = delete;
    ~ingresso() = default;

    // Skips white space, then takes one word into letta: the bytes up to
    // the next white space or the end of input. The byte that ends the word
    // stays in the input. At end of input it returns false and leaves
    // letta as it was. When the word does not fit in memory it returns
    // false too, and memoria_esaurita() says so; the input then stands where
    // the piece that did not fit begins.
    bool leggi_parola(parola& letta) noexcept;

    // The same, but hands the word to pezzo(std::string_view) in the pieces
    // in which it stands in the buffer, so that it need not be held whole.
    template <typename Pezzo>
    bool leggi_parola_a_pezzi(Pezzo&& pezzo) {
        if (!oltre_gli_spazi()) {
            return false;
        }
        parola_da_qui([&pezzo](std::string_view p) {
            pezzo(p);
            return true;
        });
        return true;
    }

    // Skips white space, then scans a price. The first byte that does not
    // fit the number stays in the input. Nothing when the input ends before
    // a price begins.
    std::optional<prezzo_letto> leggi_prezzo() noexcept;

    // The first bytes of the last price as typed: all of it when it has at
    // most prezzo_tenuto bytes, else its first prezzo_tenuto.
    static constexpr std::size_t prezzo_tenuto = 24;
    [[nodiscard]] std::string_view prezzo_scritto() const noexcept {
        return {prezzo_scritto_.data(), lunghezza_prezzo_};
    }

    // A look at what follows, without taking it: the bytes from here to the
    // next white space or the end of input, at least the first almeno of
    // them when there are more. Nothing when white space comes first (the
    // usual case after a price, at no cost). When the bytes run to the end
    // of what was read so far it reads on, but not from a source of whole
    // lines (a terminal): there the user ended the input right after them
    // (Ctrl+D), and reading would hold up the next prompt until the user
    // typed more.
    std::string_view guarda(std::size_t almeno) noexcept {
        if (inizio_ != fine_ && spazio(*inizio_)) {
            return {};
        }
        return guarda_oltre(almeno);
    }

    // Drops the input up to and including the next line feed or carriage
    // return, or to the end of input.
    void scarta_riga() noexcept;

    // Gives what was read and not taken back to the source, once the
    // dialogue is done: the block's size then never shows in where a
    // seekable input is left.
    void restituisci_il_resto() noexcept {
        da_.restituisci(std::string_view(inizio_, static_cast<std::size_t>(fine_ - inizio_)));
        inizio_ = fine_;
    }

    // True when the input ended by a read error rather than its end.
    [[nodiscard]] bool errore() const noexcept { return errore_; }

    // True once a word did not fit in memory.
    [[nodiscard]] bool memoria_esaurita() const noexcept { return memoria_esaurita_; }

private:
    // The rest of guarda, once something other than white space follows.
    std::string_view guarda_oltre(std::size_t almeno) noexcept;
    // Refills the buffer when it is empty; false when there is nothing more.
    bool disponibile() noexcept;
    // Moves the bytes not yet taken to the start of the block and reads
    // more after them; false when the input has ended.
    bool leggi_ancora() noexcept;
    // Skips white space across blocks; false when the input ends first.
    bool oltre_gli_spazi() noexcept;
    [[nodiscard]] const char* fine_di_parola() const noexcept;
    // Hands the word that starts here to pezzo, piece by piece, while it
    // takes them (returns true); false when it refused one, which then
    // stays in the input.
    template <typename Pezzo>
    bool parola_da_qui(Pezzo&& pezzo) {
        do {
            const char* fine_parola = fine_di_parola();
            if (!pezzo(std::string_view(inizio_, static_cast<std::size_t>(fine_parola - inizio_)))) {
                return false;
            }
            inizio_ = fine_parola;
        } while (inizio_ == fine_ && disponibile());
        return true;
    }

    static constexpr std::size_t dimensione = std::size_t{64} * 1024;

    sorgente& da_;
    std::array<char, dimensione> blocco_;  // no need to clear: only filled bytes are read
    const char* inizio_ = blocco_.data();
    const char* fine_ = blocco_.data();
    std::array<char, prezzo_tenuto> prezzo_scritto_;  // no need to clear: only copied bytes are read
    std::size_t lunghezza_prezzo_ = 0;
    bool finita_ = false;
    bool errore_ = false;
    bool memoria_esaurita_ = false;
};

}  // namespace spesa
