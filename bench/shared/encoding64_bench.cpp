/*
 * Times the encoding and the decoding of one buffer of pseudo-random bytes, with the input
 * prepared before the timed loop so that it stays out of the figures.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "corvane/shared/encoding64.h"

// The codec handles a whole transfer block in one call; 4 MiB is two download blocks.
namespace {

constexpr qsizetype kBufferSize = 4 * 1024 * 1024;

QByteArray randomBuffer() {
    QByteArray bytes(kBufferSize, '\0');
    // The fixed seed gives both benchmarks the same bytes at every run, which keeps timings
    // comparable.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (char& b : bytes) {
        b = static_cast<char>(byte(random));
    }
    return bytes;
}

void BM_EncodeB64(benchmark::State& state) {
    const QByteArray bytes = randomBuffer();
    QByteArray out;
    for (auto _ : state) {
        Encoding64().EncodeB64(bytes, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_EncodeB64)->Unit(benchmark::kMillisecond);

void BM_DecodeB64(benchmark::State& state) {
    QByteArray text;
    Encoding64().EncodeB64(randomBuffer(), text);
    QByteArray out;
    for (auto _ : state) {
        Encoding64().DecodeB64(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the raw bytes rather than the size of the text, so the rate has the same basis as the
    // encoder's.
    state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(BM_DecodeB64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
