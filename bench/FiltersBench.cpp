// Per-sample cost of the tone stack as the preamp runs it (factorised, steady
// and while cross-fading), against the sixth-order direct form, and the cost
// of the work a control change causes (closed form + design, refactorisation).
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "product/TarvexTonestack.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace tarvex;

using ToneStackFilter = ParametricIIRFilter<double, 6, 6>;
using ToneStackWrapper = FilterFactorizerWrapper<double, ToneStackFilter, 6>;

constexpr int blockSize = 64;
// Four times 44.1 kHz, the preamp's usual inner rate.
constexpr float innerRate = 176400.0f;

std::vector<double> noiseBlock()
{
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<double> block(blockSize);
    for (double& x : block)
        x = noise(random);
    return block;
}

std::unique_ptr<ToneStackWrapper> makeToneStack(int fadeShape = 1)
{
    ToneStackWrapper::Settings settings;
    settings.fadeShape = fadeShape;
    return std::make_unique<ToneStackWrapper>(std::make_unique<TarvexTonestack>(innerRate, 14994.0), settings);
}

void reportRealTime(benchmark::State& state, int64_t samples)
{
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(samples) / innerRate, benchmark::Counter::kIsRate);
}

void BM_TonestackSteady(benchmark::State& state)
{
    auto toneStack = makeToneStack();
    const std::vector<double> input = noiseBlock();
    std::vector<double> output(blockSize);
    for (auto _ : state)
    {
        toneStack->processBlock(input.data(), output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
    }
    reportRealTime(state, state.iterations() * blockSize);
}
BENCHMARK(BM_TonestackSteady);

void BM_TonestackDirectForm(benchmark::State& state)
{
    TarvexTonestack toneStack(innerRate, 14994.0);
    const std::vector<double> input = noiseBlock();
    std::vector<double> output(blockSize);
    for (auto _ : state)
    {
        toneStack.processBlock(input.data(), output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
    }
    reportRealTime(state, state.iterations() * blockSize);
}
BENCHMARK(BM_TonestackDirectForm);

// Only faded samples are timed: each time a fade ends, an untimed control
// change (Treble to the other end) starts the next one.
void BM_TonestackFading(benchmark::State& state)
{
    auto toneStack = makeToneStack();
    const std::vector<double> input = noiseBlock();
    std::vector<double> output(blockSize);
    float treble = 0.0f;
    for (auto _ : state)
    {
        if (!toneStack->isFading())
        {
            state.PauseTiming();
            treble = 1.0f - treble;
            toneStack->getFilter().setParameter(TarvexTonestack::treble, true, treble);
            toneStack->submitFilterCoefficients();
            toneStack->processSample(0.0);
            state.ResumeTiming();
        }
        toneStack->processBlock(input.data(), output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
    }
    reportRealTime(state, state.iterations() * blockSize);
}
BENCHMARK(BM_TonestackFading);

// One refactorisation (roots, pairing, sections, gain, design, state
// handover) plus the one sample that triggers it; fades are off so every
// submission is taken at once.
void BM_TonestackRefactorisation(benchmark::State& state)
{
    auto toneStack = makeToneStack(0);
    TarvexTonestack low(innerRate, 14994.0), high(innerRate, 14994.0);
    low.setParameter(TarvexTonestack::bass, true, 0.2f);
    high.setParameter(TarvexTonestack::bass, true, 0.8f);
    bool flip = false;
    for (auto _ : state)
    {
        const TarvexTonestack& next = flip ? low : high;
        flip = !flip;
        toneStack->submit(next.getAnalogDenominator(), next.getAnalogNumerator());
        benchmark::DoNotOptimize(toneStack->processSample(0.1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TonestackRefactorisation);

// What a tone control change costs on the parameter thread: the closed-form
// fourteen coefficients and the sixth-order design.
void BM_TonestackCoefficients(benchmark::State& state)
{
    TarvexTonestack toneStack(innerRate, 14994.0);
    float value = 0.3f;
    for (auto _ : state)
    {
        value = value > 0.5f ? 0.3f : 0.7f;
        toneStack.setParameter(TarvexTonestack::loMids, true, value);
        benchmark::DoNotOptimize(toneStack.getAnalogDenominator());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TonestackCoefficients);

} // namespace

BENCHMARK_MAIN();
