// A binary of its own: the allocation counter replaces the global operator new,
// which only one source file of a binary may do.

#include "core/Result.h"
#include "product/Tarvex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace tarvex {
namespace {

TEST(TarvexPreamp, ProcessingAndParameterChangesAllocateNothing)
{
    constexpr float rate = 176400.0f;
    Tarvex preamp("Tarvex", rate);
    std::vector<double> signal(4096), out(signal.size());
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = 0.5 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(n) / rate);

    Result::ok(); // the process-wide success result is built on first use
    const int before = allocationCount;
    ASSERT_GT(before, 0); // construction allocates, so the counter is live
    for (int round = 0; round < 8; ++round)
    {
        // Gain glides, tone controls refactorise (Shape fades), Power bypasses for a block.
        preamp.setParameterValue(Tarvex::gain, round % 2 == 0 ? 0.9f : 0.2f);
        preamp.setParameterValue(Tarvex::shape, round % 2 == 0 ? 0.0f : 1.0f);
        preamp.setParameterValue(Tarvex::treble, 0.1f * static_cast<float>(round));
        preamp.setParameterValue(Tarvex::power, round == 5 ? 0.0f : 1.0f);
        preamp.processMonoToMono(signal.data(), out.data(), static_cast<int>(signal.size()));
        preamp.processSample(0.1);
    }
    preamp.reset();
    preamp.processMonoToMono(signal.data(), out.data(), 64);
    EXPECT_EQ(allocationCount, before);
}

} // namespace
} // namespace tarvex
