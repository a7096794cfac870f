// What a host pays for each scan or project load of Tarvex.so: from dlopen to the first
// processed block, and the instantiation alone with the module already loaded.

#include "vst/VstABI.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <vector>

using namespace tarvex;

namespace {

using PluginEntry = AEffect* (*)(audioMasterCallback);

// Frames per block. The shared buffer holds four such blocks: two inputs, then two outputs.
constexpr int kBlock = 512;

// Answers only audioMasterVersion, with kVstVersion, and returns 0 for every other opcode, so the
// plug-in sees a host with no further abilities.
std::intptr_t benchHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// Dispatcher shorthand with index 0 and no pointer; value and opt carry the block size, switch
// state or sample rate.
std::intptr_t call(AEffect* effect, std::int32_t opcode, std::intptr_t value = 0, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
}

// The host's start sequence and one block of silence; returns false when the plug-in did not start.
bool instantiateAndProcess(PluginEntry entry, std::vector<float>& buffer)
{
    AEffect* effect = entry(&benchHost);
    if (!effect)
        return false;
    call(effect, effOpen);
    call(effect, effSetSampleRate, 0, 48000.0f);
    call(effect, effSetBlockSize, kBlock);
    call(effect, effMainsChanged, 1);
    // Inputs are the first two blocks and outputs the next two; with 512 frames the outputs start
    // at 1024 and 1536, so the buffer must hold 4 * kBlock floats.
    float* channels[] = {buffer.data(), buffer.data() + kBlock};
    float* outputs[] = {buffer.data() + 2 * kBlock, buffer.data() + 3 * kBlock};
    effect->processReplacing(effect, channels, outputs, kBlock);
    benchmark::DoNotOptimize(buffer.data());
    call(effect, effMainsChanged, 0);
    call(effect, effClose);
    return true;
}

void BM_LoadInstantiateFirstBlock(benchmark::State& state)
{
    std::vector<float> buffer(4 * kBlock, 0.0f);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        void* module = dlopen(TARVEX_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            state.SkipWithError(dlerror());
            return;
        }
        auto entry = reinterpret_cast<PluginEntry>(dlsym(module, "VSTPluginMain"));
        // When the symbol is missing, entry is null and the short-circuit skips instantiation, so
        // this counts as not started.
        const bool started = entry && instantiateAndProcess(entry, buffer);
        // Taken before dlclose, so unloading is not counted in the iteration's time.
        const auto end = std::chrono::steady_clock::now();
        dlclose(module);
        if (!started) {
            state.SkipWithError("the plug-in did not start");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
// Manual time, because each iteration counts only dlopen through the first block.
BENCHMARK(BM_LoadInstantiateFirstBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_InstantiateFirstBlock(benchmark::State& state)
{
    // The module is loaded once, outside the loop, so iterations cover only the entry call, the
    // start sequence and one block.
    void* module = dlopen(TARVEX_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        state.SkipWithError(dlerror());
        return;
    }
    auto entry = reinterpret_cast<PluginEntry>(dlsym(module, "VSTPluginMain"));
    std::vector<float> buffer(4 * kBlock, 0.0f);
    for (auto _ : state)
        if (!entry || !instantiateAndProcess(entry, buffer)) {
            state.SkipWithError("the plug-in did not start");
            // break rather than return, so that dlclose below still runs.
            break;
        }
    dlclose(module);
}
BENCHMARK(BM_InstantiateFirstBlock)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
