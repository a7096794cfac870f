#include "standalone/ProcessGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvex {
namespace {

TEST(ProcessGate, TurnsTheCallbackAwayWhileClosedAndLetsItInAgainWhenOpen)
{
    ProcessGate gate;
    EXPECT_TRUE(gate.enter());
    gate.leave();
    {
        ClosedGate outer(gate);
        {
            ClosedGate inner(gate);
        }
        // Closings nest: still closed after the inner one opened.
        EXPECT_FALSE(gate.enter());
        gate.leave();
    }
    EXPECT_TRUE(gate.enter());
    gate.leave();
}

// The change must not begin while a block that entered before is running.
TEST(ProcessGate, ClosingWaitsForTheCallbackInside)
{
    ProcessGate gate;
    std::atomic<bool> inside{ false };
    std::atomic<bool> release{ false };
    std::atomic<bool> closed{ false };

    std::thread audio([&] {
        ASSERT_TRUE(gate.enter());
        inside = true;
        while (!release)
            std::this_thread::yield();
        gate.leave();
    });
    while (!inside)
        std::this_thread::yield();
    std::thread control([&] {
        gate.close();
        closed = true;
    });

    // Whatever the scheduling, the control thread cannot pass close() yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(closed.load());
    release = true;
    control.join();
    audio.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(gate.enter());
    gate.leave();
    gate.open();
}

} // namespace
} // namespace tarvex
