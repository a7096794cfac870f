// The product's speed and aliasing as a host sees them, through the application core's
// channel-array entry at 48 kHz in 512-frame blocks: "Mono" and "Stereo" at 2x, 4x and 8x,
// silence after a loud passage, and the aliasing of each oversampling factor.
//
// Uses only the core's public entry points, so this file and bench/TurnTimer.h build against
// older trees for side-by-side runs. Read the CPU-time counters; the machine is shared.
//   xRealTimePerChannel  seconds of one channel processed per second of CPU
//   pctCorePerInstance   share of one core one instance takes in real time
//   aliasing_dB          energy outside the harmonic series relative to the fundamental

#include "bench/TurnTimer.h"
#include "product/TarvexApplicationCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace tarvex {
namespace {

using Core = TarvexApplicationCore;

constexpr float hostRate = 48000.0f;
constexpr int hostBlock = 512;

float oversamplingValue(int factor)
{
    return factor == 2 ? 0.0f : factor == 4 ? 0.5f : 1.0f;
}

// A played note with harmonics, decaying and restruck every second; up to `peak` volts.
std::vector<double> playedNote(int frames, double peak, double pitch)
{
    std::vector<double> x(static_cast<size_t>(frames));
    for (int n = 0; n < frames; ++n)
    {
        const double t = static_cast<double>(n % static_cast<int>(hostRate)) / hostRate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin(2.0 * M_PI * pitch * h * t) / h;
        x[static_cast<size_t>(n)] = peak * std::exp(-2.0 * t) * s / 2.45;
    }
    return x;
}

class Instance
{
public:
    Instance(int factor, bool stereo)
    {
        core.setSampleRate(hostRate);
        core.setBlockSize(hostBlock);
        core.setParameterValue(Core::Oversampling, oversamplingValue(factor));
        core.setParameterValue(Core::Mode, stereo ? 1.0f : 0.0f);
        for (auto* c : { &inL, &inR, &outL, &outR })
            c->assign(hostBlock, 0.0);
    }

    void setGain(float value) { core.setParameterValue(Core::Gain, value); }

    // One block from the two signals at `position`.
    void run(const std::vector<double>& left, const std::vector<double>& right, size_t position)
    {
        for (int i = 0; i < hostBlock; ++i)
        {
            inL[static_cast<size_t>(i)] = left[position + static_cast<size_t>(i)];
            inR[static_cast<size_t>(i)] = right[position + static_cast<size_t>(i)];
        }
        double* in[] = { inL.data(), inR.data() };
        double* out[] = { outL.data(), outR.data() };
        core.process(in, out, 2, 2, hostBlock);
    }

