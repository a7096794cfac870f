/*
 * Checks the filter stages that model the analog input and coupling networks. Each stage exposes
 * analog and digital polynomial coefficients and runs sample by sample. The helpers evaluate a
 * polynomial at a complex point, take the DC gain from sums of the digital coefficients, and
 * compare a running filter's demodulated output against the analog transfer function at the
 * bilinear-warped frequency. The tests cover DC behaviour, where source resistance appears in the
 * coefficients, the gain taper's limits and parameter smoothing.
 */
#include "product/TarvexInputNetwork.h"
#include "product/TarvexInterstage12.h"
#include "product/TarvexInterstage23.h"
#include "product/TarvexInterstage34.h"

#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/filters/PotentiometerTaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>

namespace tarvex {
namespace {

using Complex = std::complex<double>;

// Horner's rule with p[0] as the constant term. For order 1, p = {1, 2}, v = 3: r = 2, then 2·3 +
// 1 = 7.
Complex evaluate(const double* p, int order, Complex v)
{
    Complex r = 0.0;
    for (int k = order; k >= 0; --k)
        r = r * v + p[k];
    return r;
}

template <int N>
double digitalDcGain(const IIRFilter<double, N>& filter)
{
    // At z = 1 every power of z is 1, so H(1) is the numerator sum divided by the denominator sum.
    double a = 0.0, b = 0.0;
    for (int k = 0; k <= N; ++k)
    {
        a += filter.getDigitalDenominator()[k];
        b += filter.getDigitalNumerator()[k];
    }
    return b / a;
}

// The digital filter, run sample by sample on a sine, against H(j·2fs·tan(ω/2)):
// after a second of settling, one second of output is demodulated at ω.
template <int N>
void expectRunsItsAnalogResponse(IIRFilter<double, N>& filter)
{
    const float fs = filter.getSampleRate();
    // One second of samples, for example 44100 at 44.1 kHz. The first second settles and the
    // second is measured.
    const int length = static_cast<int>(fs);
    for (double hz : {30.0, 300.0, 3000.0, 15000.0})
    {
        filter.reset();
        const double omega = 2.0 * M_PI * hz / fs;
        Complex measured = 0.0;
        for (int n = 0; n < 2 * length; ++n)
        {
            const double y = filter.processSample(std::sin(omega * n));
            if (n >= length)
                measured += y * std::polar(2.0 / length, -omega * n);
        }
        // The bilinear transform maps digital ω to analog 2·fs·tan(ω/2), so the analog response is
        // compared at the warped frequency.
        const Complex s(0.0, 2.0 * fs * std::tan(omega / 2.0));
        const Complex expected = evaluate(filter.getAnalogNumerator(), N, s) / evaluate(filter.getAnalogDenominator(), N, s);
        // sin(ωn) = Im e^{jωn}, so the demodulated value is −j·H.
        EXPECT_LT(std::abs(measured - Complex(0.0, -1.0) * expected), 1e-3 * std::abs(expected)) << hz << " Hz";
    }
}

TEST(TarvexInputNetwork, PassesDcThroughTheDividerAndRollsOffAbove)
{
    TarvexInputNetwork input(44100.0f);
    EXPECT_EQ(input.Rsrc, 5000.0);
    // The s coefficient grows with source resistance: 1.602e-4·5000 + 10.2 = 11.001.
    EXPECT_NEAR(input.getAnalogDenominator()[1], 1.602e-4 * 5000.0 + 10.2, 1e-12);
    // A divider of 1 MΩ against 5 kΩ gives a DC gain of about 0.995.
    EXPECT_NEAR(digitalDcGain(input), 1e6 / (1e6 + 5000.0), 1e-12);
    expectRunsItsAnalogResponse(input);
}

TEST(CouplingNetworks, BlockDc)
{
    TarvexInterstage12 network12(44100.0f, 4699.75);
    TarvexInterstage23 network23(44100.0f, 11996.1);
    TarvexInterstage34 network34(44100.0f, 9998.5);
    // A zero constant term in the numerator makes H(0) = 0 exactly.
    EXPECT_EQ(network12.getAnalogNumerator()[0], 0.0);
    EXPECT_EQ(network23.getAnalogNumerator()[0], 0.0);
    EXPECT_EQ(network34.getAnalogNumerator()[0], 0.0);
    EXPECT_NEAR(digitalDcGain(network12), 0.0, 1e-12);
    EXPECT_NEAR(digitalDcGain(network23), 0.0, 1e-12);
    EXPECT_NEAR(digitalDcGain(network34), 0.0, 1e-12);
    expectRunsItsAnalogResponse(network12);
    expectRunsItsAnalogResponse(network23);
    expectRunsItsAnalogResponse(network34);
}

TEST(CouplingNetworks, SourceResistanceEntersTheDenominatorOnly)
{
    TarvexInterstage23 light(44100.0f, 0.0);
    TarvexInterstage23 loaded(44100.0f, 20000.0);
    EXPECT_EQ(light.getAnalogNumerator()[1], loaded.getAnalogNumerator()[1]);
    // Source resistance adds linearly to the denominator: 20 kΩ adds 2e-5 to the s coefficient and
    // 4.4e-9 to s², while the numerator stays the same.
    EXPECT_NEAR(loaded.getAnalogDenominator()[1] - light.getAnalogDenominator()[1], 1e-9 * 20000.0, 1e-15);
    EXPECT_NEAR(loaded.getAnalogDenominator()[2] - light.getAnalogDenominator()[2], 2.2e-13 * 20000.0, 1e-20);

    TarvexInterstage34 open(44100.0f, 0.0);
    // With zero source resistance the s³ term vanishes, so this network's order drops by one.
    EXPECT_EQ(open.getAnalogDenominator()[3], 0.0) << "without Rsrc the 5 nF node is driven directly";
}

// The Gain potentiometer's legs, recovered from the coefficients: b1 = 2.2e-4·Ra, b2 = 1.034e-13·Ra·Rb.
TEST(TarvexInterstage12, GainTaperNeverShortsALeg)
{
    for (float gain : {0.0f, 0.5f, 1.0f})
    {
        TarvexInterstage12 network(44100.0f, 4699.75);
        network.setParameter(TarvexInterstage12::gain, true, gain);
        const double Ra = network.getAnalogNumerator()[1] / 2.2e-4;
        const double Rb = network.getAnalogNumerator()[2] / (1.034e-13 * Ra);
        // 0.005 and 0.995 in single precision: within a hundredth of an ohm of 5 kΩ.
        EXPECT_GE(Ra, 4999.99) << gain;
        EXPECT_GE(Rb, 4999.99) << gain;
        EXPECT_NEAR(Ra + Rb, 1e6, 1e-3);
        // Ra must equal the tapered position times the 1 MΩ track, with Rb taking the remainder.
        EXPECT_NEAR(Ra, static_cast<double>(logarithmicTaper(gain)) * 1e6, 1e-6);
    }
}

TEST(TarvexInterstage12, GainGlidesThroughTheSmoother)
{
    using Smoother = FilterParameterChangeSmoother<double, ParametricIIRFilter<double, 3, 1>>;
    Smoother smoother(std::make_unique<TarvexInterstage12>(88200.0f, 4699.75));
    // Coefficients are recomputed every second sample at 88.2 kHz.
    EXPECT_EQ(smoother.getUpdateInterval(), 2);
    EXPECT_EQ(smoother.getTarget(0), 0.5f);
    const double b1Before = smoother.getFilter().getAnalogNumerator()[1];

    smoother.setTarget(0, 1.0f);
    smoother.processSample(0.0);
    const float first = smoother.getFilter().getParameter(0);
    // Each update moves 1 % of the remaining distance: 0.495 + 0.01 = 0.505.
    EXPECT_EQ(first, 0.99f * 0.5f + 0.01f * 1.0f);
    EXPECT_GT(smoother.getFilter().getAnalogNumerator()[1], b1Before) << "coefficients follow each update";

    int samples = 1;
    // The cap ends the loop if the smoother never settles, so the test fails instead of hanging.
    while (smoother.isActive() && samples < 100000)
    {
        smoother.processSample(0.0);
        ++samples;
    }
    EXPECT_FALSE(smoother.isActive());
    EXPECT_NEAR(smoother.getFilter().getParameter(0), 1.0f, 0.001f);
    // About 690 updates of 1 %, every second sample at 88.2 kHz.
    EXPECT_GT(samples, 2 * 600);
    EXPECT_LT(samples, 2 * 800);
}

} // namespace
} // namespace tarvex
