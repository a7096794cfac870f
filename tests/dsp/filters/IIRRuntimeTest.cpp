/*
 * Tests the IIR filter runtime in three layers. A plain third-order IIRFilter is checked against a
 * hand-written difference equation and for what setSampleRate and reset keep or clear.
 * CornerFilter, a ParametricIIRFilter that counts its redesigns and records its change hook, shows
 * when setParameter recomputes coefficients. FilterParameterChangeSmoother wrapped around
 * CornerFilter is then checked for its glide rule and stop point, its update interval at several
 * sample rates, output that matches a reference filter fed the same parameter path, and targets it
 * ignores.
 */
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/filters/IIRFilter.h"
#include "dsp/filters/ParametricIIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

// A second-order low-pass whose corner follows parameter 0 (100 Hz … 10 kHz) and Q parameter 1.
class CornerFilter : public ParametricIIRFilter<double, 2, 2>
{
public:
    // Designs once in the constructor so coefficients exist before the first sample; this already
    // counts one update, so tests compare against updates read after construction, not against
    // zero.
    explicit CornerFilter(float fs) : ParametricIIRFilter<double, 2, 2>(fs) { updateCoefficients(); }

    void updateCoefficients() override
    {
        ++updates;
        // Parameter 0 maps exponentially to the corner in rad/s: 0 gives 100 Hz, 0.5 gives
        // 100·100^0.5 = 1 kHz (w ≈ 6283), 1 gives 10 kHz.
        const double w = 2.0 * M_PI * 100.0 * std::pow(100.0, parameters[0]);
        // Q runs from 0.3 to 1.3 over parameter 1 in [0, 1], so w / q stays finite for any
        // non-negative parameter.
        const double q = 0.3 + parameters[1];
        // Analog low-pass w² / (s² + (w/q)s + w²), coefficients in ascending powers of s as
        // setAnalogCoefficients takes them.
        const double den[3] = {w * w, w / q, 1.0};
        const double num[3] = {w * w, 0.0, 0.0};
        setAnalogCoefficients(den, num);
    }

    void onParameterChange(int index, float value) override
    {
        hookIndex = index;
        // True only while the stored value still differs from the incoming one, which reveals
        // whether the hook ran before the store; the test relies on 0.1 differing from the stored
        // 0.5.
        hookSawOldValue = parameters[index] != value;
    }

    int updates = 0;
    int hookIndex = -1;
    bool hookSawOldValue = false;
};

// The reference never divides by a[0], so the match also requires the digital denominator to come
// back with a[0] equal to 1.
TEST(IIRFilter, TransposedDirectFormIIMatchesTheDifferenceEquation)
{
    IIRFilter<double, 3> filter(44100.0f);
    const double den[4] = {1.0e12, 3.0e8, 2.0e4, 1.0};
    const double num[4] = {2.0e11, 5.0e7, 10.0, 0.0};
    filter.setAnalogCoefficients(den, num);
    const double* a = filter.getDigitalDenominator();
    const double* b = filter.getDigitalNumerator();

    std::vector<double> x(64), y(64);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = std::sin(0.37 * n) + (n == 3 ? 1.0 : 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double acc = 0.0;
        // Terms with k > n are skipped, treating input and output before n = 0 as zero, as a fresh
        // filter's state does.
        for (int k = 0; k <= 3; ++k)
            if (n >= static_cast<size_t>(k))
                acc += b[k] * x[n - k] - (k > 0 ? a[k] * y[n - k] : 0.0);
        y[n] = acc;
        // Relative tolerance: 1e-12 near zero, growing with |y[n]| for larger outputs.
        EXPECT_NEAR(filter.processSample(x[n]), y[n], 1e-12 * (1.0 + std::abs(y[n]))) << n;
    }
}

TEST(IIRFilter, UnchangedSampleRateKeepsCoefficientsAndState)
{
    IIRFilter<double, 1> filter(48000.0f);
    const double den[2] = {1.0, 1e-4};
    const double num[2] = {1.0, 0.0};
    filter.setAnalogCoefficients(den, num);
    filter.processSample(1.0);
    const double b0 = filter.getDigitalNumerator()[0];

    IIRFilter<double, 1> twin(48000.0f);
    twin.setAnalogCoefficients(den, num);
    twin.processSample(1.0);

    // Setting the same rate must be a no-op: the coefficient stays bitwise equal and the next
    // output equals that of a twin that never saw setSampleRate.
    filter.setSampleRate(48000.0f);
    EXPECT_EQ(filter.getDigitalNumerator()[0], b0);
    EXPECT_EQ(filter.processSample(0.0), twin.processSample(0.0)) << "state untouched";

    // A new rate redesigns the digital coefficients from the stored analog ones, which stay as
    // given.
    filter.setSampleRate(96000.0f);
    EXPECT_NE(filter.getDigitalNumerator()[0], b0);
    EXPECT_EQ(filter.getAnalogDenominator()[1], 1e-4);

    filter.reset();
    EXPECT_EQ(filter.processSample(0.0), 0.0);
}

