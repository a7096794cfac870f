// The editor as a host sees it, in an X server of the benchmark's own: Tarvex.so
// loaded with dlopen, its editor opened in a host window through effEditOpen.
// - from effEditOpen to the whole first picture on the screen, the first time in
//   the process (fonts found, bitmaps decoded) and again;
// - the CPU an open editor costs at a host's 60 Hz idle rate while nothing changes,
//   in the host's thread and in the X server.
// The editor opens at the scale in BENCH_SCALE (per cent, 200 when unset),
// the user's choice in a configuration folder of the benchmark's own.

#include "bench/EditorBenchScale.h"
#include "bench/TurnTimer.h"
#include "tests/e2e/TestHost.h"
#include "tests/e2e/X11Host.h"
#include "tests/support/XServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct Session
{
    int percent = bench::chooseScale();
    test::XServer server {1400, 1000};
    X11Host x;
    TestHost host;
    Instance* instance = host.load();
    ERect rect = instance != nullptr ? instance->editorRect() : ERect {};
    uintptr_t parent = x.isConnected() ? x.createWindow(0, 0, rect.right - rect.left, rect.bottom - rect.top) : 0;
    // One look before any is timed: the capture's own memory (and shared
    // segment) is made then, so that the timed looks cost only the looking.
    bool lookedOnce = x.isConnected() && !x.capture(parent).pixels.empty();
    // The settled picture, once known.
    Image settled;

    bool ready() const { return server.running() && x.isConnected() && instance != nullptr; }

    // The window as it is after enough idle for anything pending to be drawn.
    Image settle()
    {
        for (int i = 0; i < 10; ++i)
        {
            instance->idle();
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

// The X server's user and system time, from /proc.
double processCpuSeconds(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string all;
    std::getline(stat, all);
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stoull(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// effEditOpen, then what the screen shows right away, compared afterwards with
// the settled picture: the time counts only if that first look was complete.
void openToFirstPicture(benchmark::State& state)
{
    Session& s = session();
    if (!s.ready())
    {
        state.SkipWithError("no X server or no plug-in");
        return;
    }
    const std::string serverPid = std::to_string(s.server.getPid());
    double openCall = 0.0;
    double openCallCpu = 0.0;
    double serverCpu = 0.0;
    double look = 0.0;
    for (auto _ : state)
    {
        const double serverStart = processCpuSeconds(serverPid);
        const double cpuStart = bench::threadSeconds();
        const auto start = Clock::now();
        s.instance->openEditor(s.parent);
        openCall += std::chrono::duration<double>(Clock::now() - start).count();
        openCallCpu += bench::threadSeconds() - cpuStart;
        s.x.sync();
        const Image first = s.x.capture(s.x.firstChild(s.parent));
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Clock ticks of 10 ms: meaningful as an average over many opens only.
        serverCpu += processCpuSeconds(serverPid) - serverStart;
        if (s.settled.pixels.empty())
            s.settled = s.settle();
        if (first.countDifferences(s.settled) != 0)
            state.SkipWithError("the first look at the window was not the whole picture");
        // The look alone, on a window that has nothing in flight.
        const auto lookStart = Clock::now();
        s.x.sync();
        s.x.capture(s.x.firstChild(s.parent));
        look += std::chrono::duration<double>(Clock::now() - lookStart).count();
        s.instance->closeEditor();
    }
    state.counters["scale_percent"] = s.percent;
    state.counters["window_width"] = s.rect.right - s.rect.left;
    // effEditOpen alone; the rest is the look at the screen.
    state.counters["open_call_ms"] = 1e3 * openCall / static_cast<double>(state.iterations());
    state.counters["open_call_cpu_ms"] = 1e3 * openCallCpu / static_cast<double>(state.iterations());
    // The X server's CPU from the open to the first look, that look included.
    state.counters["xserver_cpu_ms"] = 1e3 * serverCpu / static_cast<double>(state.iterations());
    state.counters["look_ms"] = 1e3 * look / static_cast<double>(state.iterations());
}

// Must run first: the first editor of the process.
void BM_EditOpenToFirstPictureFirstTime(benchmark::State& state)
{
    openToFirstPicture(state);
}
BENCHMARK(BM_EditOpenToFirstPictureFirstTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditOpenToFirstPictureAgain(benchmark::State& state)
{
    openToFirstPicture(state);
}
BENCHMARK(BM_EditOpenToFirstPictureAgain)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Five seconds of effEditIdle at 60 Hz with nothing changing.
void BM_IdleAt60HzNothingChanging(benchmark::State& state)
{
    Session& s = session();
    if (!s.ready())
    {
        state.SkipWithError("no X server or no plug-in");
        return;
    }
    s.instance->openEditor(s.parent);
    s.settle();
    const std::string serverPid = std::to_string(s.server.getPid());
    double hostCpu = 0.0;
    double serverCpu = 0.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        const double serverStart = processCpuSeconds(serverPid);
        const double cpuStart = bench::threadSeconds();
        const auto start = Clock::now();
        auto next = start;
        for (int tick = 0; tick < 300; ++tick)
        {
            s.instance->idle();
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        hostCpu += bench::threadSeconds() - cpuStart;
        serverCpu += processCpuSeconds(serverPid) - serverStart;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["host_cpu_percent"] = 100.0 * hostCpu / wall;
    state.counters["xserver_cpu_percent"] = 100.0 * serverCpu / wall;
    state.counters["us_per_idle"] = 1e6 * hostCpu / (300.0 * static_cast<double>(state.iterations()));
    s.instance->closeEditor();
}
BENCHMARK(BM_IdleAt60HzNothingChanging)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarvex::e2e

BENCHMARK_MAIN();
