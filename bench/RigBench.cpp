// The rig's cost as the standalone program runs it: 48 kHz, 64-frame periods, the preamp in
// "Stereo" at 4x in 32-bit floats, then the gate and a cabinet with a 500 ms stereo response.
// The cabinet's longer partitions run on the library's worker threads, so costs are the whole
// process's CPU time, with the convolver waiting for its workers (offline mode) so that the
// work of every period is done in it.
//   rigOverPreamp      CPU time of the rig (gate + cabinet) over that of the preamp
//   pctCore            share of one core in real time
//   secondsToSwap      a 10 s stereo response at 44.1 kHz: reading, converting to 48 kHz,
//                      planning, until the audio thread has it
#include "bench/TurnTimer.h"
#include "product/TarvexApplicationCore.h"
#include "rig/CabinetChoice.h"
#include "rig/RigChain.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>
#include <zita-convolver.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tarvex {
namespace {

constexpr double rate = 48000.0;
constexpr int period = 64;

std::vector<float> noise(size_t frames, unsigned seed, float level)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-level, level);
    std::vector<float> samples(frames);
    for (float& value : samples)
        value = uniform(random);
    return samples;
}

// A stereo response like a room-miked cabinet's: decaying noise, a different one per side.
ImpulseResponse roomResponse(double seconds, double responseRate)
{
    ImpulseResponse response;
    response.name = "bench";
    response.sampleRate = responseRate;
    const size_t frames = static_cast<size_t>(seconds * responseRate);
    for (unsigned c = 0; c < 2; ++c)
    {
        std::vector<float> samples = noise(frames, 5 + c, 0.5f);
        for (size_t i = 0; i < frames; ++i)
            samples[i] *= static_cast<float>(std::exp(-8.0 * static_cast<double>(i) / static_cast<double>(frames)));
        response.channels.push_back(samples);
    }
    return response;
}

// A played note, decaying and restruck every second.
std::vector<float> playedNote(size_t frames)
{
    std::vector<float> x(frames);
    for (size_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double>(n % static_cast<size_t>(rate)) / rate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin(2.0 * M_PI * 110.0 * h * t) / h;
        x[n] = static_cast<float>(0.5 * std::exp(-2.0 * t) * s / 2.45);
    }
    return x;
}

void BM_RigOverPreamp(benchmark::State& state)
{
    TarvexApplicationCore core;
    core.setSampleRate(static_cast<float>(rate));
    core.setBlockSize(period);
    core.setParameterValue(TarvexApplicationCore::Oversampling, 0.5f);
    core.setParameterValue(TarvexApplicationCore::Mode, 1.0f);

    RigChain rig;
    rig.getCabinet().setOffline(true);
    rig.prepare(rate, period);
    rig.getGate().setEnabled(true);
    rig.getCabinet().load(roomResponse(0.5, rate));

    const std::vector<float> di = playedNote(static_cast<size_t>(2 * rate));
    std::vector<float> left(period), right(period);
    float* outs[2] = { left.data(), right.data() };
    size_t position = 0;
    bench::TurnTimer turns(bench::processSeconds);
    // Whole periods of each in turns: 50 periods (67 ms) so the clock's granularity does not count.
    constexpr int periods = 50;
    for (auto _ : state)
    {
        turns.run(
            [&] {
                for (int p = 0; p < periods; ++p)
                {
                    float* in = const_cast<float*>(di.data()) + (position + static_cast<size_t>(p * period)) % (di.size() - period);
                    float* ins[2] = { in, in };
                    core.process(ins, outs, 2, 2, period);
                }
            },
            [&] {
                for (int p = 0; p < periods; ++p)
                {
                    const float* in = di.data() + (position + static_cast<size_t>(p * period)) % (di.size() - period);
                    rig.detect(in, period);
                    rig.apply(outs, period);
                }
            });
        position = (position + periods * period) % (di.size() - period);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["rigOverPreamp"] = turns.ratio();
}
BENCHMARK(BM_RigOverPreamp)->Unit(benchmark::kMillisecond);

// The convolution alone for a stereo response at 64-frame periods, by the longest partition
// the library may use, in its vector mode: what chose CabinetConvolver::maxPartitionFor.
void BM_CabinetPartitions(benchmark::State& state)
{
    const ImpulseResponse response = roomResponse(static_cast<double>(state.range(1)) / 1000.0, rate);
    Convproc convolver;
    convolver.set_options(Convproc::OPT_VECTOR_MODE);
    const uint32_t frames = static_cast<uint32_t>(response.getNumFrames());
    convolver.configure(2, 2, frames, period, period, static_cast<uint32_t>(state.range(0)), 0.5f);
    convolver.impdata_create(0, 0, 1, const_cast<float*>(response.channels[0].data()), 0, static_cast<int32_t>(frames));
    convolver.impdata_create(1, 1, 1, const_cast<float*>(response.channels[1].data()), 0, static_cast<int32_t>(frames));
    convolver.start_process(0, 0);
    usleep(100000);
    const std::vector<float> input = noise(period * 1000, 9, 0.5f);
    size_t block = 0;
    const double started = bench::processSeconds();
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(input.data() + (block % 1000) * period, period, convolver.inpdata(c));
        convolver.process(true);
        ++block;
    }
    const double cpu = bench::processSeconds() - started;
    state.counters["pctCore"] = 100.0 * cpu / (static_cast<double>(block) * period / rate);
    convolver.stop_process();
    while (!convolver.check_stop())
        usleep(1000);
    convolver.cleanup();
}
BENCHMARK(BM_CabinetPartitions)
    ->ArgNames({ "maxpart", "ms" })
    ->ArgsProduct({ { 1024, 2048, 4096, 8192 }, { 500, 2000, 10000 } });

void BM_LoadTenSecondResponse(benchmark::State& state)
{
    const ImpulseResponse response = roomResponse(10.0, 44100.0);
    char folder[] = "/tmp/tarvex-rigbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(folder) + "/room.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> interleaved;
    for (int i = 0; i < response.getNumFrames(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back(response.channels[static_cast<size_t>(c)][static_cast<size_t>(i)]);
    sf_writef_float(file, interleaved.data(), response.getNumFrames());
    sf_close(file);

    RigChain rig;
    rig.prepare(rate, period);
    std::vector<float> left(period), right(period), di(period);
    float* outs[2] = { left.data(), right.data() };
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        loadCabinet(rig.getCabinet(), CabinetChoice::file(path));
        // The audio thread takes it in its next period.
        rig.detect(di.data(), period);
        rig.apply(outs, period);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        loadCabinet(rig.getCabinet(), CabinetChoice::off());
        for (int p = 0; p < 100; ++p)
        {
            rig.detect(di.data(), period);
            rig.apply(outs, period);
        }
        rig.getCabinet().collectRetired();
        state.ResumeTiming();
    }
    state.counters["secondsToSwap"] = seconds;
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_LoadTenSecondResponse)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
