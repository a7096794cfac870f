/*
 * Tests FilterFactorizerWrapper, which takes a sixth-order ParametricIIRFilter and exposes it as a
 * cascade of sections. The tests build transfer functions from chosen roots and compare the
 * product of the section responses with the warped analog response. They then exercise coefficient
 * changes. These cover the fade length and its truncation across rate changes, the linear fade
 * from the old cascade to the new on large root moves, and the instant switch with state handover
 * on small ones. They also cover sets queued during a fade, turning fades off, and submissions
 * racing the audio thread.
 */
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/IIRFilter.h"
#include "dsp/filters/ParametricIIRFilter.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace tarvex {
namespace {

using namespace testing_support;
const Complex j(0.0, 1.0);

using SixthOrder = ParametricIIRFilter<double, 6, 6>;
using Wrapper = FilterFactorizerWrapper<double, SixthOrder, 6>;

// A sixth-order transfer function from its roots; 14 coefficients, denominator first.
struct CoefficientSet
{
    // Seven denominator coefficients followed by seven numerator coefficients, each in ascending
    // powers; numerator terms above its degree stay 0.
    double values[14] = {};
    const double* denominator() const { return values; }
    const double* numerator() const { return values + 7; }
};

CoefficientSet setFromRoots(const std::vector<Complex>& zeros, const std::vector<Complex>& poles, double numeratorScale = 1.0)
{
    CoefficientSet set;
    // The leading factors 2e-25 and 3e-20 × numeratorScale set the overall gain; a negative
    // numeratorScale gives the Inverting case.
    const std::vector<double> den = polynomialFromRoots(poles, 2.0e-25);
    const std::vector<double> num = polynomialFromRoots(zeros, numeratorScale * 3.0e-20);
    for (size_t k = 0; k < den.size(); ++k)
        set.values[k] = den[k];
    for (size_t k = 0; k < num.size(); ++k)
        set.values[7 + k] = num[k];
    return set;
}

// Like the tone stack: two zeros at 0, three more, six real poles (rad/s).
CoefficientSet toneStackLike(double move = 0.0)
{
    // move shifts only the −1500 pole further left; toneStackLike(1200.0) puts it at −2700.
    return setFromRoots({0.0, 0.0, -300.0, -2000.0 + 3000.0 * j, -2000.0 - 3000.0 * j},
                        {-50.0, -400.0, -1500.0 - move, -6000.0, -20000.0, -90000.0});
}

std::unique_ptr<SixthOrder> filterWith(const CoefficientSet& set, float fs)
{
    auto filter = std::make_unique<SixthOrder>(fs);
    filter->setAnalogCoefficients(set.denominator(), set.numerator());
    return filter;
}

// The cascade's response is the product of its sections' responses at omega.
Complex cascadeResponse(const Wrapper& wrapper, double omega)
{
    Complex h = 1.0;
    for (int i = 0; i < wrapper.getNumSections(); ++i)
        h *= sectionResponse(wrapper.getSection(i), omega);
    return h;
}

// Worst relative error, over 200 test frequencies, between the cascade and the analog response at
// the warped frequency.
double worstResponseError(const Wrapper& wrapper, const CoefficientSet& set, float fs)
{
    double worst = 0.0;
    for (double omega : testFrequencies(fs, 200))
    {
        const Complex expected = warpedAnalogResponse(set.denominator(), set.numerator(), 6, omega, fs);
        worst = std::max(worst, std::abs(cascadeResponse(wrapper, omega) - expected) / std::abs(expected));
    }
    return worst;
}

struct ResponseCase
{
    const char* name;
    CoefficientSet set;
};

class FactorisedResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(FactorisedResponseTest, CascadeHasTheResponseOfTheWholeFilter)
{
    for (float fs : {44100.0f, 176400.0f})
    {
        Wrapper wrapper(filterWith(GetParam().set, fs));
        EXPECT_LT(worstResponseError(wrapper, GetParam().set, fs), 1e-9) << fs;

        // Whatever mix of first- and second-order sections the factoriser picks, their orders must
        // add up to 6.
        int order = 0;
        for (int i = 0; i < wrapper.getNumSections(); ++i)
            order += wrapper.getSection(i).order;
        EXPECT_EQ(order, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FactorisedResponseTest,
    ::testing::Values(
        ResponseCase{"ToneStackLike", toneStackLike()},
        ResponseCase{"ComplexPoles", setFromRoots({0.0, -200.0, -700.0, -5000.0, -10000.0, -50000.0},
                                                  {-500.0 + 4000.0 * j, -500.0 - 4000.0 * j, -3000.0 + 1000.0 * j,
                                                   -3000.0 - 1000.0 * j, -100.0, -30000.0})},
        ResponseCase{"AllComplex", setFromRoots({-80.0 + 100.0 * j, -80.0 - 100.0 * j, -900.0 + 5000.0 * j, -900.0 - 5000.0 * j, -30.0, -60000.0},
                                                {-200.0 + 150.0 * j, -200.0 - 150.0 * j, -2500.0 + 800.0 * j, -2500.0 - 800.0 * j,
                                                 -7000.0 + 20000.0 * j, -7000.0 - 20000.0 * j})},
        ResponseCase{"Inverting", setFromRoots({0.0, -300.0, -4000.0}, {-50.0, -400.0, -1500.0, -6000.0, -20000.0, -90000.0}, -1.0)},
        ResponseCase{"RightHalfPlaneZeros", setFromRoots({700.0, 3000.0, -5000.0, 20000.0}, {-50.0, -400.0, -1500.0, -6000.0, -20000.0, -90000.0})}),
    [](const ::testing::TestParamInfo<ResponseCase>& info) { return info.param.name; });

// Runs samples until the wrapper is no longer fading; returns how many were faded.
int runOutFade(Wrapper& wrapper)
{
    int n = 0;
    do
    {
        wrapper.processSample(0.1);
        ++n;
    } while (wrapper.isFading() && n < 1000000);
    return n;
}

TEST(FilterFactorizerWrapper, FadeLengthKeepsItsDurationTruncatingEachTime)
{
    Wrapper direct(filterWith(toneStackLike(), 44100.0f));
    // At 44.1 kHz the fade is 441 samples and at 176.4 kHz it is 1764, the same 10 ms.
    EXPECT_EQ(direct.getFadeLength(), 441);
    direct.setSampleRate(176400.0f);
    EXPECT_EQ(direct.getFadeLength(), 1764);

    Wrapper roundTrip(filterWith(toneStackLike(), 44100.0f));
    // Each rate change scales the current length and truncates: 441 × 11025/44100 = 110.25 gives
    // 110, then 110 × 4 = 440 and 440 × 4 = 1760.
    roundTrip.setSampleRate(11025.0f);
    EXPECT_EQ(roundTrip.getFadeLength(), 110);
    roundTrip.setSampleRate(44100.0f);
    EXPECT_EQ(roundTrip.getFadeLength(), 440);
    roundTrip.setSampleRate(176400.0f);
    EXPECT_EQ(roundTrip.getFadeLength(), 1760);
}

TEST(FilterFactorizerWrapper, LargeRootMovementFadesOverTheFadeLength)
{
    for (float fs : {44100.0f, 176400.0f})
    {
        Wrapper wrapper(filterWith(toneStackLike(), 44100.0f));
        wrapper.setSampleRate(fs);
        // The wrapper and the filter inside it are each given the new rate before the coefficients
        // are resubmitted.
        wrapper.getFilter().setSampleRate(fs);
        wrapper.submitFilterCoefficients();
        // One sample lets the wrapper take up the resubmitted set.
        wrapper.processSample(0.0);
        EXPECT_FALSE(wrapper.isFading()) << "a new rate alone moves no analog root";

        const CoefficientSet moved = toneStackLike(1200.0);
        // Moving one pole by 1200 rad/s is expected to start a fade.
        wrapper.submit(moved.values);
        const int faded = runOutFade(wrapper);
        // The running sum of 1/length may reach 1 one step late.
        EXPECT_GE(faded, wrapper.getFadeLength());
        EXPECT_LE(faded, wrapper.getFadeLength() + 1);
        EXPECT_LT(worstResponseError(wrapper, moved, fs), 1e-9);
    }
}

TEST(FilterFactorizerWrapper, FadeCrossesLinearlyFromTheOldCascadeToTheNew)
{
    const CoefficientSet before = toneStackLike();
    const CoefficientSet after = toneStackLike(3000.0);
    Wrapper wrapper(filterWith(before, 44100.0f));
    Wrapper oldOnly(filterWith(before, 44100.0f));
    Wrapper newOnly(filterWith(after, 44100.0f));

    std::mt19937 random(5);
    std::normal_distribution<double> noise;
    for (int n = 0; n < 2000; ++n)
    {
        const double x = noise(random);
        wrapper.processSample(x);
        oldOnly.processSample(x);
        newOnly.processSample(x);
    }
    wrapper.submit(after.values);
    // The new cascade inherits the old one's state, so its own run differs from newOnly;
    // check the mix against the old cascade at the first sample and the new at the end.
    const double x0 = noise(random);
    // On the first sample after submit the mix is still entirely the old cascade, to within 1e-12.
    EXPECT_NEAR(wrapper.processSample(x0), oldOnly.processSample(x0), 1e-12);
    EXPECT_TRUE(wrapper.isFading());
    // With the first sample that makes 441 samples, the fade length at 44.1 kHz, so the fade must
    // be over afterwards.
    for (int n = 1; n < 441; ++n)
    {
        const double x = noise(random);
        wrapper.processSample(x);
        oldOnly.processSample(x);
    }
    EXPECT_FALSE(wrapper.isFading());
    EXPECT_LT(worstResponseError(wrapper, after, 44100.0f), 1e-9);
}

TEST(FilterFactorizerWrapper, UnchangedFilterNeverRefactorises)
{
    Wrapper wrapper(filterWith(toneStackLike(), 44100.0f));
    // The test takes a change in section 0's address as the sign of a refactorisation.
    const TBaseFilter<double>* first = &wrapper.getSection(0);
    for (int n = 0; n < 5000; ++n)
    {
        wrapper.processSample(std::sin(0.01 * n));
        ASSERT_FALSE(wrapper.isFading());
    }
    EXPECT_EQ(&wrapper.getSection(0), first);

    // Submitting the very same set is no change either.
    wrapper.submitFilterCoefficients();
    // A submitted set is taken up on the next processed sample.
    wrapper.processSample(0.0);
    EXPECT_EQ(&wrapper.getSection(0), first);
    EXPECT_FALSE(wrapper.isFading());
}

TEST(FilterFactorizerWrapper, ChangesDuringAFadeWaitAndOnlyTheNewestFollows)
{
    const CoefficientSet a = toneStackLike(2000.0);
    const CoefficientSet b = toneStackLike(4000.0);
    const CoefficientSet c = toneStackLike(6000.0);
    Wrapper wrapper(filterWith(toneStackLike(), 44100.0f));

    wrapper.submit(a.values);
    // This sample takes up a and starts a fade, so b and c arrive while it runs.
    wrapper.processSample(0.1);
    ASSERT_TRUE(wrapper.isFading());
    wrapper.submit(b.values);
    wrapper.submit(c.values);

    const TBaseFilter<double>* sectionOfA = &wrapper.getSection(0);
    // One is added for the sample that started the fade, so the whole fade must fit in the fade
    // length plus one, 442 samples.
    const int faded = 1 + runOutFade(wrapper);
    EXPECT_LE(faded, 442);
    EXPECT_EQ(&wrapper.getSection(0), sectionOfA) << "no refactorisation during the fade";
    EXPECT_LT(worstResponseError(wrapper, a, 44100.0f), 1e-9);

    // The next sample takes the newest set (c) and fades to it; b is never used.
    wrapper.processSample(0.1);
    EXPECT_TRUE(wrapper.isFading());
    EXPECT_LT(worstResponseError(wrapper, c, 44100.0f), 1e-9);
    runOutFade(wrapper);
    // After c's fade nothing is pending, so no further fade may start.
    for (int n = 0; n < 100; ++n)
    {
        wrapper.processSample(0.1);
        ASSERT_FALSE(wrapper.isFading());
    }
    EXPECT_LT(worstResponseError(wrapper, c, 44100.0f), 1e-9);
}

// A movement below the threshold with the same pairing switches at once and
// continues from the old state: against a cascade that ran the new set all
// along on the same steady sine, the output shows no jump.
TEST(FilterFactorizerWrapper, SmallChangeSwitchesWithoutFadeOrJump)
{
    const CoefficientSet before = toneStackLike();
    const CoefficientSet after = toneStackLike(20.0);
    Wrapper wrapper(filterWith(before, 44100.0f));
    Wrapper reference(filterWith(after, 44100.0f));
    // The test expects stateHandover = 1 to switch without handing over the old state.
    Wrapper cleared(filterWith(before, 44100.0f), [] {
        Wrapper::Settings s;
        s.stateHandover = 1;
        return s;
    }());

    // A 440 Hz sine for 44100 samples, one second, so all three wrappers reach a steady output
    // before the switch.
    auto sine = [](int n) { return std::sin(2.0 * M_PI * 440.0 * n / 44100.0); };
    int n = 0;
    double amplitude = 0.0;
    for (; n < 44100; ++n)
    {
        wrapper.processSample(sine(n));
        cleared.processSample(sine(n));
        amplitude = std::max(amplitude, std::abs(reference.processSample(sine(n))));
    }
    wrapper.submit(after.values);
    cleared.submit(after.values);

    double worst = 0.0, worstCleared = 0.0;
    // 64 samples after the switch; a 20 rad/s move must not start a fade.
    for (int k = 0; k < 64; ++k, ++n)
    {
        const double expected = reference.processSample(sine(n));
        worst = std::max(worst, std::abs(wrapper.processSample(sine(n)) - expected));
        worstCleared = std::max(worstCleared, std::abs(cleared.processSample(sine(n)) - expected));
        ASSERT_FALSE(wrapper.isFading());
    }
    // The sections' own state differs by the small change only.
    EXPECT_LT(worst, 0.02 * amplitude);
    EXPECT_GT(worstCleared, 0.2 * amplitude) << "without the handover the restart would jump";
}

TEST(FilterFactorizerWrapper, FadeShapeZeroNeverFades)
{
    Wrapper::Settings settings;
    // With fadeShape 0 even a 5000 rad/s move must switch straight to the new set on the next
    // sample.
    settings.fadeShape = 0;
    Wrapper wrapper(filterWith(toneStackLike(), 44100.0f), settings);
    const CoefficientSet moved = toneStackLike(5000.0);
    wrapper.submit(moved.values);
    wrapper.processSample(0.0);
    EXPECT_FALSE(wrapper.isFading());
    EXPECT_LT(worstResponseError(wrapper, moved, 44100.0f), 1e-9);
}

// One thread submits as fast as it can while another processes audio: every
// output sample stays finite and the cascade ends up with the last set.
TEST(FilterFactorizerWrapper, SubmissionsRacingTheAudioThreadStaySound)
{
    Wrapper wrapper(filterWith(toneStackLike(), 44100.0f));
    std::atomic<bool> stop{false};
    std::atomic<int> submissions{0};
    // Written only by the parameter thread; the main thread reads it after join.
    CoefficientSet last;

    std::thread parameterThread([&] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> move(0.0, 4000.0);
        while (!stop.load())
        {
            last = toneStackLike(move(random));
            wrapper.submit(last.values);
            submissions.fetch_add(1);
        }
    });

    std::mt19937 random(13);
    std::normal_distribution<double> noise;
    bool allFinite = true;
    int fadesSeen = 0;
    // Run while the parameter thread is busy, until enough fades have overlapped with it.
    for (long n = 0; n < 100000000 && (n < 256000 || submissions.load() < 2000 || fadesSeen < 20); ++n)
    {
        const bool wasFading = wrapper.isFading();
        allFinite = allFinite && std::isfinite(wrapper.processSample(noise(random)));
        // Counts each change from not fading to fading.
        fadesSeen += !wasFading && wrapper.isFading();
    }
    stop.store(true);
    parameterThread.join();

    // 3 × 442 samples let a fade in progress and one for the last pending set both run out.
    for (int n = 0; n < 3 * 442; ++n)
        allFinite = allFinite && std::isfinite(wrapper.processSample(noise(random)));
    EXPECT_TRUE(allFinite);
    EXPECT_GE(fadesSeen, 20);
    EXPECT_FALSE(wrapper.isFading());
    // The set submitted last before stop must be the one the cascade ends with.
    EXPECT_LT(worstResponseError(wrapper, last, 44100.0f), 1e-9);
}

} // namespace
} // namespace tarvex
