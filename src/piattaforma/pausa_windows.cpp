#include "pausa.hpp"

#include <cstdlib>

namespace spesa {

void pausa() noexcept {
    // std::system(nullptr) tells whether a command interpreter is there at
    // all; without one the pause is skipped. The result of PAUSE itself
    // does not matter.
    if (std::system(nullptr) != 0) {
        // NOLINTNEXTLINE(cert-env33-c): a fixed command, run by the interpreter on purpose
        static_cast<void>(std::system("PAUSE"));
    }
}

}  // namespace spesa
