// The processing cost of the LV2 instance against the VST instance, both
// loaded from the build's binaries as hosts load them, at the same settings;
// rows of a setting stand side by side. The goal: equal within 2 %.

#include "tests/support/LV2Host.h"
#include "tests/support/VstPlugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tarvex::test;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct Setting
{
    const char* name;
    bool stereo;
    int oversampling; // the port's choice: 0 2x, 1 4x, 2 8x
};

const Setting kSettings[] = {
    { "mono/4x", false, 1 },
    { "mono/8x", false, 2 },
    { "stereo/4x", true, 1 },
    { "stereo/8x", true, 2 },
};

// A guitar-like input, different on each side, the same for both formats.
struct Buffers
{
    Buffers() : in(2, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock))
    {
        for (int i = 0; i < kBlock; ++i)
        {
            in[0][i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 110.0 * i / kRate));
            in[1][i] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 196.0 * i / kRate));
        }
    }
    std::vector<std::vector<float>> in, out;
};

void setCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kBlock);
    // Real-time factor: seconds of audio per second of processing.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void runVst(benchmark::State& state, Setting setting)
{
    static PluginModule module;
    if (!module.isLoaded())
    {
        state.SkipWithError(module.getError().c_str());
        return;
    }
    PluginInstance vst(module.getEntry());
    vst.start(static_cast<float>(kRate), kBlock);
    // Normalised values as the editor's menus set them: the middle of a choice.
    vst.set(10, setting.stereo ? 0.75f : 0.25f);
    vst.set(9, (static_cast<float>(setting.oversampling) + 0.5f) / 3.0f);
    Buffers b;
    float* ins[2] = { b.in[0].data(), b.in[1].data() };
    float* outs[2] = { b.out[0].data(), b.out[1].data() };
    for (int warm = 0; warm < 16; ++warm)
        vst.process(ins, outs, kBlock);
    for (auto _ : state)
    {
        vst.process(ins, outs, kBlock);
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::DoNotOptimize(b.out[1].data());
    }
    setCounters(state);
}

void runLv2(benchmark::State& state, Setting setting)
{
    static LV2World world;
    if (world.plugin == nullptr)
    {
        state.SkipWithError("the LV2 bundle was not found");
        return;
    }
    LV2Instance lv2(world, kRate, kBlock);
    lv2.control("mode") = setting.stereo ? 1.0f : 0.0f;
    lv2.control("oversampling") = static_cast<float>(setting.oversampling);
    Buffers b;
    lilv_instance_connect_port(lv2.instance, 0, b.in[0].data());
    lilv_instance_connect_port(lv2.instance, 1, b.in[1].data());
    lilv_instance_connect_port(lv2.instance, 2, b.out[0].data());
    lilv_instance_connect_port(lv2.instance, 3, b.out[1].data());
    for (int warm = 0; warm < 16; ++warm)
        lilv_instance_run(lv2.instance, kBlock);
    for (auto _ : state)
    {
        lilv_instance_run(lv2.instance, kBlock);
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::DoNotOptimize(b.out[1].data());
    }
    setCounters(state);
}

} // namespace

int main(int argc, char** argv)
{
    for (const Setting& s : kSettings)
    {
        benchmark::RegisterBenchmark((std::string("VST/") + s.name).c_str(), runVst, s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("LV2/") + s.name).c_str(), runLv2, s)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
