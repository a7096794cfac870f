/*
 * Tests the first-order and biquadratic filter sections on their own. It covers a biquad's
 * response and DC gain, its gain() figure from coefficient ratios and root radii, the first-order
 * section's difference equation, history and reset, and the text dumps of both transfer functions.
 * Each section is designed from analog coefficients through bilinearTransform.
 */
#include "dsp/filters/BilinearFilter.h"
#include "dsp/filters/BiquadraticFilter.h"
#include "dsp/filters/BilinearTransform.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarvex {
namespace {

// Writes the listed coefficients, in ascending powers, into the analog arrays, then transforms
// them at fs into the digital arrays.
template <typename Section>
void design(Section& section, std::initializer_list<double> den, std::initializer_list<double> num, float fs)
{
    int k = 0;
    for (double v : den)
        section.analogDenominator[k++] = v;
    k = 0;
    for (double v : num)
        section.analogNumerator[k++] = v;
    bilinearTransform(section.analogDenominator.getData(), section.analogNumerator.getData(),
                      section.digitalDenominator.getData(), section.digitalNumerator.getData(), section.order, fs);
}

TEST(BiquadraticFilter, ResponseAtZeroIsTheDcGainInDecibels)
{
    TBiquadraticFilter<double> biquad;
    design(biquad, {4.0e6, 3000.0, 1.0}, {1.0e6, 50.0, 0.3}, 44100.0f);
    const double* b = biquad.digitalNumerator.getData();
    const double* a = biquad.digitalDenominator.getData();
    // DC is z = 1, where each polynomial is the sum of its coefficients.
    const double dc = (b[0] + b[1] + b[2]) / (a[0] + a[1] + a[2]);
    EXPECT_NEAR(biquad.responseAt(true, 0.0), 20.0 * std::log10(std::abs(dc)), 1e-9);
    EXPECT_NEAR(biquad.responseAt(false, 0.0), std::abs(dc), 1e-9);

    // And at any frequency it is the magnitude of the digital response.
    for (double omega : {0.01, 0.3, 1.0, 2.5})
        EXPECT_NEAR(biquad.responseAt(false, omega), std::abs(testing_support::sectionResponse(biquad, omega)), 1e-9);
}

TEST(BiquadraticFilter, GainIsTheConstantRatioWithoutSAndS2Terms)
{
    TBiquadraticFilter<double> biquad;
    design(biquad, {8.0, 3.0, 1.0}, {2.0, 0.0, 0.0}, 44100.0f);
    // With no s or s² terms the gain is the numerator constant over the denominator constant: 2 /
    // 8 = 0.25.
    EXPECT_DOUBLE_EQ(biquad.gain(), 0.25);
}

TEST(BiquadraticFilter, GainFromRootRadii)
{
    TBiquadraticFilter<double> biquad;
    // Zeros at −300 and −40000, poles at −100 and −2000; leading coefficient 2.
    design(biquad, {100.0 * 2000.0, 2100.0, 1.0}, {2.0 * 300.0 * 40000.0, 2.0 * 40300.0, 2.0}, 44100.0f);
    // 2 × max(1, 300/100) × max(1, 40000/2000) = 2 × 3 × 20 = 120.
    EXPECT_NEAR(biquad.gain(), 2.0 * std::max(1.0, 300.0 / 100.0) * std::max(1.0, 40000.0 / 2000.0), 1e-9);
    // One zero (−300) against the first pole radius, no leading factor.
    design(biquad, {100.0 * 2000.0, 2100.0, 1.0}, {300.0, 1.0, 0.0}, 44100.0f);
    EXPECT_NEAR(biquad.gain(), 300.0 / 100.0, 1e-9);
}

TEST(BilinearFilterExtended, RunsItsDifferenceEquationAndKeepsTwoSamples)
{
    TBilinearFilterExtended<double> section;
    design(section, {1.0, 1e-4}, {1.0, 0.0}, 48000.0f);
    const double b0 = section.digitalNumerator[0], b1 = section.digitalNumerator[1], a1 = section.digitalDenominator[1];

    double x1 = 0.0, y1 = 0.0;
    const double input[] = {1.0, -0.5, 0.25, 3.0, 0.0};
    for (double x : input)
    {
        const double expected = b0 * x + b1 * x1 - a1 * y1;
        const double previousY = y1;
        EXPECT_DOUBLE_EQ(section.processSample(x), expected);
        // After each call, index 2 of each history holds the previous call's output and input.
        EXPECT_EQ(section.outputHistory[2], previousY);
        EXPECT_EQ(section.inputHistory[2], x1);
        x1 = x;
        y1 = expected;
    }
    EXPECT_DOUBLE_EQ(section.gain(), 1.0);
    EXPECT_EQ(section.responseAt(true, 0.5), 0.0);

    // Resetting must clear every history slot and leave the coefficients as they are.
    section.resetState();
    for (int k = 0; k <= 2; ++k)
        EXPECT_EQ(section.inputHistory[k] + section.outputHistory[k], 0.0);
    EXPECT_NE(section.digitalNumerator[0], 0.0) << "resetting keeps the coefficients";
}

TEST(FilterCoefficients, TextDumpsLayOutTheTransferFunction)
{
    TBilinearFilterExtended<double> section;
    // With fs = 1, 1/(2 + 0.5s) transforms to (1 + z⁻¹)/(3 + z⁻¹), so b0 = b1 = a1 = 1/3.
    design(section, {2.0, 0.5}, {1.0, 0.0}, 1.0f);

    const std::string digital = section.toDigitalString().toStdString();
    const std::string prefix = "Digital Filter TF = ";
    const std::string numerator = "0.333333 + 0.333333*z^-1";
    const std::string denominator = "1.000000 + 0.333333*z^-1";
    EXPECT_EQ(digital, "\n" + std::string(prefix.size(), ' ') + numerator + "\n" + prefix + std::string(denominator.size(), '-') + "\n"
                           + std::string(prefix.size(), ' ') + denominator + "\n");

    const std::string analog = section.toAnalogString().toStdString();
    const std::string aPrefix = "Analog Filter TF = ";
    // The analog gain is N(0)/D(0) = 1/2.
    EXPECT_EQ(analog, "\n" + std::string(aPrefix.size(), ' ') + "1.000000 + 0*s\n" + aPrefix + std::string(21, '-')
                          + " Gain = 0.500000\n" + std::string(aPrefix.size(), ' ') + "2.000000 + 0.500000*s\n");

    TBiquadraticFilter<double> biquad;
    design(biquad, {1.0, 2.0, 3.0e6}, {4.0, 0.0, 1.0}, 1.0f);
    // The large s² coefficient 3e6 is expected in exponent form.
    EXPECT_NE(biquad.toAnalogString(String("g")).toStdString().find("1.000000 + 2.000000*s + 3.000000e+06*s^2\n"), std::string::npos);
}

} // namespace
} // namespace tarvex
