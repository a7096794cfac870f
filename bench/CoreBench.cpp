// Cost of the whole product core: construction (two preamps, each solving its
// stages and settling), and the block path as the host drives it (levels,
// resamplers, both preamps at the raised rate, conversion, the non-finite
// guard) for every factor, routing, sample type and two block sizes.

#include "product/TarvexApplicationCore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace tarvex {
namespace {

using Core = TarvexApplicationCore;

void BM_CoreConstruction(benchmark::State& state)
{
    for (auto _ : state)
    {
        Core core;
        benchmark::DoNotOptimize(&core);
    }
}

BENCHMARK(BM_CoreConstruction)->Unit(benchmark::kMillisecond)->MinTime(2.0);

template <typename T>
std::vector<T> guitarNoise(int frames, uint32_t seed)
{
    std::vector<T> out(static_cast<size_t>(frames));
    for (T& x : out)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<T>(0.1 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

// Arguments: host rate, factor, stereo (0 "Mono", 1 "Stereo"), block size.
template <typename T>
void BM_CoreBlock(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const bool stereo = state.range(2) != 0;
    const int block = static_cast<int>(state.range(3));

    // One core for every configuration; construction is measured above.
    static Core shared;
    Core* core = &shared;
    core->setSampleRate(rate);
    core->setBlockSize(block);
    core->setParameterValue(Core::Oversampling, factor == 2 ? 0.0f : factor == 4 ? 0.5f : 1.0f);
    core->setParameterValue(Core::Mode, stereo ? 1.0f : 0.0f);
    core->reset();

    std::vector<T> inL = guitarNoise<T>(block, 1), inR = guitarNoise<T>(block, 2);
    std::vector<T> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    T* inputs[] = { inL.data(), inR.data() };
    T* outputs[] = { outL.data(), outR.data() };

    for (auto _ : state)
    {
        core->process(inputs, outputs, 2, 2, block);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }

    // CPU time per second of host audio, and seconds of audio per second of CPU.
    state.counters["cpu_per_audio_s"] = benchmark::Counter(static_cast<double>(block) / rate,
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(block) / rate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void blockArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "factor", "stereo", "block" })
        ->ArgsProduct({ { 44100, 48000 }, { 2, 4, 8 }, { 0, 1 }, { 64, 512 } })
        ->MinTime(0.1);
}

BENCHMARK_TEMPLATE(BM_CoreBlock, float)->Apply(blockArguments);
BENCHMARK_TEMPLATE(BM_CoreBlock, double)->Apply(blockArguments);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
