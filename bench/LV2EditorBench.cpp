// The LV2 UI as a host shows it, in an X server of the benchmark's own: the
// bundle's processing binary loaded and instantiated first, then, when the UI
// is shown, the UI binary loaded with dlopen and instantiated in a host window
// (parent, resize, instance access, as in-process hosts give).
// - from the UI binary's dlopen to the whole first picture on the screen, the
//   first time in the process (module loaded, fonts found, bitmaps decoded);
// - from instantiate to the whole picture again, after cleanup of the last UI.
// The editor opens at the scale in BENCH_SCALE (per cent, 200 when unset), the
// user's choice in a configuration folder of the benchmark's own; with
// BENCH_HOST_SCALE (a factor, e.g. 2) the host gives ui:scaleFactor instead.
// BENCH_INSTANCE_ACCESS=0 gives the UI only the ports (its own stand-in core).
// Each run of the binary measures one first open: run it several times.

#include "bench/EditorBenchScale.h"
#include "bench/TurnTimer.h"
#include "tests/e2e/X11Host.h"
#include "tests/support/LV2State.h"
#include "tests/support/XServer.h"

#include <benchmark/benchmark.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* pluginURI = "urn:corvanerudu:tarvex";

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Before the UI reads it: the scale as the user's choice, unless the host
// gives it.
int chooseScale()
{
    return bench::chooseScale(std::getenv("BENCH_HOST_SCALE") == nullptr);
}

float hostScaleFactor()
{
    const char* given = std::getenv("BENCH_HOST_SCALE");
    return given != nullptr ? static_cast<float>(std::atof(given)) : 0.0f;
}

bool withInstanceAccess()
{
    const char* asked = std::getenv("BENCH_INSTANCE_ACCESS");
    return asked == nullptr || std::strcmp(asked, "0") != 0;
}

struct Session
{
    int percent = chooseScale();
    float hostScale = hostScaleFactor();
    bool instanceAccess = withInstanceAccess();
    // Room for the window at 300 %.
    test::XServer server {2400, 1800};
    X11Host x;
    test::UridTable urids;
    void* dspModule = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    LV2_Handle dsp = nullptr;
    std::vector<float> ports = std::vector<float>(32, 0.0f);
    std::vector<std::vector<float>> audio = std::vector<std::vector<float>>(4, std::vector<float>(256, 0.0f));
    uintptr_t parent = 0;
    bool lookedOnce = false;
    // Where the timed looks go: its memory paged in once, before any is timed.
    Image look;

    // Loaded by the first open.
    void* uiModule = nullptr;
    const LV2UI_Descriptor* editor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    Image settled;

    LV2_Options_Option options[2] {};
    LV2UI_Resize resizeData {};
    LV2_Feature mapFeature {}, parentFeature {}, resizeFeature {}, instanceFeature {}, optionsFeature {};
    std::vector<const LV2_Feature*> features;

    Session()
    {
        if (!server.running() || !x.isConnected())
            return;
        dspModule = dlopen(TARVEX_LV2_BUNDLE "/Tarvex_dsp.so", RTLD_NOW | RTLD_LOCAL);
        if (dspModule != nullptr)
            if (auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(dspModule, "lv2_descriptor")))
                plugin = entry(0);
        if (plugin == nullptr)
            return;
        mapFeature = {LV2_URID__map, &urids.mapFeature};
        const LV2_Feature* dspFeatures[] = {&mapFeature, nullptr};
        dsp = plugin->instantiate(plugin, 48000.0, TARVEX_LV2_BUNDLE, dspFeatures);
        if (dsp == nullptr)
            return;
        test::startAsHost(plugin, dsp, audio, ports);

        parent = x.createWindow(0, 0, 2400, 1800);
        // One look before any is timed: the capture's own memory (and shared
        // segment) is made then, so that the timed looks cost only the looking.
        x.capture(parent, look);
        lookedOnce = !look.pixels.empty();

