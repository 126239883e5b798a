#include "pausa.hpp"

#include <cerrno>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace spesa {
namespace {

constexpr std::string_view invito = "Premere un tasto per continuare . . . ";

void scrivi_errori(std::string_view testo) noexcept {
    // Best effort: a pause that cannot show its line still waits for a key.
    while (!testo.empty()) {
        const auto n = ::write(STDERR_FILENO, testo.data(), testo.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        testo.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void pausa() noexcept {
    termios com_era{};
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &com_era) != 0) {
        return;  // no terminal to wait on
    }
    // One key, unechoed, without Enter. Signal keys count as a key too, so
    // that Ctrl+C cannot leave the terminal in this state. Setting the mode
    // with TCSAFLUSH drops what was typed ahead, so that only a key pressed
    // now ends the pause.
    termios grezzo = com_era;
    grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    grezzo.c_cc[VMIN] = 1;
    grezzo.c_cc[VTIME] = 0;

    scrivi_errori(invito);
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &grezzo) == 0) {
        char tasto = 0;
        while (::read(STDIN_FILENO, &tasto, 1) < 0 && errno == EINTR) {
        }
        static_cast<void>(::tcsetattr(STDIN_FILENO, TCSANOW, &com_era));
    }
    scrivi_errori("\n");
}

}  // namespace spesa
