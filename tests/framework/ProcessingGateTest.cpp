#include "framework/AudioApplicationCore.h"
#include "tests/framework/ApplicationCoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvex::test {
namespace {

// Counts the blocks that got through the gate.
class GatedCore : public TestCore
{
public:
    std::atomic<int> blocks{ 0 };

    void runBlock()
    {
        float left[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float right[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float* channels[2] = { left, right };
        process(channels, channels, 2, 2, 4);
        silentBlock = left[0] == 0.0f && right[3] == 0.0f;
    }

    bool silentBlock = false;

protected:
    void onProcessBlock() override { ++blocks; }
};

// A block that meets a change in progress on another thread does not wait:
// it comes out silent. A block that prepares its input inside the gate (a
// looped file) still runs when it calls process().
TEST(ProcessingGate, TurnsABlockAwayWhileAnotherThreadHoldsItAndLetsTheHolderOfTheBlockIn)
{
    GatedCore core;
    core.setBlockSize(4);
    std::atomic<bool> held{ false };
    std::atomic<bool> release{ false };
    std::thread control([&] {
        const auto gate = core.holdProcessingGate();
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    core.runBlock();
    EXPECT_EQ(core.blocks.load(), 0);
    EXPECT_TRUE(core.silentBlock);
    {
        const auto gate = core.tryProcessingGate();
        EXPECT_FALSE(gate.owns_lock());
    }
    release = true;
    control.join();

    const auto gate = core.tryProcessingGate();
    ASSERT_TRUE(gate.owns_lock());
    core.runBlock();
    EXPECT_EQ(core.blocks.load(), 1);
}

// The change must not begin while a block that entered before is running.
TEST(ProcessingGate, HoldingItWaitsForTheBlockInside)
{
    GatedCore core;
    std::atomic<bool> inside{ false };
    std::atomic<bool> release{ false };
    std::atomic<bool> held{ false };

    std::thread audio([&] {
        const auto gate = core.tryProcessingGate();
        EXPECT_TRUE(gate.owns_lock());
        inside = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!inside)
        std::this_thread::yield();
    std::thread control([&] {
        const auto gate = core.holdProcessingGate();
        held = true;
    });

    // Whatever the scheduling, the control thread cannot hold the gate yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(held.load());
    release = true;
    control.join();
    audio.join();
    EXPECT_TRUE(held.load());
}

} // namespace
} // namespace tarvex::test
