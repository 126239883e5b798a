#include "pausa.hpp"

#include "descrittore.hpp"
#include "messaggi.hpp"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace spesa {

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

    // Best effort: a pause that cannot show its line still waits for a key.
    static_cast<void>(scrivi_tutto(canale::errori, messaggi::pausa));
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &grezzo) == 0) {
        char tasto = 0;
        while (::read(STDIN_FILENO, &tasto, 1) < 0 && errno == EINTR) {
        }
        static_cast<void>(::tcsetattr(STDIN_FILENO, TCSANOW, &com_era));
    }
    static_cast<void>(scrivi_tutto(canale::errori, "\n"));
}

}  // namespace spesa
