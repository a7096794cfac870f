// Replaces the global allocation functions of this test binary to count
// calls, so that the audio-thread paths can be shown to allocate nothing.
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/filters/ParametricIIRFilter.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts every call of the replaced operator new in the binary; relaxed ordering suffices since
// only the total matters.
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request is rounded to one byte so a successful new still returns a non-null
    // pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The replacements pair malloc with free; GCC cannot see that they replace each other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The sized form is replaced too, so sized deallocations also go to free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tarvex {
namespace {

using namespace testing_support;

// One-parameter low-pass: w runs from 1000 to 21000 rad/s, and the 1.4·w term fixes Q at about
// 0.71.
class GlidingFilter : public ParametricIIRFilter<double, 2, 1>
{
public:
    GlidingFilter() : ParametricIIRFilter<double, 2, 1>(44100.0f) { updateCoefficients(); }
    void updateCoefficients() override
    {
        const double w = 1000.0 + 20000.0 * parameters[0];
        const double den[3] = {w * w, 1.4 * w, 1.0};
        const double num[3] = {w * w, 0.0, 0.0};
        setAnalogCoefficients(den, num);
    }
};

TEST(RealTimePaths, AllocateNothing)
{
    using SixthOrder = ParametricIIRFilter<double, 6, 6>;
    const Complex j(0.0, 1.0);
    // Builds 14 values, seven ascending denominator coefficients then seven numerator ones; the
    // five numerator roots fill six slots, leaving the seventh zero.
    auto makeSet = [&](double move) {
        std::vector<double> set(14, 0.0);
        const std::vector<double> den = polynomialFromRoots({-50.0, -400.0, -1500.0 - move, -6000.0, -20000.0, -90000.0}, 1e-25);
        const std::vector<double> num = polynomialFromRoots({0.0, 0.0, -300.0, -2000.0 + 3000.0 * j, -2000.0 - 3000.0 * j}, 1e-20);
        std::copy(den.begin(), den.end(), set.begin());
        std::copy(num.begin(), num.end(), set.begin() + 7);
        return set;
    };
    // The three sets differ only in the third pole, shifted by 0, 5000 and 10.
    const std::vector<double> a = makeSet(0.0), b = makeSet(5000.0), c = makeSet(10.0);

    auto filter = std::make_unique<SixthOrder>(44100.0f);
    filter->setAnalogCoefficients(a.data(), a.data() + 7);
    FilterFactorizerWrapper<double, SixthOrder, 6> wrapper(std::move(filter));
    FilterParameterChangeSmoother<double, GlidingFilter> smoother(std::make_unique<GlidingFilter>());

    // Baseline taken after every setup allocation; submissions, fades, glides and filtering up to
    // the check must add none.
    const long before = allocations.load();
    for (int round = 0; round < 4; ++round)
    {
        wrapper.submit((round % 2 ? a : b).data()); // fades
        for (int n = 0; n < 500; ++n)
            wrapper.processSample(0.1);
        wrapper.submit(round % 2 ? b.data() : c.data());
        for (int n = 0; n < 500; ++n)
            wrapper.processSample(0.1);
        smoother.setTarget(0, round % 2 ? 0.0f : 1.0f);
        for (int n = 0; n < 2000; ++n)
            smoother.processSample(0.1);
    }
    EXPECT_EQ(allocations.load(), before);

    // The counter does count.
    std::vector<double> probe(16);
    // The vector's buffer comes through operator new, proving the counter would have caught an
    // allocation.
    EXPECT_GT(allocations.load(), before);
}

} // namespace
} // namespace tarvex
