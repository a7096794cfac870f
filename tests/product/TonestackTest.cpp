/*
 * Checks the tone stack's analog transfer function H(s) = B(s)/A(s) and the factorised filter the
 * preamp runs from it. The first group sets the six controls through apply and reads back the
 * s-domain coefficient arrays. It compares them with reference values, with a closed form for a0
 * and with a known numerator zero, and it also pins the shape switch and the potentiometer tapers.
 * The second group wraps a stack in FilterFactorizerWrapper and compares the product of its
 * sections' responses with the direct sixth-order design and with H(s) on a log frequency grid. It
 * then checks how a control change is taken while audio runs.
 */
#include "product/TarvexTonestack.h"

#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/PotentiometerTaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

using Complex = std::complex<double>;

// |value − reference| within half a unit of the reference's last digit.
::testing::AssertionResult agreesTo(int digits, double value, double reference)
{
    // The unit is one step in the digit-th significant place of the reference. Example: reference
    // 9.721736e11 with 8 digits gives floor(log10) = 11 and a unit of 1e4, so values within 5000
    // pass. The 1e-9 slack keeps a difference of exactly half a unit, after rounding in doubles,
    // from failing.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(reference))) - digits + 1);
    if (std::fabs(value - reference) <= 0.5 * unit * (1.0 + 1e-9))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << value << " differs from " << reference << " in the first " << digits << " digits";
}

struct Controls
{
    // Knob positions from 0 to 1, in the parameter index order 0 to 5 that apply relies on.
    float bass, loMids, hiMids, treble, volume, shape;
};

void apply(TarvexTonestack& stack, const Controls& c)
{
    // The array order must match the parameter indices, because the loop passes i straight to
    // setParameter.
    const float values[6] = {c.bass, c.loMids, c.hiMids, c.treble, c.volume, c.shape};
    for (int i = 0; i < 6; ++i)
        stack.setParameter(i, true, values[i]);
}

struct ReferenceRow
{
    Controls controls;
    double Rsrc;
    // Denominator coefficients a0 to a6, lowest power of s first, as getAnalogDenominator returns
    // them.
    double a[7];
    double b[4]; // b2 … b5
};

TEST(TarvexTonestack, ReproducesTheReferenceCoefficients)
{
    const ReferenceRow rows[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}, 10000.0,
         {9.721736e11, 1.4767177e11, 4.8289643e8, 362633.49, 75.74948, 0.0032903796, 1.9101501e-10},
         {6445128.8, 2662.4648, 0.45876839, 2.2469252e-5}},
        {{1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, 5000.0,
         {1.3565442e12, 2.1628329e11, 1.6096195e9, 1195710.2, 213.05908, 0.010249927, 4.9901429e-11},
         {1.2741825e8, 26849.071, 18.47422, 4.6019732e-5}},
    };
    for (const ReferenceRow& row : rows)
    {
        TarvexTonestack stack(44100.0f, row.Rsrc);
        apply(stack, row.controls);
        // Eight significant digits for each coefficient, so coefficients spanning about twenty-two
        // decades each get their own tolerance instead of one absolute bound.
        for (int k = 0; k <= 6; ++k)
            EXPECT_TRUE(agreesTo(8, stack.getAnalogDenominator()[k], row.a[k])) << "a" << k;
        for (int k = 2; k <= 5; ++k)
            EXPECT_TRUE(agreesTo(8, stack.getAnalogNumerator()[k], row.b[k - 2])) << "b" << k;
        // Only the s^2 to s^5 terms are present, which gives a double zero at s = 0 and degree
        // five, so these three entries must be exactly zero and not merely small.
        EXPECT_EQ(stack.getAnalogNumerator()[0], 0.0);
        EXPECT_EQ(stack.getAnalogNumerator()[1], 0.0);
        EXPECT_EQ(stack.getAnalogNumerator()[6], 0.0);
    }
}

