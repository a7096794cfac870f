// Construction time of the preamp's JFET stages and the per-sample cost of both stage types.

#include "dsp/circuit/JFETStageFullyBypassedSource.h"
#include "dsp/circuit/JFETStageUnbypassedSource.h"
#include "product/TarvexCircuit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

// The host rate every inner-rate figure here is derived from, so 4 × 44100 gives 176400 samples
// per second.
constexpr double hostRate = 44100.0;
constexpr double innerRate = 4.0 * hostRate; // the chain runs oversampled 4x by default

// Maps stage indexes 0 to 3 onto the circuit descriptions of stages 1 to 4, so index must lie in 0
// to 3.
const TarvexGainStageCircuit& gainStageCircuit(int index)
{
    static const TarvexGainStageCircuit* circuits[4] = { &TarvexCircuit::stage1, &TarvexCircuit::stage2,
                                                         &TarvexCircuit::stage3, &TarvexCircuit::stage4 };
    return *circuits[index];
}

// Builds one bypassed-source gain stage at the inner rate on the shared JFET device. The stage's
// own input resistance is replaced by `inputResistance`, and its source bypass capacitor is passed
// along.
std::unique_ptr<JFETStageFullyBypassedSource> makeGainStage(int index, double inputResistance)
{
    const TarvexGainStageCircuit& c = gainStageCircuit(index);
    return std::make_unique<JFETStageFullyBypassedSource>(&getSharedJFETDevice(), innerRate,
                                                          c.withInputResistance(inputResistance), c.sourceBypassCapacitor);
}

// The fifth stage uses the unbypassed-source model and takes its output selection from the circuit
// description.
std::unique_ptr<JFETStageUnbypassedSource> makeFollower()
{
    return std::make_unique<JFETStageUnbypassedSource>(&getSharedJFETDevice(), TarvexCircuit::sourceFollowerOutputSelect,
                                                       innerRate, TarvexCircuit::stage5.parameters());
}

// The input resistance each gain stage sees when the chain is built in order.
double chainInputResistance(int index)
{
    // Built once, on the first call. Entry 0 is the input source resistance, and each later entry
    // is the output impedance of a stage built on the previous entry. That gives four values for
    // indexes 0 to 3, so stage 4 is never built here.
    static const std::vector<double> resistances = [] {
        std::vector<double> r { TarvexCircuit::inputSourceResistance };
        for (int i = 0; i < 3; ++i)
            r.push_back(makeGainStage(i, r.back())->outputImpedance());
        return r;
    }();
    return resistances[static_cast<size_t>(index)];
}

// A plucked note with harmonics, decaying, at the given peak level (V), at the inner rate.
std::vector<double> pluckedNote(double peak, int length)
{
    std::vector<double> x(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
    {
        // One second of input at 176400 samples means `t` runs from 0 to just under 1.0.
        const double t = n / innerRate;
        const double envelope = peak * std::exp(-3.0 * t);
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin(2.0 * M_PI * 110.0 * h * t) / h;
        // Harmonic h has amplitude 1/h, and the sum 1 + 1/2 + … + 1/6 is 2.45, so dividing by it
        // keeps |x| at or below the envelope. The envelope starts at `peak` and falls to about
        // 0.05 × peak after one second.
        x[static_cast<size_t>(n)] = envelope * s / 2.45;
    }
    return x;
}

void reportRealTime(benchmark::State& state, int samplesPerIteration)
{
    // For example, 512 samples per iteration over 1,000,000 iterations gives 5.12e8 samples, about
    // 2902 s of audio at 176400 Hz. `kIsRate` divides the counter by elapsed time, giving seconds
    // of audio per second of processing.
    const double samples = static_cast<double>(state.iterations()) * samplesPerIteration;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["xRealTime@176k4"] = benchmark::Counter(samples / innerRate, benchmark::Counter::kIsRate);
}

//==============================================================================
void BM_ConstructGainStage(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    // Looked up before the loop, so the stages built to find it are not timed.
    const double rin = chainInputResistance(index);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeGainStage(index, rin));
}
// One run for each of the four gain stages.
BENCHMARK(BM_ConstructGainStage)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_ConstructFollower(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(makeFollower());
}
BENCHMARK(BM_ConstructFollower)->Unit(benchmark::kMicrosecond);

// What one preamp processor does at construction: the five stages in order.
void BM_ConstructAllFiveInOrder(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Each stage's input resistance is the previous stage's output impedance, so the stages
        // have to be built in this order.
        double rin = TarvexCircuit::inputSourceResistance;
        std::unique_ptr<JFETStageFullyBypassedSource> stages[4];
        for (int i = 0; i < 4; ++i)
        {
            stages[i] = makeGainStage(i, rin);
            rin = stages[i]->outputImpedance();
        }
        auto follower = makeFollower();
        benchmark::DoNotOptimize(stages);
        benchmark::DoNotOptimize(follower);
    }
}
BENCHMARK(BM_ConstructAllFiveInOrder)->Unit(benchmark::kMicrosecond);

//==============================================================================
constexpr int blockSize = 512;

// Bypassed stage; range(0) is the input peak in millivolts: a guitar at stage 1, and the
// few volts that reach stage 2 with the Gain up.
void BM_ProcessGainStage(benchmark::State& state)
{
    // Only the first stage is timed, at both input levels.
    auto stage = makeGainStage(0, chainInputResistance(0));
    const std::vector<double> input = pluckedNote(state.range(0) / 1000.0, static_cast<int>(innerRate));
    std::vector<double> output(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        stage->processBlock(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        // Stepping modulo size − blockSize keeps every block inside the note. 176400 − 512 =
        // 175888, so after 175616 the next position is 240, and the last sample read is always
        // below 176400.
        position = (position + blockSize) % (input.size() - blockSize);
    }
    reportRealTime(state, blockSize);
}
// Peaks of 0.2 V and 5 V.
BENCHMARK(BM_ProcessGainStage)->Arg(200)->Arg(5000);

void BM_ProcessFollower(benchmark::State& state)
{
    auto stage = makeFollower();
    const std::vector<double> input = pluckedNote(state.range(0) / 1000.0, static_cast<int>(innerRate));
    std::vector<double> output(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        stage->processBlock(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % (input.size() - blockSize);
    }
    reportRealTime(state, blockSize);
}
BENCHMARK(BM_ProcessFollower)->Arg(1000);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