        options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof(float),
                      urids.map(LV2_ATOM__Float), &hostScale};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        optionsFeature = {LV2_OPTIONS__options, options};
        resizeData = {this, [](LV2UI_Feature_Handle, int, int) { return 0; }};
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
        resizeFeature = {LV2_UI__resize, &resizeData};
        instanceFeature = {LV2_INSTANCE_ACCESS_URI, dsp};
        features = {&mapFeature, &parentFeature, &resizeFeature};
        if (instanceAccess)
            features.push_back(&instanceFeature);
        if (hostScale != 0.0f)
            features.push_back(&optionsFeature);
        features.push_back(nullptr);
    }

    ~Session()
    {
        close();
        if (dsp != nullptr)
        {
            plugin->deactivate(dsp);
            plugin->cleanup(dsp);
        }
        if (uiModule != nullptr)
            dlclose(uiModule);
        if (dspModule != nullptr)
            dlclose(dspModule);
    }

    bool ready() const { return lookedOnce && dsp != nullptr; }

    // What a host does when the UI is first shown.
    bool loadUI()
    {
        uiModule = dlopen(TARVEX_LV2_BUNDLE "/Tarvex_ui.so", RTLD_NOW | RTLD_LOCAL);
        if (uiModule != nullptr)
            if (auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(uiModule, "lv2ui_descriptor")))
                editor = entry(0);
        return editor != nullptr;
    }

    bool open()
    {
        widget = nullptr;
        ui = editor->instantiate(editor, pluginURI, TARVEX_LV2_BUNDLE, nullptr, this, &widget, features.data());
        return ui != nullptr;
    }

    void close()
    {
        if (ui != nullptr)
            editor->cleanup(ui);
        ui = nullptr;
    }

    // The window as it is after enough idle for anything pending to be drawn.
    Image settle()
    {
        if (idleInterface == nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*>(editor->extension_data(LV2_UI__idleInterface));
        for (int i = 0; i < 10 && idleInterface != nullptr; ++i)
        {
            idleInterface->idle(ui);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return x.capture(x.firstChild(parent));
    }
};

Session& session()
{
    static Session s;
    return s;
}

// Instantiate (after the UI binary's dlopen when `first`), then what the
// screen shows right away, compared afterwards with the settled picture: the
// time counts only if that first look was complete.
void openToFirstPicture(benchmark::State& state, bool first)
{
    Session& s = session();
    if (!s.ready())
    {
        state.SkipWithError("no X server or no plug-in");
        return;
    }
    if (first == (s.uiModule != nullptr))
    {
        state.SkipWithError(first ? "the UI binary was loaded before" : "the first open has not run");
        return;
    }
    double load = 0.0;
    double instantiate = 0.0;
    double instantiateCpu = 0.0;
    double cleanup = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        if (first && !s.loadUI())
        {
            state.SkipWithError(dlerror());
            return;
        }
        const auto loaded = Clock::now();
        const double cpuStart = bench::threadSeconds();
        if (!s.open())
        {
            state.SkipWithError("instantiate failed");
            return;
        }
        const auto opened = Clock::now();
        instantiateCpu += bench::threadSeconds() - cpuStart;
        s.x.sync();
        s.x.capture(s.x.firstChild(s.parent), s.look);
        const auto end = Clock::now();
        state.SetIterationTime(seconds(start, end));
        load += seconds(start, loaded);
        instantiate += seconds(loaded, opened);
        if (s.settled.pixels.empty())
            s.settled = s.settle();
        if (s.look.countDifferences(s.settled) != 0)
            state.SkipWithError("the first look at the window was not the whole picture");
        const auto closeStart = Clock::now();
        s.close();
        cleanup += seconds(closeStart, Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scale_percent"] = s.hostScale != 0.0f ? 100.0 * s.hostScale : s.percent;
    state.counters["window_width"] = s.settled.width;
    // The UI binary's dlopen and lv2ui_descriptor (first open only).
    state.counters["dlopen_ms"] = 1e3 * load / n;
    // instantiate alone; the rest is the look at the screen.
    state.counters["instantiate_ms"] = 1e3 * instantiate / n;
    state.counters["instantiate_cpu_ms"] = 1e3 * instantiateCpu / n;
    state.counters["cleanup_ms"] = 1e3 * cleanup / n;
}

// Must run first: the UI binary's first load in the process.
void BM_UIFirstOpenToFirstPicture(benchmark::State& state)
{
    openToFirstPicture(state, true);
}
BENCHMARK(BM_UIFirstOpenToFirstPicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Cleanup of the last UI, then instantiate again.
void BM_UIReopenToFirstPicture(benchmark::State& state)
{
    openToFirstPicture(state, false);
}
BENCHMARK(BM_UIReopenToFirstPicture)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvex::e2e

BENCHMARK_MAIN();
