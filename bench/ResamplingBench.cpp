// Cost of the oversampler's resampler cascade alone (no inner processor), one
// channel at a 48 kHz host rate: up through every stage in use and back down; and
// both channels at once against one.

#include "bench/TurnTimer.h"
#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvex {
namespace {

constexpr float hostRate = 48000.0f;

using Wrapper = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;

std::vector<double> noise(int frames, uint32_t seed)
{
    std::vector<double> x(static_cast<size_t>(frames));
    for (double& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    }
    return x;
}

void BM_ResamplerRoundTrip(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    Wrapper wrapper(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    wrapper.setBlockSize(block);
    wrapper.setFactor(factor);

    const std::vector<double> in = noise(block, 1);
    std::vector<double> out(static_cast<size_t>(block));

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

// Inner blocks of both channels passed through untouched, as the stereo path hands them over.
class PassThroughPair final : public LanePairRenderer
{
public:
    void renderPair(const double* inL, const double* inR, double* outL, double* outR, int frames) override
    {
        std::memmove(outL, inL, static_cast<size_t>(frames) * sizeof(double));
        std::memmove(outR, inR, static_cast<size_t>(frames) * sizeof(double));
    }
};

// Both channels' cascades against one channel's, block by block in turns so that both meet
// the same load (arg 1: 0 the SSE2 pair kernel, 1 AVX where the CPU has it): pairOverMono
// is the stereo round trip's CPU time over the mono one's.
void BM_ResamplerPairOverMono(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    constexpr int block = 512;
    Wrapper mono(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    Wrapper stereo(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    PassThroughPair passThrough;
    stereo.setLanePairRenderer(&passThrough);
    for (Wrapper* w : { &mono, &stereo })
    {
        w->setBlockSize(block);
        w->setFactor(factor);
    }
    stereo.setPairKernel(state.range(1) == 0 ? Wrapper::PairKernel::sse2 : Wrapper::PairKernel::avx);

    const std::vector<double> inL = noise(block, 1), inR = noise(block, 2);
    std::vector<double> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    bench::TurnTimer turns;
    for (auto _ : state)
    {
        turns.run([&] { mono.processMonoToMono(inL.data(), outL.data(), block); },
                  [&] { stereo.processStereoToStereo(inL.data(), inR.data(), outL.data(), outR.data(), block); });
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.counters["pairOverMono"] = turns.ratio();
}
BENCHMARK(BM_ResamplerPairOverMono)->ArgNames({ "factor", "avx" })->ArgsProduct({ { 2, 4, 8 }, { 0, 1 } });

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