TEST(ParametricIIRFilter, RecomputesOnlyWhenAsked)
{
    CornerFilter filter(44100.0f);
    EXPECT_EQ(filter.getParameter(0), 0.5f);
    EXPECT_EQ(filter.getParameter(1), 0.5f);
    const int before = filter.updates;
    const double b0 = filter.getDigitalNumerator()[0];

    // The middle argument chooses whether to redesign; with false the value is stored with neither
    // the hook nor updateCoefficients running.
    filter.setParameter(0, false, 0.9f);
    EXPECT_EQ(filter.getParameter(0), 0.9f);
    EXPECT_EQ(filter.updates, before);
    EXPECT_EQ(filter.hookIndex, -1);
    EXPECT_EQ(filter.getDigitalNumerator()[0], b0);

    filter.setParameter(1, true, 0.1f);
    EXPECT_EQ(filter.updates, before + 1);
    EXPECT_EQ(filter.hookIndex, 1);
    EXPECT_TRUE(filter.hookSawOldValue) << "the hook runs before the value is stored";
    EXPECT_NE(filter.getDigitalNumerator()[0], b0);

    // Indices 2 and -1 fall outside the filter's two parameters.
    filter.setParameter(2, true, 0.3f);
    filter.setParameter(-1, true, 0.3f);
    EXPECT_EQ(filter.updates, before + 1) << "indices out of range are ignored";
}

using Smoother = FilterParameterChangeSmoother<double, CornerFilter>;

// Each update moves the parameter as p ← 0.99·p + 0.01·target; from 0.5 to 1.0 the gap is
// 0.5·0.99ⁿ, which drops under 0.001 after about 619 updates, and the smoother then stops without
// writing the target itself.
TEST(FilterParameterChangeSmoother, GlidesOnePercentPerUpdateAndStopsWithoutSnapping)
{
    Smoother smoother(std::make_unique<CornerFilter>(44100.0f));
    EXPECT_FALSE(smoother.isActive());
    EXPECT_EQ(smoother.getUpdateInterval(), 1);
    EXPECT_EQ(smoother.getTarget(0), 0.5f);

    smoother.setTarget(0, 1.0f);
    EXPECT_TRUE(smoother.isActive());
    float expected = 0.5f;
    int updates = 0;
    while (smoother.isActive())
    {
        const int before = smoother.getFilter().updates;
        smoother.processSample(0.0);
        // Recomputed in float each step so ASSERT_EQ can demand an exact match with the filter's
        // stored parameter.
        expected = (1.0f - 0.01f) * expected + 0.01f * 1.0f;
        ++updates;
        ASSERT_EQ(smoother.getFilter().getParameter(0), expected) << updates;
        ASSERT_EQ(smoother.getFilter().updates, before + 1) << "one redesign per update";
        // Bounds the loop in case the smoother never becomes inactive.
        ASSERT_LT(updates, 10000);
    }
    EXPECT_LE(std::fabs(expected - 1.0f), 0.001f);
    EXPECT_GT(std::fabs(expected - 1.0f), 0.0f) << "the last value stands";
    // The step before the last was still outside the threshold.
    EXPECT_GT(std::fabs((expected - 0.01f) / 0.99f - 1.0f), 0.001f);
    // Parameter 1 was already at its target and did not move.
    EXPECT_EQ(smoother.getFilter().getParameter(1), 0.5f);

    const int updatesAfterStop = smoother.getFilter().updates;
    smoother.processSample(0.0);
    EXPECT_EQ(smoother.getFilter().updates, updatesAfterStop);
}

TEST(FilterParameterChangeSmoother, UpdatesEverySecondSampleAt88200)
{
    Smoother smoother(std::make_unique<CornerFilter>(44100.0f));
    // Forwards the rate to the wrapped filter and doubles the interval, since 88200 is twice
    // 44100.
    smoother.setSampleRate(88200.0f);
    EXPECT_EQ(smoother.getUpdateInterval(), 2);
    EXPECT_EQ(smoother.getFilter().getSampleRate(), 88200.0f);

    smoother.setTarget(1, 0.0f);
    std::vector<float> values;
    for (int n = 0; n < 6; ++n)
    {
        smoother.processSample(0.0);
        values.push_back(smoother.getFilter().getParameter(1));
    }
    // The first sample after setTarget updates, then every second one: values change at samples 0,
    // 2, 4 and hold at 1 and 3.
    EXPECT_LT(values[0], 0.5f);
    EXPECT_EQ(values[1], values[0]);
    EXPECT_LT(values[2], values[1]);
    EXPECT_EQ(values[3], values[2]);
    EXPECT_LT(values[4], values[3]);

    // 352800 is eight times 44100, giving an interval of 8; 22050 is below 44100 and still gives
    // 1.
    smoother.setSampleRate(352800.0f);
    EXPECT_EQ(smoother.getUpdateInterval(), 8);
    smoother.setSampleRate(22050.0f);
    EXPECT_EQ(smoother.getUpdateInterval(), 1);
}

TEST(FilterParameterChangeSmoother, FiltersWithTheGlidingParameters)
{
    Smoother smoother(std::make_unique<CornerFilter>(44100.0f));
    CornerFilter reference(44100.0f);
    smoother.setTarget(0, 0.0f);
    for (int n = 0; n < 200; ++n)
    {
        const double x = std::sin(0.05 * n);
        const double y = smoother.processSample(x);
        // The reference follows the same parameter path, updated before filtering.
        reference.setParameter(1, false, smoother.getFilter().getParameter(1));
        // Parameter 1 is stored without a redesign so that one redesign, on parameter 0, covers
        // both, as the smoother's single update per sample does.
        reference.setParameter(0, true, smoother.getFilter().getParameter(0));
        ASSERT_DOUBLE_EQ(y, reference.processSample(x)) << n;
    }
}

TEST(FilterParameterChangeSmoother, IgnoresNanTargets)
{
    Smoother smoother(std::make_unique<CornerFilter>(44100.0f));
    // Neither a NaN target nor index 5, outside the two parameters, starts a glide.
    smoother.setTarget(0, NAN);
    EXPECT_FALSE(smoother.isActive());
    smoother.setTarget(5, 1.0f);
    EXPECT_FALSE(smoother.isActive());
}

} // namespace
} // namespace tarvex