TEST(TarvexTonestack, DefaultsAreTheMiddleOfEveryControl)
{
    // Exact equality means the constructor's defaults are exactly 0.5 on all six controls as the
    // parameter path maps them. That includes shape, where 0.5 selects the upper capacitance.
    TarvexTonestack fresh(44100.0f, 10000.0);
    TarvexTonestack set(44100.0f, 10000.0);
    apply(set, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    for (int k = 0; k <= 6; ++k)
    {
        EXPECT_EQ(fresh.getAnalogDenominator()[k], set.getAnalogDenominator()[k]);
        EXPECT_EQ(fresh.getAnalogNumerator()[k], set.getAnalogNumerator()[k]);
    }
    EXPECT_EQ(fresh.getAnalogNumerator()[0], 0.0);
    EXPECT_EQ(fresh.getAnalogNumerator()[1], 0.0);
    EXPECT_EQ(fresh.getAnalogNumerator()[6], 0.0);
}

// a0 is the DC resistance network: the bass/mid legs and the volume divider.
TEST(TarvexTonestack, ConstantTermIsTheResistiveNetwork)
{
    const Controls settings[] = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}, {0.1f, 0.9f, 0.3f, 0.7f, 0.2f, 1.0f}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}};
    for (const Controls& c : settings)
    {
        TarvexTonestack stack(48000.0f, 7000.0);
        apply(stack, c);
        // Bass and volume use the logarithmic taper and high mids the linear one, as in the stack.
        // Low mids, treble and shape do not enter a0.
        const double xbass = logarithmicTaper(c.bass), xhi = linearTaper(c.hiMids), xvol = logarithmicTaper(c.volume);
        // Parallel combination of the volume pot's lower part with 470000. Example: volume 0.5
        // tapers to 0.5/3.25, giving 76923 in parallel with 470000, about 66104.
        const double Rvp = (xvol * 500000.0 * 470000.0) / (xvol * 500000.0 + 470000.0);
        const double legs = xbass * 1e6 + xhi * 250000.0 + 25000.0;
        const double a0 = (legs + 940000.0) * ((1.0 - xvol) * 500000.0 + Rvp) + 470000.0 * legs + 470000.0 * 470000.0;
        // A relative tolerance of 1e-12 leaves room only for rounding. The settings include both
        // ends of travel, where the tapers clamp.
        EXPECT_NEAR(stack.getAnalogDenominator()[0], a0, 1e-12 * a0);
    }
}

// At s = −1/(1 nF·Rtreble) the treble branch is a short from J to ground.
TEST(TarvexTonestack, NumeratorVanishesWhereTheTrebleBranchShortsJ)
{
    for (float treble : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        TarvexTonestack stack(44100.0f, 10000.0);
        stack.setParameter(TarvexTonestack::treble, true, treble);
        // The root of 1 + s·1e-9·R for the tapered treble resistance. Example: treble 0.5 tapers
        // to 0.5/3.25, R = 76923 and s = -13000 rad/s.
        const double s = -1.0 / (1e-9 * logarithmicTaper(treble) * 500000.0);
        const double* b = stack.getAnalogNumerator();
        double value = 0.0, scale = 0.0;
        // Horner evaluation from b6 down. scale sums the magnitudes of the individual terms, so
        // the bound is relative to the sizes that cancel and not to a near-zero result.
        for (int k = 6; k >= 0; --k)
        {
            value = value * s + b[k];
            scale += std::fabs(b[k] * std::pow(s, k));
        }
        EXPECT_LT(std::fabs(value), 1e-12 * scale) << treble;
    }
}

TEST(TarvexTonestack, ShapeHasExactlyTwoSettings)
{
    // Every position below 0.5, negatives and NaN included, takes the lower value, and 0.5 and
    // above take the upper one, so the switch point itself belongs to the upper setting.
    for (float p : {-1.0f, 0.0f, 0.2f, 0.4999f, NAN})
        EXPECT_NEAR(TarvexTonestack::shapeCapacitance(p), 2.5165e-10, 1e-22) << p;
    for (float p : {0.5f, 0.7f, 1.0f})
        EXPECT_NEAR(TarvexTonestack::shapeCapacitance(p), 5.7835e-10, 1e-17) << p;
}

