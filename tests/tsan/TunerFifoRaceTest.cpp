// Built only with ThreadSanitizer: the audio thread pushing the DI while the
// main thread polls the tuner, switches it on and off and reads the FIFO
// must give the sanitizer nothing to report, and what the reader gets is
// what the writer kept, in order.

#include "tuner/SampleFifo.h"
#include "tuner/Tuner.h"

#include "tests/support/TestLength.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace tarvex {
namespace {

TEST(TunerFifoRace, ReaderGetsTheKeptSamplesInOrder)
{
    SampleFifo fifo(256);
    constexpr int total = 200000;
    std::atomic<bool> done{ false };
    std::thread audio([&] {
        std::vector<float> period(64);
        for (int next = 0; next < total; next += 64)
        {
            for (int i = 0; i < 64; ++i)
                period[static_cast<size_t>(i)] = static_cast<float>(next + i);
            fifo.write(period.data(), 64);
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<float> got(100);
    float last = -1.0f;
    long received = 0;
    bool ordered = true;
    for (;;)
    {
        const bool finished = done.load(std::memory_order_acquire);
        const int n = fifo.read(got.data(), 100);
        for (int i = 0; i < n; ++i)
        {
            ordered = ordered && got[static_cast<size_t>(i)] > last;
            last = got[static_cast<size_t>(i)];
        }
        received += n;
        if (finished && n == 0)
            break;
    }
    audio.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(static_cast<uint64_t>(received) + fifo.getDropped(), static_cast<uint64_t>(total));
}

TEST(TunerFifoRace, PollsAndSwitchesWhileTheAudioThreadPushes)
{
    constexpr double rate = 48000.0;
    Tuner tuner(rate);
    tuner.setOn(true);
    std::atomic<bool> stop{ false };
    std::thread audio([&] {
        std::vector<float> period(64);
        long n = 0;
        while (!stop.load(std::memory_order_relaxed))
        {
            for (float& v : period)
                v = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 110.0 * static_cast<double>(n++) / rate));
            tuner.pushSamples(period.data(), 64);
            // About real time: the poller keeps up, as in the program.
            std::this_thread::sleep_for(std::chrono::microseconds(1333));
        }
    });
    // As long as the other races, and at least a few switches each way.
    const auto until = std::chrono::steady_clock::now() + test::raceDuration(std::chrono::seconds(10));
    for (int round = 0; std::chrono::steady_clock::now() < until || round < 50; ++round)
    {
        tuner.poll();
        if (round % 10 == 9)
            tuner.setOn(round % 20 != 9);
        std::this_thread::sleep_for(std::chrono::milliseconds(Tuner::pollMilliseconds));
    }
    stop.store(true);
    audio.join();
    SUCCEED();
}

} // namespace
} // namespace tarvex
