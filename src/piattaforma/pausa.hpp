// The pause at the end of a run, which keeps the console open until the user
// has read the result.
#pragma once

namespace spesa {

// On Windows, the command interpreter runs "PAUSE". Elsewhere, when standard
// input is a terminal, a line on standard error asks for a key and the
// program waits for a single key press; otherwise there is no pause.
void pausa() noexcept;

}  // namespace spesa
