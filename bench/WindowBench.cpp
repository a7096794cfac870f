// The product's editor window off-screen (a window would only add the copy
// of the dirty rectangles to the screen): opening it the first time in a
// process (compiled-in bitmaps wrapped, fonts found) and again, an idle tick with
// nothing changed, and one host automation change drawn by one idle tick.

#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace tarvex {
namespace {

constexpr int gainParameter = 1;

std::unique_ptr<AudioApplication> newInstance()
{
    return std::unique_ptr<AudioApplication>(createApplication());
}

// Must run first: one iteration, in a process that has drawn nothing yet.
void BM_OpenWindowFirstTime(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance();
    DefaultGUIWrapper& editor = *app->getEditor();
    for (auto _ : state)
    {
        editor.openOffscreen();
        editor.getFrame()->renderAll();
    }
    editor.close();
}
BENCHMARK(BM_OpenWindowFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenWindowAgain(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance();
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
BENCHMARK(BM_OpenWindowAgain)->Unit(benchmark::kMillisecond);

// Building the views alone, without the first paint.
void BM_BuildViewsAgain(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance();
    DefaultGUIWrapper& editor = *app->getEditor();
    for (auto _ : state)
    {
        editor.openOffscreen();
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildViewsAgain)->Unit(benchmark::kMicrosecond);

void BM_IdleTickNothingChanged(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance();
    DefaultGUIWrapper& editor = *app->getEditor();
    editor.openOffscreen();
    editor.idle();
    for (auto _ : state)
        editor.idle();
    editor.close();
}
BENCHMARK(BM_IdleTickNothingChanged)->Unit(benchmark::kMicrosecond);

// One tick takes the new value to the knob and draws it: nothing is left
// dirty for the next one.
void BM_AutomationToPixelsInOneTick(benchmark::State& state)
{
    std::unique_ptr<AudioApplication> app = newInstance();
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
BENCHMARK(BM_AutomationToPixelsInOneTick)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
