#include "InnerProcessors.h"
#include "ResamplingTestSignals.h"

#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

// Counts every allocation of this test binary, so that the processing window
// can be shown to allocate nothing.
namespace {
int allocationCount = 0;

// Out of line, so that the compiler does not pair the replaced operator new with free().
[[gnu::noinline]] void releaseMemory(void* p) noexcept { std::free(p); }
} // namespace

void* operator new(std::size_t size)
{
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { releaseMemory(p); }
void operator delete(void* p, std::size_t) noexcept { releaseMemory(p); }
void operator delete[](void* p) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::size_t) noexcept { releaseMemory(p); }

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

    const int before = allocationCount;
    ASSERT_GT(before, 0); // set-up allocates, so the counter is live
    for (int factor : { 8, 2, 4 })
    {
        wrapper.setFactor(factor);
        wrapper.processStereoToStereo(left.data(), right.data(), outL.data(), outR.data(), 512);
        wrapper.processMonoToMono(left.data(), outL.data(), 1);
        wrapper.processMonoToStereo(left.data(), outL.data(), outR.data(), 300);
        wrapper.reset();
    }
    EXPECT_EQ(allocationCount, before);
}

} // namespace
} // namespace tarvex
