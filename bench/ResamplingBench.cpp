// Cost of the oversampler's resampler cascade alone (no inner processor), one
// channel at a 48 kHz host rate: up through every stage in use and back down.

#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace tarvex {
namespace {

constexpr float hostRate = 48000.0f;

using Wrapper = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;

void BM_ResamplerRoundTrip(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    Wrapper wrapper(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    wrapper.setBlockSize(block);
    wrapper.setFactor(factor);

    std::vector<double> in(static_cast<size_t>(block)), out(static_cast<size_t>(block));
    uint32_t seed = 1;
    for (double& x : in)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.5 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    }

    for (auto _ : state)
    {
        wrapper.processMonoToMono(in.data(), out.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }

    // Time per host sample (shown in seconds with an SI prefix: "n" is ns), and
    // seconds of host audio processed per second of CPU.
    state.counters["per_host_sample"] = benchmark::Counter(static_cast<double>(block),
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(block) / hostRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ResamplerRoundTrip)
    ->ArgNames({ "factor", "block" })
    ->ArgsProduct({ { 2, 4, 8 }, { 64, 512 } });

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
