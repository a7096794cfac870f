/*
 * Tests the bilinear transform and the polynomial root finder. The transform is checked against
 * the closed form of a first-order low-pass. For orders one to nine it is also checked against the
 * analog response at warped frequencies and against the DC gain. The root finder is checked on
 * table cases for the root count, the roots that must come first, the layout of conjugate pairs,
 * and the rejection of non-finite input.
 */
#include "dsp/filters/BilinearTransform.h"
#include "dsp/filters/PolynomialRoots.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tarvex {
namespace {

using namespace testing_support;

TEST(BilinearTransform, FirstOrderLowPassHasItsClosedForm)
{
    const double tau = 1e-4;
    const float fs = 48000.0f;
    const double den[2] = {1.0, tau};
    const double num[2] = {1.0, 0.0};
    double a[2], b[2];
    bilinearTransform(den, num, a, b, 1, fs);

    // With den = 1 + τs, c = 2·fs·τ = 2 × 48000 × 1e-4 = 9.6, so b0 = b1 = 1/10.6 and a1 =
    // −8.6/10.6.
    const double c = 2.0 * fs * tau;
    // a0 is expected to be normalised to exactly 1, hence EXPECT_EQ.
    EXPECT_EQ(a[0], 1.0);
    EXPECT_NEAR(b[0], 1.0 / (1.0 + c), 1e-15);
    EXPECT_NEAR(b[1], 1.0 / (1.0 + c), 1e-15);
    EXPECT_NEAR(a[1], (1.0 - c) / (1.0 + c), 1e-15);
}

// Every order (the fixed ones and the generic path) against the analog
// response at the warped frequency, plus a0 = 1 and the DC gain N(0)/D(0).
// Direct-form coefficients of high order lose digits to cancellation near
// z = 1, hence the tolerance that widens with the order.
TEST(BilinearTransform, MatchesTheAnalogResponseAtEveryOrder)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> cornerHz(100.0, 8000.0);
    for (int order = 1; order <= 9; ++order)
    {
        std::vector<Complex> poles, zeros;
        for (int k = 0; k < order; ++k)
        {
            poles.push_back(-2.0 * M_PI * cornerHz(random));
            // Odd k keeps the corner and even k divides it by ten, so the zeros range from 10 Hz
            // to 8 kHz.
            zeros.push_back(-2.0 * M_PI * cornerHz(random) * (k % 2 ? 1.0 : 0.1));
        }
        // Leading factors of 3 and 0.5 keep the polynomials from being monic.
        const std::vector<double> den = polynomialFromRoots(poles, 3.0);
        const std::vector<double> num = polynomialFromRoots(zeros, 0.5);
        std::vector<double> a(order + 1), b(order + 1);
        const float fs = 48000.0f;
        bilinearTransform(den.data(), num.data(), a.data(), b.data(), order, fs);
        const double tolerance = order <= 3 ? 1e-10 : order <= 6 ? 1e-7 : 1e-4;

        SCOPED_TRACE(order);
        EXPECT_EQ(a[0], 1.0);
        // At DC, z = 1, each digital polynomial is the sum of its coefficients, and s = 0 maps to
        // z = 1. So sumB / sumA must equal N(0)/D(0).
        double sumA = 0.0, sumB = 0.0;
        for (int k = 0; k <= order; ++k)
        {
            sumA += a[k];
            sumB += b[k];
        }
        EXPECT_NEAR(sumB / sumA, num[0] / den[0], tolerance * std::abs(num[0] / den[0]));
        for (double omega : testFrequencies(fs, 40))
        {
            const Complex expected = warpedAnalogResponse(den.data(), num.data(), order, omega, fs);
            const Complex got = digitalResponse(a.data(), b.data(), order, omega);
            EXPECT_LT(std::abs(got - expected), tolerance * std::abs(expected)) << "omega " << omega;
        }
    }
}

struct RootCase
{
    const char* name;
    std::vector<double> coefficients; // ascending
    std::vector<Complex> firstRoots;  // must be written first, in this order
    std::vector<Complex> allRoots;    // in any order
    double tolerance = 1e-7;          // relative; a multiple root is only as sharp as ε^(1/multiplicity)
};

class PolynomialRootsTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(PolynomialRootsTest, FindsTheKnownRoots)
{
    const RootCase& c = GetParam();
    const int degree = static_cast<int>(c.coefficients.size()) - 1;
    // Two doubles per root, real then imaginary, with room for at least one root. The slots are
    // pre-filled with 99 so an unwritten slot cannot match an expected root.
    std::vector<double> roots(2 * std::max(degree, 1), 99.0);
    // Starts at −1 so the count check fails if polynomialRoots never writes it.
    int count = -1;
    ASSERT_TRUE(polynomialRoots(c.coefficients.data(), roots.data(), degree, &count));
    ASSERT_EQ(count, static_cast<int>(c.allRoots.size()));

