/*
 * Runs the preamp's four gain stages and the follower through block and sample processing, a
 * sample-rate change and a reset, and expects the shared allocation counter not to move. The
 * counter is read only after construction, so construction's own allocations are not counted.
 */
#include "PreampStages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace tarvex {
namespace {

TEST(StageProcessing, AllocatesNothing)
{
    PreampStages stages(88200.0);
    std::vector<double> buffer(4096);
    for (size_t n = 0; n < buffer.size(); ++n)
        buffer[n] = 0.3 * static_cast<double>(n % 200) / 200.0 - 0.15;

    const int before = allocationCount;
    ASSERT_GT(before, 0); // construction allocates, so the counter is live
    for (const auto& stage : stages.gain)
    {
        stage->processBlock(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
        stage->processSample(0.1);
        stage->setSampleRate(44100.0);
        stage->reset();
    }
    stages.follower->processBlock(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
    stages.follower->processSample(0.1);
    stages.follower->setSampleRate(44100.0);
    stages.follower->reset();
    EXPECT_EQ(allocationCount, before);
}

} // namespace
} // namespace tarvex
