// The preamp's cost: one channel inside the oversampler at a 48 kHz host rate (2x, 4x, 8x),
// the preamp alone per inner sample, and the construction of one preamp with its settling.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true and read the
// CPU-time medians: the machine is shared.

#include "bench/TurnTimer.h"
#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"
#include "product/Tarvex.h"
#include "product/TarvexLanePair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

constexpr float hostRate = 48000.0f;
constexpr int hostBlock = 256;

// One second of a played note with harmonics, up to `peak` volts, at the given rate.
std::vector<double> playedNote(float sampleRate, double peak = 0.5)
{
    std::vector<double> x(static_cast<size_t>(sampleRate));
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = static_cast<double>(n) / sampleRate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin(2.0 * M_PI * 110.0 * h * t) / h;
        x[n] = peak * std::exp(-2.0 * t) * s / 2.45;
    }
    return x;
}

// Per-sample cost (ns) and real-time factor, both from CPU time.
void reportRates(benchmark::State& state, double samplesPerIteration, double sampleRate)
{
    const double samples = static_cast<double>(state.iterations()) * samplesPerIteration;
    state.counters["ns/sample"] = benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["xRealTime"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
}

// Walks through a long signal block by block, wrapping around.
class BlockSource
{
public:
    BlockSource(std::vector<double> signal, int blockSize) : x(std::move(signal)), block(blockSize) {}

    const double* next()
    {
        if (position + static_cast<size_t>(block) > x.size())
            position = 0;
        const double* p = x.data() + position;
        position += static_cast<size_t>(block);
        return p;
    }

private:
    std::vector<double> x;
    int block;
    size_t position = 0;
};

//==============================================================================
// The whole chain of one channel: up-sampling, the preamp at the raised rate, down-sampling.
void BM_PreampInOversampler(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2> oversampler(OversamplingPrototypes::getPreampPrototypes(),
                                                                             hostRate);
    oversampler.setBlockSize(hostBlock);
    oversampler.addProcessor(new Tarvex("Tarvex", hostRate * static_cast<float>(factor)));
    oversampler.setFactor(factor);
    oversampler.reset();

    BlockSource source(playedNote(hostRate), hostBlock);
    std::vector<double> out(hostBlock);
    for (auto _ : state)
    {
        oversampler.processMonoToMono(source.next(), out.data(), hostBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, hostBlock, hostRate);
}
BENCHMARK(BM_PreampInOversampler)->Arg(2)->Arg(4)->Arg(8);

// The resamplers alone (a channel without an inner processor passes through them): the
// share of the whole that is not the preamp.
void BM_OversamplerWithoutPreamp(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2> oversampler(OversamplingPrototypes::getPreampPrototypes(),
                                                                             hostRate);
    oversampler.setBlockSize(hostBlock);
    oversampler.setFactor(factor);

    BlockSource source(playedNote(hostRate), hostBlock);
    std::vector<double> out(hostBlock);
    for (auto _ : state)
    {
        oversampler.processMonoToMono(source.next(), out.data(), hostBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, hostBlock, hostRate);
}
BENCHMARK(BM_OversamplerWithoutPreamp)->Arg(2)->Arg(4)->Arg(8);

// The preamp on its own, per inner sample, at the rate it runs at for a 48 kHz host.
void BM_PreampAlone(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const float rate = hostRate * static_cast<float>(factor);
    const int block = hostBlock * factor;
    Tarvex preamp("Tarvex", rate);

    BlockSource source(playedNote(rate), block);
    std::vector<double> out(static_cast<size_t>(block));
    for (auto _ : state)
    {
        preamp.processMonoToMono(source.next(), out.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, block, rate);
}
BENCHMARK(BM_PreampAlone)->Arg(2)->Arg(4)->Arg(8);

// Both channels' preamps side by side in lanes (arg 1: 0 the portable scalar kernel,
// 1 SSE2, 2 AVX), per inner sample of one channel.
void BM_PreampPairAlone(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const float rate = hostRate * static_cast<float>(factor);
    const int block = hostBlock * factor;
    Tarvex left("Tarvex", rate), right("Tarvex", rate);
    TarvexLanePair pair(left, right);
    const auto variant = static_cast<TarvexLanePair::Variant>(state.range(1));
    if (!TarvexLanePair::supports(variant))
    {
        state.SkipWithError("this CPU lacks the variant's instructions");
        return;
    }
    pair.setVariant(variant);

    BlockSource sourceL(playedNote(rate), block), sourceR(playedNote(rate, 0.3), block);
    std::vector<double> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    for (auto _ : state)
    {
        pair.renderPair(sourceL.next(), sourceR.next(), outL.data(), outR.data(), block);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.counters["lanes"] = pair.canRunInLanes() ? 1 : 0;
    reportRates(state, block, rate);
}
BENCHMARK(BM_PreampPairAlone)->ArgsProduct({ { 2, 4, 8 }, { 0, 1, 2 } });

// The preamp pair against one preamp alone, block by block in turns so that both meet the
// same load (arg 1: the pair's kernel as in BM_PreampPairAlone; AVX falls back to SSE2 on a
// CPU without it):
// pairOverMono is the pair's CPU time over the single preamp's.
void BM_PreampPairOverMono(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const float rate = hostRate * static_cast<float>(factor);
    const int block = hostBlock * factor;
    Tarvex mono("Tarvex", rate), left("Tarvex", rate), right("Tarvex", rate);
    TarvexLanePair pair(left, right);
    pair.setVariant(static_cast<TarvexLanePair::Variant>(state.range(1)));

    BlockSource sourceL(playedNote(rate), block), sourceR(playedNote(rate, 0.3), block);
    std::vector<double> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    bench::TurnTimer turns;
    for (auto _ : state)
    {
        const double* inL = sourceL.next();
        const double* inR = sourceR.next();
        turns.run([&] { mono.processMonoToMono(inL, outL.data(), block); },
                  [&] { pair.renderPair(inL, inR, outL.data(), outR.data(), block); });
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.counters["pairOverMono"] = turns.ratio();
}
BENCHMARK(BM_PreampPairOverMono)->ArgsProduct({ { 2, 4, 8 }, { 1, 2 } });

// The whole chain of both channels in "Stereo": resamplers per channel, preamps in lanes.
void BM_PreampPairInOversampler(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2> oversampler(OversamplingPrototypes::getPreampPrototypes(),
                                                                             hostRate);
    oversampler.setBlockSize(hostBlock);
    auto* left = new Tarvex("Tarvex", hostRate * static_cast<float>(factor));
    auto* right = new Tarvex("Tarvex", hostRate * static_cast<float>(factor));
    oversampler.addProcessor(left);
    oversampler.addProcessor(right);
    TarvexLanePair pair(*left, *right);
    oversampler.setLanePairRenderer(&pair);
    oversampler.setFactor(factor);
    oversampler.reset();

    BlockSource sourceL(playedNote(hostRate), hostBlock), sourceR(playedNote(hostRate, 0.3), hostBlock);
    std::vector<double> outL(hostBlock), outR(hostBlock);
    for (auto _ : state)
    {
        oversampler.processStereoToStereo(sourceL.next(), sourceR.next(), outL.data(), outR.data(), hostBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, hostBlock, hostRate);
}
BENCHMARK(BM_PreampPairInOversampler)->Arg(2)->Arg(4)->Arg(8);

// While a tone control fades the cascade in, the tone stack runs twice.
void BM_PreampAloneDuringToneChanges(benchmark::State& state)
{
    const float rate = hostRate * 4.0f;
    const int block = hostBlock * 4;
    Tarvex preamp("Tarvex", rate);

    BlockSource source(playedNote(rate), block);
    std::vector<double> out(static_cast<size_t>(block));
    int round = 0;
    for (auto _ : state)
    {
        preamp.setParameterValue(Tarvex::shape, (++round & 1) ? 0.0f : 1.0f);
        preamp.setParameterValue(Tarvex::gain, (round & 2) ? 0.9f : 0.2f);
        preamp.processMonoToMono(source.next(), out.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, block, rate);
}
BENCHMARK(BM_PreampAloneDuringToneChanges);

// Stage solves and the settling pass, at the application's construction rate and at 4x 48 kHz.
void BM_PreampConstruction(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<Tarvex>("Tarvex", rate));
}
BENCHMARK(BM_PreampConstruction)->Arg(44100)->Arg(192000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
