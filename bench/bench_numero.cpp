// Microbenchmarks: scanning and converting a price, writing a number, and
// skipping white space.
#include "numero.hpp"
#include "scansione.hpp"
#include "testo.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace {

void prezzi_tipici(benchmark::State& stato) {
    const std::array<std::string_view, 6> prezzi = {"1.5", "999.99", "-2", "2.5e7", "0.015", "12abc"};
    std::size_t i = 0;
    for (auto _ : stato) {
        benchmark::DoNotOptimize(spesa::scandisci_prezzo(prezzi[i]));
        i = (i + 1) % prezzi.size();
    }
}
BENCHMARK(prezzi_tipici);

void prezzo_di_molte_cifre(benchmark::State& stato) {
    const std::string prezzo =
        "0." + std::string(static_cast<std::size_t>(stato.range(0)), '0') + "1e" + std::to_string(stato.range(0) + 1);
    for (auto _ : stato) {
        benchmark::DoNotOptimize(spesa::scandisci_prezzo(prezzo));
    }
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) * static_cast<std::int64_t>(prezzo.size()));
}
BENCHMARK(prezzo_di_molte_cifre)->Arg(64)->Arg(1 << 20);

void numero_scritto(benchmark::State& stato) {
    const std::array<float, 6> numeri = {3.5F, 1000.0050048828125F, 2.5e7F, 0.00001F, -0.0F, 12.3456789F};
    std::size_t i = 0;
    for (auto _ : stato) {
        benchmark::DoNotOptimize(spesa::numero_scritto(numeri[i]));
        i = (i + 1) % numeri.size();
    }
}
BENCHMARK(numero_scritto);

// White space skipped by the scan of this processor and by the portable
// eight-byte one, on 1 MiB of " \t \n".
template <const char* (*salta)(const char*, const char*)>
void salta_spazi(benchmark::State& stato) {
    std::string spazi;
    while (spazi.size() < (1U << 20)) {
        spazi += " \t \n";
    }
    for (auto _ : stato) {
        benchmark::DoNotOptimize(salta(spazi.data(), spazi.data() + spazi.size()));
    }
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) * static_cast<std::int64_t>(spazi.size()));
}
BENCHMARK(salta_spazi<spesa::salta_spazi>)->Name("salta_spazi");
BENCHMARK(salta_spazi<spesa::otto_byte::salta_spazi>)->Name("salta_spazi_otto_byte");

}  // namespace