TEST(PotentiometerTaper, StaysInsideTheTrack)
{
    // Both tapers clamp to [0.005, 0.995], so no position reaches either end of the track, and NaN
    // maps to the lower bound.
    EXPECT_EQ(logarithmicTaper(0.0f), 0.005f);
    EXPECT_EQ(logarithmicTaper(1.0f), 0.995f);
    // The logarithmic taper is far from linear at mid travel: 0.5 maps to about 0.154.
    EXPECT_EQ(logarithmicTaper(0.5f), 0.5f / 3.25f);
    EXPECT_EQ(logarithmicTaper(NAN), 0.005f);
    EXPECT_EQ(linearTaper(0.0f), 0.005f);
    EXPECT_EQ(linearTaper(0.005f), 0.005f);
    EXPECT_EQ(linearTaper(0.25f), 0.25f);
    EXPECT_EQ(linearTaper(2.0f), 0.995f);
}

// ---------------------------------------------------------------------------
// The tone stack as the preamp runs it: factorised into sections.

using ToneStackFilter = ParametricIIRFilter<double, 6, 6>;
using ToneStackWrapper = FilterFactorizerWrapper<double, ToneStackFilter, 6>;

std::unique_ptr<ToneStackWrapper> makeWrapper(float fs, const Controls& c)
{
    // The stack is moved into the wrapper, which then owns it, so the tests reach it only through
    // getFilter.
    auto stack = std::make_unique<TarvexTonestack>(fs, 14994.0);
    apply(*stack, c);
    return std::make_unique<ToneStackWrapper>(std::move(stack));
}

// Horner evaluation with coefficients stored lowest power first. Digital polynomials are evaluated
// at z^-1 and analog ones at s.
Complex evaluate(const double* p, int order, Complex v)
{
    Complex r = 0.0;
    for (int k = order; k >= 0; --k)
        r = r * v + p[k];
    return r;
}

struct ResponseErrors
{
    double againstDirectDesign = 0.0;
    double againstAnalog = 0.0;
};

ResponseErrors responseErrors(const ToneStackWrapper& wrapper, float fs)
{
    const ToneStackFilter& direct = wrapper.getFilter();
    ResponseErrors errors;
    for (int i = 0; i < 300; ++i)
    {
        // 300 log-spaced points from 20 Hz to 0.49 fs, so at 44100 Hz the last point is about
        // 21609 Hz.
        const double hz = 20.0 * std::pow(0.49 * fs / 20.0, i / 299.0);
        const double omega = 2.0 * M_PI * hz / fs;
        const Complex zInverse = std::polar(1.0, -omega);
        Complex cascade = 1.0;
        for (int k = 0; k < wrapper.getNumSections(); ++k)
        {
            const TBaseFilter<double>& section = wrapper.getSection(k);
            cascade *= evaluate(section.digitalNumerator.getData(), section.order, zInverse)
                       / evaluate(section.digitalDenominator.getData(), section.order, zInverse);
        }
        const Complex designed = evaluate(direct.getDigitalNumerator(), 6, zInverse) / evaluate(direct.getDigitalDenominator(), 6, zInverse);
        // The bilinear transform's frequency map: at z = e^{jω}, s = j·2fs·tan(ω/2), so H(s)
        // evaluated here is the exact bilinear image.
        const Complex s(0.0, 2.0 * fs * std::tan(omega / 2.0));
        const Complex analog = evaluate(direct.getAnalogNumerator(), 6, s) / evaluate(direct.getAnalogDenominator(), 6, s);
        // Both errors keep the largest relative deviation found anywhere on the grid.
        errors.againstDirectDesign = std::max(errors.againstDirectDesign, std::abs(cascade - designed) / std::abs(designed));
        errors.againstAnalog = std::max(errors.againstAnalog, std::abs(cascade - analog) / std::abs(analog));
    }
    return errors;
}

