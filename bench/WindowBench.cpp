// The product's editor window off-screen (a window would only add the copy
// of the dirty rectangles to the screen), at 100 % and 200 % (the argument,
// in per cent): opening it the first time in a process (compiled-in bitmaps
// wrapped, fonts found; at 200 %, the first that unpacks the pictures drawn)
// and again, a full repaint, an idle tick with nothing changed, one host
// automation change drawn by one idle tick, and the heap one more open editor
// takes once the pictures are unpacked and shared.

#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace tarvex {
namespace {

constexpr int gainParameter = 1;

// A new instance whose editor draws at the benchmark's scale.
std::unique_ptr<AudioApplication> newInstance(const benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app(createApplication());
    app->getEditor()->setScale(static_cast<double>(state.range(0)) / 100.0);
    return app;
}

// Must run first: one iteration, in a process that has drawn nothing yet.
void BM_OpenWindowFirstTime(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    for (auto _ : state)
    {
        editor.openOffscreen();
        editor.getFrame()->renderAll();
    }
    editor.close();
}
BENCHMARK(BM_OpenWindowFirstTime)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenWindowAgain(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    for (auto _ : state)
    {
        editor.openOffscreen();
        editor.getFrame()->renderAll();
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowAgain)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    editor.openOffscreen();
    editor.getFrame()->renderAll();
    for (auto _ : state)
    {
        editor.getFrame()->renderAll();
        benchmark::DoNotOptimize(editor.getFrame()->getPixel(300, 200));
    }
    editor.close();
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// Building the views alone, without the first paint.
void BM_BuildViewsAgain(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    for (auto _ : state)
    {
        editor.openOffscreen();
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildViewsAgain)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_IdleTickNothingChanged(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    editor.openOffscreen();
    editor.idle();
    for (auto _ : state)
        editor.idle();
    editor.close();
}
BENCHMARK(BM_IdleTickNothingChanged)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// One tick takes the new value to the knob and draws it: nothing is left
// dirty for the next one.
void BM_AutomationToPixelsInOneTick(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    AudioApplicationCore& core = *app->getCore();
    editor.openOffscreen();
    core.setParameterValueFromHost(gainParameter, 0.25f);
    editor.idle(); // the preset shows "*" once
    editor.idle();
    float value = 0.25f;
    bool drawnInOneTick = true;
    for (auto _ : state)
    {
        value = value == 0.25f ? 0.75f : 0.25f;
        core.setParameterValueFromHost(gainParameter, value);
        editor.idle();
        drawnInOneTick = drawnInOneTick && editor.getFrame()->getDirtyRects().empty()
            && editor.getSlave(0)->getControlValue(1) == value;
    }
    if (!drawnInOneTick)
        state.SkipWithError("a change took more than one tick");
    editor.close();
}
BENCHMARK(BM_AutomationToPixelsInOneTick)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// Allocated memory, from the heap and mapped on its own (big buffers).
size_t allocated()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap taken by one more open, fully drawn editor once the pictures are
// unpacked and shared (a first editor stays open): what every further
// instance costs. The back buffer is most of it.
void BM_EditorMemory(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> warm = newInstance(state);
    warm->getEditor()->openOffscreen();
    warm->getEditor()->getFrame()->renderAll();
    const size_t withOne = allocated();
    std::unique_ptr<AudioApplication> app = newInstance(state);
    DefaultGUIWrapper& editor = *app->getEditor();
    double perEditor = 0.0;
    for (auto _ : state)
    {
        const size_t before = allocated();
        editor.openOffscreen();
        editor.getFrame()->renderAll();
        perEditor = static_cast<double>(allocated() - before);
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
    }
    warm->getEditor()->close();
    state.counters["MB_per_editor"] = perEditor / (1024.0 * 1024.0);
    // Address space: the packed pictures' untouched zero pages count here, not in memory.
    state.counters["allocated_MB_with_one_editor"] = static_cast<double>(withOne) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EditorMemory)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
