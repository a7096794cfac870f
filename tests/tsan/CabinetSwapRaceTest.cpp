// Built only with ThreadSanitizer: cabinets loaded, switched off and freed on
// one thread while another processes as a live host does must give the
// sanitizer nothing to report and the listener nothing but finite samples.

#include "rig/CabinetChoice.h"
#include "rig/RigChain.h"
#include "tests/support/TestLength.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvex {
namespace {

constexpr double rate = 48000.0;
constexpr int period = 64;
// The number of swap rounds the main thread makes, even when the race duration ends sooner.
constexpr long minimumRounds = 20;

TEST(CabinetSwapRace, LoadsAndRetiresWhileTheAudioThreadRuns)
{
    RigChain rig;
    rig.prepare(rate, period);
    rig.getGate().setEnabled(true);
    std::atomic<bool> stop{ false };
    long blocks = 0, bad = 0;

    // Stands in for a host callback: detect reads the dry DI and apply processes the two output
    // buffers, both for one period.
    std::thread audio([&] {
        std::mt19937 random(1);
        std::normal_distribution<float> guitar(0.0f, 0.1f);
        std::vector<float> di(period), left(period), right(period);
        float* outs[2] = { left.data(), right.data() };
        // At least 4000 blocks run even once stop is set, so a fast swap loop cannot cut the audio
        // side short.
        for (blocks = 0; !stop.load(std::memory_order_relaxed) || blocks < 4000; ++blocks)
        {
            // Both channels are filled with the same noise as the DI. The apply result is then
            // checked in those same buffers.
            for (int i = 0; i < period; ++i)
                di[static_cast<size_t>(i)] = left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = guitar(random);
            rig.detect(di.data(), period);
            rig.apply(outs, period);
            for (int i = 0; i < period; ++i)
                bad += std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]) ? 0 : 1;
        }
    });

    // Three cabinets and off, twice in five rounds. Each round either loads a different cabinet or
    // switches to none while audio runs; rounds % 5 picks the entry.
    const std::vector<std::string> choices = { "4x12 Closed", "off", "2x12 Open", "1x12 Combo", "off" };
    const auto until = std::chrono::steady_clock::now() + test::raceDuration(std::chrono::seconds(10));
    long rounds = 0;
    for (; std::chrono::steady_clock::now() < until || rounds < minimumRounds; ++rounds)
    {
        EXPECT_TRUE(loadCabinet(rig.getCabinet(), CabinetChoice::parse(choices[rounds % choices.size()])).ok);
        // Alternating the threshold also gives the gate a parameter change from this thread in
        // every round.
        rig.getGate().setThresholdDb(rounds % 2 == 0 ? -70.0f : -40.0f);
        // Frees what earlier loads retired, on this thread, while the audio thread is still
        // running.
        rig.getCabinet().collectRetired();
    }
    stop = true;
    audio.join();
    // One last collection after the join picks up whatever the final round retired.
    rig.getCabinet().collectRetired();
    EXPECT_EQ(bad, 0);
    // Proves the audio thread ran at all. bad counts samples that are not finite in either
    // channel.
    EXPECT_GT(blocks, 0);
}

} // namespace
} // namespace tarvex
