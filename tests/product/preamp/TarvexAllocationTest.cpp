// A binary of its own: replacing the global operator new is a whole-program decision,
// and the other product tests make it for themselves.

#include "core/Result.h"
#include "product/Tarvex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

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