class FactorisedTonestackTest : public ::testing::TestWithParam<Controls> {};

// Against the sixth-order direct form designed from the same coefficients,
// and against the exact bilinear image of H(s). The direct form itself loses
// digits in the bass as the rate rises (its poles crowd z = 1), which is what
// the cascade avoids: hence its tolerance widens with the rate while the
// cascade stays within 1e-10 of the exact response.
TEST_P(FactorisedTonestackTest, CascadeMatchesTheSixthOrderDesign)
{
    const struct
    {
        float fs;
        double directTolerance;
    } rates[] = {{44100.0f, 1e-6}, {88200.0f, 1e-4}, {176400.0f, 2e-3}};
    for (const auto& rate : rates)
    {
        const auto wrapper = makeWrapper(rate.fs, GetParam());
        const ResponseErrors errors = responseErrors(*wrapper, rate.fs);
        EXPECT_LT(errors.againstDirectDesign, rate.directTolerance) << rate.fs;
        EXPECT_LT(errors.againstAnalog, 1e-10) << rate.fs;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, FactorisedTonestackTest,
                         ::testing::Values(Controls{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, Controls{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f},
                                           Controls{0, 0, 0, 0, 0, 0}, Controls{1, 1, 1, 1, 1, 1},
                                           Controls{1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, Controls{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                                           Controls{0.0f, 0.0f, 1.0f, 1.0f, 0.3f, 1.0f}));

// A small Bass movement switches at once and continues from the old state:
// against a cascade that ran the new setting all along on the same steady
// sine, the output shows no jump. Moving Treble end to end fades.
TEST(FactorisedTonestack, SmallMovementSwitchesAtOnceLargeOneFades)
{
    const Controls before{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    Controls after = before;
    after.bass = 0.505f;
    auto wrapper = makeWrapper(44100.0f, before);
    auto reference = makeWrapper(44100.0f, after);

    auto sine = [](int n) { return std::sin(2.0 * M_PI * 220.0 * n / 44100.0); };
    int n = 0;
    double amplitude = 0.0;
    // One second on both wrappers lets their states settle on the sine, and the reference's peak
    // sets the scale for the 1% bound below.
    for (; n < 44100; ++n)
    {
        wrapper->processSample(sine(n));
        amplitude = std::max(amplitude, std::fabs(reference->processSample(sine(n))));
    }

    // Bass moves by only 0.005, a step the test expects to be taken without a fade.
    wrapper->getFilter().setParameter(TarvexTonestack::bass, true, after.bass);
    wrapper->submitFilterCoefficients();
    // The address is taken after submitting but before any sample is processed, and the check
    // after the loop expects it to have changed once processSample has run.
    const TBaseFilter<double>* sectionBefore = &wrapper->getSection(0);
    double worst = 0.0;
    // n keeps counting, so the sine continues in phase on both filters.
    for (int k = 0; k < 64; ++k, ++n)
    {
        worst = std::max(worst, std::fabs(wrapper->processSample(sine(n)) - reference->processSample(sine(n))));
        ASSERT_FALSE(wrapper->isFading());
    }
    EXPECT_NE(&wrapper->getSection(0), sectionBefore) << "refactorised";
    EXPECT_LT(worst, 0.01 * amplitude);
    EXPECT_LT(responseErrors(*wrapper, 44100.0f).againstAnalog, 1e-10);

    // Treble jumping from 0.5 to 1.0 is the large movement, and a single sample is enough for the
    // wrapper to be fading.
    wrapper->getFilter().setParameter(TarvexTonestack::treble, true, 1.0f);
    wrapper->submitFilterCoefficients();
    wrapper->processSample(0.0);
    EXPECT_TRUE(wrapper->isFading());
}

} // namespace
} // namespace tarvex
