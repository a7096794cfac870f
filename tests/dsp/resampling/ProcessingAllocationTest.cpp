/*
 * Checks that processing, factor changes and reset make no heap allocation. All set-up and buffers
 * are created first, then the global allocation counter is read. Each factor then gets a stereo
 * block, a single-frame mono call, a mono-to-stereo call and a reset, and the count must be
 * unchanged.
 */
#include "InnerProcessors.h"
#include "ResamplingTestSignals.h"

#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace tarvex {
namespace {

TEST(OversamplerProcessing, AllocatesNothing)
{
    using Wrapper = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;
    Wrapper wrapper(OversamplingPrototypes::getPreampPrototypes(), 48000.0f);
    wrapper.setBlockSize(512);
    wrapper.addProcessor(new testing::FeedbackSaturator());
    wrapper.addProcessor(new testing::FeedbackSaturator());
    std::vector<double> left = testing::noise(512, 1), right = testing::noise(512, 2);
    std::vector<double> outL(512), outR(512);

    // The counter is read only after all vectors exist, so their allocations are not counted.
    const int before = allocationCount;
    ASSERT_GT(before, 0); // set-up allocates, so the counter is live
    // The order 8, 2, 4 switches the factor both down and up.
    for (int factor : { 8, 2, 4 })
    {
        wrapper.setFactor(factor);
        wrapper.processStereoToStereo(left.data(), right.data(), outL.data(), outR.data(), 512);
        wrapper.processMonoToMono(left.data(), outL.data(), 1);
        // 300 frames, fewer than the announced 512.
        wrapper.processMonoToStereo(left.data(), outL.data(), outR.data(), 300);
        wrapper.reset();
    }
    EXPECT_EQ(allocationCount, before);
}

} // namespace
} // namespace tarvex
