// The tuner's pitch detection at 48 kHz, for each candidate detector (aubio's method, its
// buffer and hop), the DI pushed in 64-frame periods and polled after each:
//   sineCents      worst error of any reading shown, sines from 41.2 Hz (E1) to 1.4 kHz
//   pluckCents     the same for plucked notes (six decaying harmonics) over their first second
//   msToSteady     the slowest of those plucks from its start to the first reading
//   ksCents, ksMsToSteady  the same for Karplus-Strong strings, whose waveform changes from
//                  period to period as a real string's does
//   silentShown    polls that showed a reading on silence, -80 dBFS noise, and 50 and 60 Hz
//                  hum with harmonics at -60 dBFS (must be 0)
//   pctCore        share of one core the analysis takes in real time
//   missed         notes that never gave a reading (must be 0)
// The tuner's default (yinfast, 4096/1024) is chosen from these: yin reads the same but costs
// nine times as much; yinfft misses the low notes; a 2048 buffer misses E1; an 8192 one is
// slower to a reading than 200 ms; a 512 hop is about 20 ms quicker at nearly three times
// the cost.
#include "tests/support/TunerSignals.h"
#include "tuner/Tuner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace tarvex {
namespace {

using namespace tunersignals;

constexpr double rate = 48000.0;

const TunerDetector detectors[] = {
    { "yinfast", 4096, 1024 }, { "yin", 4096, 1024 }, { "yinfft", 4096, 1024 },
    { "yinfast", 2048, 512 },  { "yinfast", 4096, 512 }, { "yinfast", 8192, 1024 },
};

const double notes[] = { 41.2, 55.0, 61.7, 82.41, 110.0, 146.8, 196.0, 246.9, 329.6, 440.0, 659.3, 987.8, 1234.5, 1396.9 };

void BM_Tuner(benchmark::State& state)
{
    const TunerDetector& detector = detectors[state.range(0)];
    double sineCents = 0.0, pluckCents = 0.0, slowest = 0.0, ksCents = 0.0, ksSlowest = 0.0;
    int missed = 0;
    for (double hz : notes)
    {
        Tuner sineTuner(rate, detector);
        sineTuner.setOn(true);
        const Readings held = readingsOf(sineTuner, sine(hz, 0.5, rate), hz, rate);
        Tuner pluckTuner(rate, detector);
        pluckTuner.setOn(true);
        const Readings plucked = readingsOf(pluckTuner, pluck(hz, 1.0, rate), hz, rate);
        Tuner stringTuner(rate, detector);
        stringTuner.setOn(true);
        const Readings string = readingsOf(stringTuner, karplusStrong(hz, 1.0, rate), hz, rate);
        missed += (held.shown == 0) + (plucked.shown == 0) + (string.shown == 0);
        ksCents = std::max(ksCents, string.worstCents);
        ksSlowest = std::max(ksSlowest, string.firstSeconds.value_or(1.0));
        sineCents = std::max(sineCents, held.worstCents);
        pluckCents = std::max(pluckCents, plucked.worstCents);
        slowest = std::max(slowest, plucked.firstSeconds.value_or(1.0));
    }
    std::vector<std::vector<float>> quiet{ std::vector<float>(static_cast<size_t>(rate)), hum(50.0, 1.0, rate),
                                           hum(60.0, 1.0, rate) };
    addNoise(quiet[0], -80.0);
    int silentShown = 0;
    for (const std::vector<float>& x : quiet)
    {
        Tuner tuner(rate, detector);
        tuner.setOn(true);
        silentShown += readingsOf(tuner, x, 0.0, rate).shown;
    }

    // The cost: a ringing note, one hop per iteration.
    Tuner tuner(rate, detector);
    tuner.setOn(true);
    const std::vector<float> note = pluck(110.0, 4.0, rate, 0.3, 3.0);
    const size_t hop = static_cast<size_t>(tuner.getHopFrames());
    size_t position = 0;
    for (auto _ : state)
    {
        if (position + hop > note.size())
            position = 0;
        tuner.pushSamples(note.data() + position, static_cast<int>(hop));
        tuner.poll();
        position += hop;
        benchmark::DoNotOptimize(tuner.getReading());
    }
    state.SetLabel(detector.method + " " + std::to_string(detector.bufferFrames) + "/" +
                   std::to_string(detector.hopFrames));
    state.counters["sineCents"] = sineCents;
    state.counters["pluckCents"] = pluckCents;
    state.counters["msToSteady"] = 1000.0 * slowest;
    state.counters["ksCents"] = ksCents;
    state.counters["ksMsToSteady"] = 1000.0 * ksSlowest;
    state.counters["silentShown"] = silentShown;
    state.counters["missed"] = missed;
    // CPU time over the audio's time: inverted, the rate gives seconds per (hop / 100).
    state.counters["pctCore"] = benchmark::Counter(static_cast<double>(hop) / rate / 100.0,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tuner)->DenseRange(0, static_cast<int>(std::size(detectors)) - 1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
