// The whole dialogue of one run: the list of products and prices up to the
// word "*", the total, and the lookup of one name. The final pause and the
// exit status belong to the caller.
#pragma once

#include "ingresso.hpp"
#include "uscita.hpp"

namespace spesa {

// Reads from in, writes the dialogue to out and the notices about a price
// that is not valid or a full list to avvisi. When a word does not fit in
// memory, the dialogue stops there: in.memoria_esaurita() then says so.
void dialogo(ingresso& in, uscita& out, uscita& avvisi) noexcept;

}  // namespace spesa