    const std::vector<double>& left() const { return outL; }

private:
    Core core;
    std::vector<double> inL, inR, outL, outR;
};

void reportSpeed(benchmark::State& state, int channels)
{
    const double seconds = static_cast<double>(state.iterations()) * hostBlock / hostRate;
    state.counters["xRealTimePerChannel"] = benchmark::Counter(seconds * channels, benchmark::Counter::kIsRate);
    state.counters["pctCorePerInstance"] =
        benchmark::Counter(seconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

//==============================================================================
// A guitar in each channel (a different note on the right), Gain at its default.
void BM_Core(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const bool stereo = state.range(1) != 0;
    Instance instance(factor, stereo);
    const int length = 2 * static_cast<int>(hostRate);
    const auto left = playedNote(length, 0.5, 110.0);
    const auto right = playedNote(length, 0.3, 146.8);
    size_t position = 0;
    for (auto _ : state)
    {
        instance.run(left, right, position);
        position = position + 2 * hostBlock > left.size() ? 0 : position + hostBlock;
        benchmark::DoNotOptimize(instance.left().data());
    }
    reportSpeed(state, stereo ? 2 : 1);
}
BENCHMARK(BM_Core)->ArgNames({ "factor", "stereo" })->ArgsProduct({ { 2, 4, 8 }, { 0, 1 } });

// "Stereo" against "Mono", block by block in turns, so both meet the same load on a shared
// machine: stereoOverMono is the CPU time of a stereo instance over that of a mono one.
void BM_StereoOverMono(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    Instance mono(factor, false), stereo(factor, true);
    const int length = 2 * static_cast<int>(hostRate);
    const auto left = playedNote(length, 0.5, 110.0);
    const auto right = playedNote(length, 0.3, 146.8);
    size_t position = 0;
    bench::TurnTimer turns;
    for (auto _ : state)
    {
        turns.run([&] { mono.run(left, right, position); }, [&] { stereo.run(left, right, position); });
        position = position + 2 * hostBlock > left.size() ? 0 : position + hostBlock;
        benchmark::DoNotOptimize(stereo.left().data());
    }
    state.counters["stereoOverMono"] = turns.ratio();
}
BENCHMARK(BM_StereoOverMono)->ArgName("factor")->Arg(2)->Arg(4)->Arg(8);

// Silence after a loud passage: every filter decays through the denormal range. Costs the
// same as BM_Core when the blocks flush denormals.
void BM_CoreSilenceAfterLoud(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    Instance instance(factor, true);
    instance.setGain(1.0f);
    const int length = static_cast<int>(hostRate);
    const auto loud = playedNote(length, 4.0, 82.4);
    for (size_t p = 0; p + hostBlock <= loud.size(); p += hostBlock)
        instance.run(loud, loud, p);
    const std::vector<double> silence(hostBlock, 0.0);
    for (auto _ : state)
    {
        instance.run(silence, silence, 0);
        benchmark::DoNotOptimize(instance.left().data());
    }
    reportSpeed(state, 2);
}
BENCHMARK(BM_CoreSilenceAfterLoud)->ArgName("factor")->Arg(2)->Arg(4)->Arg(8);

// A 5 kHz sine of 0.5 V at Gain 9 ("Mono"). After two seconds of settling, 4800 samples
// (500 periods, so every harmonic and every alias of one falls on a 10 Hz bin) are taken
// apart bin by bin: the harmonics of 5 kHz against everything else above DC.
void BM_Aliasing(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    constexpr int measured = 4800;
    constexpr int settling = 2 * static_cast<int>(hostRate);
    double ratio = 0.0;
    for (auto _ : state)
    {
        Instance instance(factor, false);
        instance.setGain(0.9f);
        const int blocks = (settling + measured) / hostBlock + 1;
        std::vector<double> sine(static_cast<size_t>(blocks + 1) * hostBlock);
        for (size_t n = 0; n < sine.size(); ++n)
            sine[n] = 0.5 * std::sin(2.0 * M_PI * 5000.0 * static_cast<double>(n) / hostRate);
        std::vector<double> out;
        for (int b = 0; b < blocks; ++b)
        {
            instance.run(sine, sine, static_cast<size_t>(b) * hostBlock);
            out.insert(out.end(), instance.left().begin(), instance.left().end());
        }
        const double* x = out.data() + out.size() - measured;

        double harmonic = 0.0, fundamental = 0.0, other = 0.0;
        for (int bin = 1; bin <= measured / 2; ++bin)
        {
            std::complex<double> sum = 0.0;
            const double w = -2.0 * M_PI * bin / measured;
            for (int n = 0; n < measured; ++n)
                sum += x[n] * std::polar(1.0, w * n);
            const double energy = std::norm(sum);
            const bool isHarmonic = bin % 500 == 0; // multiples of 5 kHz
            (isHarmonic ? harmonic : other) += energy;
            if (bin == 500)
                fundamental = energy;
        }
        ratio = other / fundamental;
        benchmark::DoNotOptimize(harmonic);
    }
    state.counters["aliasing_dB"] = 10.0 * std::log10(ratio);
}
BENCHMARK(BM_Aliasing)->ArgName("factor")->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