    for (size_t i = 0; i < c.firstRoots.size(); ++i)
    {
        EXPECT_EQ(roots[2 * i], c.firstRoots[i].real()) << i;
        EXPECT_EQ(roots[2 * i + 1], c.firstRoots[i].imag()) << i;
    }
    std::vector<Complex> remaining = c.allRoots;
    // Each root found is matched to the nearest expected root still remaining, which is then
    // removed, so each copy of a repeated root must be found separately.
    for (int i = 0; i < count; ++i)
    {
        const Complex r(roots[2 * i], roots[2 * i + 1]);
        auto nearest = std::min_element(remaining.begin(), remaining.end(),
                                        [&](Complex x, Complex y) { return std::abs(x - r) < std::abs(y - r); });
        // The 1 + |root| factor turns the bound into an absolute one for roots at or near 0.
        EXPECT_LT(std::abs(*nearest - r), c.tolerance * (1.0 + std::abs(*nearest))) << "root " << r;
        remaining.erase(nearest);
    }
}

std::vector<double> fromRoots(std::vector<Complex> roots, double leading = 1.0)
{
    return polynomialFromRoots(roots, leading);
}

const Complex j(0.0, 1.0);

// For example, VanishingHighTermsLowerTheDegree passes 6 − 5x + x² padded to nominal degree 4 and
// expects count 2 with roots 2 and 3. ConstantHasNoRoots has a zero leading term and expects count
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolynomialRootsTest,
    ::testing::Values(
        // Two vanishing low coefficients: exactly 0 twice, written first.
        RootCase{"TwoZerosFirst", fromRoots({0.0, 0.0, -2.0, -5.0, -1.0 + 3.0 * j, -1.0 - 3.0 * j}), {0.0, 0.0},
                 {0.0, 0.0, -2.0, -5.0, -1.0 + 3.0 * j, -1.0 - 3.0 * j}},
        RootCase{"VanishingHighTermsLowerTheDegree", {6.0, -5.0, 1.0, 0.0, 0.0}, {}, {2.0, 3.0}},
        RootCase{"ConstantHasNoRoots", {4.0, 0.0}, {}, {}},
        RootCase{"Linear", {3.0, 2.0}, {-1.5}, {-1.5}},
        RootCase{"QuadraticRealRoots", {6.0, -5.0, 1.0}, {3.0, 2.0}, {3.0, 2.0}},
        // Closed form: the first root carries the negative imaginary part.
        RootCase{"QuadraticComplexPair", {5.0, 2.0, 1.0}, {-1.0 - 2.0 * j, -1.0 + 2.0 * j}, {-1.0 - 2.0 * j, -1.0 + 2.0 * j}},
        RootCase{"RealAudioPoles", fromRoots({-125.0, -2400.0, -31000.0, -9.0e4, -700.0, -15.0}, 2.5e-19), {},
                 {-125.0, -2400.0, -31000.0, -9.0e4, -700.0, -15.0}},
        RootCase{"ComplexAndRealMix", fromRoots({-300.0 + 2000.0 * j, -300.0 - 2000.0 * j, -50.0, 4.0, -8000.0 + 100.0 * j, -8000.0 - 100.0 * j}), {},
                 {-300.0 + 2000.0 * j, -300.0 - 2000.0 * j, -50.0, 4.0, -8000.0 + 100.0 * j, -8000.0 - 100.0 * j}},
        RootCase{"RepeatedRoot", fromRoots({-1.0, -1.0, -1.0, 2.0}), {}, {-1.0, -1.0, -1.0, 2.0}, 1e-4}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return info.param.name; });

// A root with a non-zero imaginary part must be followed by one with the same real part and the
// opposite imaginary part. The extra ++i then skips that partner.
TEST(PolynomialRoots, ComplexRootsComeAsAdjacentConjugatePairs)
{
    const std::vector<double> p = fromRoots({-1.0 + 4.0 * j, -1.0 - 4.0 * j, -2.0 + 1.0 * j, -2.0 - 1.0 * j, -3.0});
    double roots[10];
    int count = 0;
    ASSERT_TRUE(polynomialRoots(p.data(), roots, 5, &count));
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i)
    {
        if (roots[2 * i + 1] == 0.0)
            continue;
        ASSERT_LT(i + 1, count);
        EXPECT_EQ(roots[2 * i], roots[2 * i + 2]);
        EXPECT_EQ(roots[2 * i + 1], -roots[2 * i + 3]);
        ++i;
    }
}

TEST(PolynomialRoots, GivesUpOnNonFiniteInput)
{
    const double p[5] = {1.0, NAN, 2.0, 3.0, 1.0};
    double roots[8];
    // A NaN coefficient must make polynomialRoots return false; the count argument is left out
    // here.
    EXPECT_FALSE(polynomialRoots(p, roots, 4));
}

} // namespace
} // namespace tarvex
