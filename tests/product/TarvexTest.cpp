/*
 * Tests a preamp chain of four JFET gain stages and a source follower, with a gain network driven
 * by a glide and a tone stack that can cross-fade. The tests check that each stage's output
 * impedance feeds the next, that output is silent from the first sample, and how a sample-rate
 * redesign, the power bypass, parameter routing and clamping, glide and fade timing, overload,
 * reset and block size behave. Helpers build a preamp, render buffers in blocks and make a
 * decaying test note. They also downcast the smoother's and tone stack's filters so tests can read
 * network parameters and coefficients. Tests that compare two instances rely on identical
 * construction giving identical state.
 */
#include "product/Tarvex.h"

#include "product/TarvexInterstage12.h"
#include "product/TarvexTonestack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

// Default rate for makePreamp and for the test notes.
constexpr float hostRate = 44100.0f;

std::unique_ptr<Tarvex> makePreamp(float sampleRate = hostRate)
{
    return std::make_unique<Tarvex>("Tarvex", sampleRate);
}

// Runs `in` through the frame's double entry in blocks of `blockSize`.
std::vector<double> render(Tarvex& preamp, const std::vector<double>& in, int blockSize = 256)
{
    // Output is sized to the input so each block writes only its own slice.
    std::vector<double> out(in.size());
    for (size_t start = 0; start < in.size(); start += static_cast<size_t>(blockSize))
    {
        // The last block may be short: 600 samples in blocks of 256 run as 256, 256 and 88.
        const int n = static_cast<int>(std::min(in.size() - start, static_cast<size_t>(blockSize)));
        preamp.processMonoToMono(in.data() + start, out.data() + start, n);
    }
    return out;
}

// A guitar-like test signal (V): a decaying note with harmonics.
std::vector<double> note(float sampleRate, int length, double peak = 0.3)
{
    std::vector<double> x(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
    {
        // Time in seconds; exp(-4t) below halves the envelope about every 0.17 s.
        const double t = n / static_cast<double>(sampleRate);
        double s = 0.0;
        for (int h = 1; h <= 5; ++h)
            s += std::sin(2.0 * M_PI * 196.0 * h * t) / h;
        // The harmonic weights 1/h for h = 1..5 sum to about 2.283, so dividing by 2.3 keeps |s /
        // 2.3| below 1 and `peak` bounds the note.
        x[static_cast<size_t>(n)] = peak * std::exp(-4.0 * t) * s / 2.3;
    }
    return x;
}

const TarvexInterstage12& gainNetwork(const Tarvex& preamp)
{
    // A reference dynamic_cast throws std::bad_cast if the smoother holds another filter type, so
    // a wrong network fails the test with an exception rather than a null.
    return dynamic_cast<const TarvexInterstage12&>(preamp.getGainSmoother().getFilter());
}

const TarvexTonestack& toneStackFilter(const Tarvex& preamp)
{
    return dynamic_cast<const TarvexTonestack&>(preamp.getToneStack().getFilter());
}

//==============================================================================
TEST(TarvexPreamp, StagesAreSolvedInOrderAndDriveTheirNetworks)
{
    const auto preamp = makePreamp();

    struct StageFigures
    {
        double outputImpedance, tolerance, drainVoltage;
    };
    // Per-stage output impedance (ohms, with its tolerance) and quiescent drain voltage (V).
    const StageFigures expected[4] = {
        { 4699.75, 0.005, 15.749 }, { 11996.1, 0.05, 9.847 }, { 9998.5, 0.05, 12.626 }, { 14994.0, 0.5, 8.055 }
    };
    // Stage 1 must see 5000 ohms, and each later stage the previous stage's output impedance,
    // compared exactly, so the stages must be solved in chain order.
    double driving = 5000.0;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i + 1);
        const JFETStageFullyBypassedSource& stage = preamp->getGainStage(i);
        EXPECT_NEAR(stage.outputImpedance(), expected[i].outputImpedance, expected[i].tolerance);
        EXPECT_NEAR(stage.getQuiescent().vd, expected[i].drainVoltage, 0.0005);
        EXPECT_EQ(stage.getParameters().inputResistance, driving);
        driving = stage.outputImpedance();
    }
    // The follower's output is at its source, giving the low impedance checked here.
    EXPECT_NEAR(preamp->getSourceFollower().outputImpedance(), 57.43, 0.005);
    EXPECT_TRUE(preamp->getSourceFollower().isSourceOutput());

    // The gain network is loaded by stage 1's output impedance and the tone stack by stage 4's,
    // again compared exactly.
    EXPECT_EQ(gainNetwork(*preamp).Rsrc, preamp->getGainStage(0).outputImpedance());
    EXPECT_EQ(toneStackFilter(*preamp).Rsrc, preamp->getGainStage(3).outputImpedance());
}

TEST(TarvexPreamp, SilentFromTheFirstSampleAtEveryRate)
{
    // Includes four- and eight-times oversampled rates; each run renders one second of zeros.
    for (float rate : { 44100.0f, 96000.0f, 4.0f * 48000.0f, 8.0f * 96000.0f })
    {
        SCOPED_TRACE(rate);
        const auto preamp = makePreamp(rate);
        // Settling must fit under the chain's fixed cap.
        EXPECT_LT(preamp->getSettlingSamples(), Tarvex::maxSettlingSamples);
        const std::vector<double> out = render(*preamp, std::vector<double>(static_cast<size_t>(rate), 0.0));
        double peak = 0.0;
        for (double y : out)
            peak = std::max(peak, std::fabs(y));
        // No start-up transient may exceed the settled level, even in the very first samples.
        EXPECT_LE(peak, Tarvex::settledLevel);
    }
}

TEST(TarvexPreamp, FadeLengthAfterConstructionKeepsTheSettlingRoundTrip)
{
    // 440 samples is about 10 ms at 44100; after a move to 176400 a later test expects four times
    // as many, 1760.
    EXPECT_EQ(makePreamp(44100.0f)->getToneStack().getFadeLength(), 440);
}

TEST(TarvexPreamp, SampleRateChangeRedesignsWithoutTouchingTheStages)
{
    const auto preamp = makePreamp(44100.0f);
    std::vector<std::vector<double>> tables;
    std::vector<double> drainVoltages, sourceVoltages;
    // Captures the nonlinear tables and bias points, which a rate change must leave bit-identical.
    const auto snapshot = [&] {
        tables.clear();
        drainVoltages.clear();
        sourceVoltages.clear();
        for (int i = 0; i < 4; ++i)
        {
            const JFETStageFullyBypassedSource& stage = preamp->getGainStage(i);
            tables.push_back(stage.getDrainCurrentTable().getInterpolator().getYs());
            tables.push_back(stage.getGateCurrentTable().getInterpolator().getYs());
            drainVoltages.push_back(stage.getQuiescent().vd);
            sourceVoltages.push_back(stage.getQuiescent().vs);
        }
        tables.push_back(preamp->getSourceFollower().getTransferTable().getInterpolator().getYs());
        sourceVoltages.push_back(preamp->getSourceFollower().getQuiescent().vs);
    };
    snapshot();
    const auto tablesBefore = tables;
    const auto drainBefore = drainVoltages;
    const auto sourceBefore = sourceVoltages;

    // Four times the construction rate.
    preamp->setSampleRate(176400.0f);
    snapshot();
    EXPECT_EQ(tables, tablesBefore);
    EXPECT_EQ(drainVoltages, drainBefore);
    EXPECT_EQ(sourceVoltages, sourceBefore);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(preamp->getGainStage(i).getSampleRate(), 176400.0);
    EXPECT_EQ(preamp->getSourceFollower().getSampleRate(), 176400.0);
    EXPECT_EQ(preamp->getGainSmoother().getFilter().getSampleRate(), 176400.0f);
    // At 44100 the glide updates every sample; here it updates once per four samples.
    EXPECT_EQ(preamp->getGainSmoother().getUpdateInterval(), 4);
    EXPECT_EQ(toneStackFilter(*preamp).getSampleRate(), 176400.0f);
    EXPECT_EQ(preamp->getToneStack().getFadeLength(), 1760);

    // The chain was at rest, and stays there across the redesign.
    const std::vector<double> out = render(*preamp, std::vector<double>(20000, 0.0));
    for (double y : out)
        ASSERT_LE(std::fabs(y), Tarvex::settledLevel);
    // The redesign must not leave a tone-stack fade running.
    EXPECT_FALSE(preamp->getToneStack().isFading());
}

TEST(TarvexPreamp, PowerOffPassesTheInputAndKeepsTheChainState)
{
    const auto reference = makePreamp();
    const auto bypassed = makePreamp();
    const std::vector<double> signal = note(hostRate, 4000);
    const std::vector<double> tail(signal.begin() + 2000, signal.end());
    const std::vector<double> head(signal.begin(), signal.begin() + 2000);
    // Both instances hear the same head, so their chain states match before one is bypassed.
    render(*reference, head);
    render(*bypassed, head);

    // 0.49 is below the 0.5 point at which power counts as on, as the next toggle shows.
    ASSERT_TRUE(bypassed->setParameterValue(Tarvex::power, 0.49f).isOK());
    EXPECT_EQ(bypassed->getState(), ProcessingState::Bypassed);
    const std::vector<double> loud = note(hostRate, 3000, 5.0);
    // A note at 5 V peak comes out bit-identical while bypassed.
    EXPECT_EQ(render(*bypassed, loud), loud);

    bypassed->setParameterValue(Tarvex::power, 0.5f);
    EXPECT_EQ(bypassed->getState(), ProcessingState::Processing);
    // Bypassed samples must not advance the chain, so the tail matches the instance that never
    // heard the loud note.
    EXPECT_EQ(render(*bypassed, tail), render(*reference, tail));
}

TEST(TarvexPreamp, ParametersReachTheirNetworkControls)
{
    const auto preamp = makePreamp();
    EXPECT_EQ(preamp->getGainSmoother().getTarget(0), 0.5f);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(toneStackFilter(*preamp).getParameter(p), 0.5f);

    struct Mapping
    {
        int index, toneStackParameter;
    };
    const Mapping mappings[] = { { Tarvex::shape, TarvexTonestack::shape },   { Tarvex::bass, TarvexTonestack::bass },
                                 { Tarvex::loMids, TarvexTonestack::loMids }, { Tarvex::hiMids, TarvexTonestack::hiMids },
                                 { Tarvex::treble, TarvexTonestack::treble }, { Tarvex::volume, TarvexTonestack::volume } };
    // Values 0.1 to 0.6 differ per control, so a crossed mapping would show; the same float is
    // sent and compared.
    float value = 0.1f;
    for (const Mapping& m : mappings)
    {
        SCOPED_TRACE(m.index);
        preamp->setParameterValue(m.index, value);
        EXPECT_EQ(toneStackFilter(*preamp).getParameter(m.toneStackParameter), value);
        value += 0.1f;
    }

    preamp->setParameterValue(Tarvex::gain, 0.8f);
    EXPECT_EQ(preamp->getGainSmoother().getTarget(0), 0.8f);
    EXPECT_EQ(gainNetwork(*preamp).getParameter(0), 0.5f); // only the glide moves it

    // Values outside the normalised range end at its edges.
    preamp->setParameterValue(Tarvex::gain, 7.0f);
    // 7.0 clamps to 1.0 and -3.0 to 0.0.
    EXPECT_EQ(preamp->getGainSmoother().getTarget(0), 1.0f);
    preamp->setParameterValue(Tarvex::treble, -3.0f);
    EXPECT_EQ(toneStackFilter(*preamp).getParameter(TarvexTonestack::treble), 0.0f);
}

TEST(TarvexPreamp, GainGlidesOnePercentPerUpdateAndStopsShortOfTheTarget)
{
    struct Case
    {
        float rate;
        int interval;
    };
    for (const Case& c : { Case { 44100.0f, 1 }, Case { 176400.0f, 4 } })
    {
        SCOPED_TRACE(c.rate);
        const auto preamp = makePreamp(c.rate);
        preamp->setParameterValue(Tarvex::gain, 1.0f);
        ASSERT_TRUE(preamp->getGainSmoother().isActive());

        // Models the glide as a one-pole step, moving 1 % of the remaining distance per update, in
        // the same float arithmetic so the exact comparison can hold.
        float expected = 0.5f, previous = 0.5f;
        int samples = 0;
        while (preamp->getGainSmoother().isActive() && samples < 100000)
        {
            // An update lands on the first sample of each interval: at 176400 on samples 0, 4, 8
            // and so on.
            if (samples % c.interval == 0)
            {
                previous = expected;
                expected = (1.0f - 0.01f) * expected + 0.01f * 1.0f;
            }
            preamp->processSample(0.0);
            ++samples;
            // Exact equality: the network must hold precisely the modelled value after every
            // sample.
            ASSERT_EQ(gainNetwork(*preamp).getParameter(0), expected) << "sample " << samples;
        }
        EXPECT_FALSE(preamp->getGainSmoother().isActive());
        EXPECT_LE(std::fabs(expected - 1.0f), 0.001f);
        EXPECT_GT(std::fabs(previous - 1.0f), 0.001f); // stops at the first value within reach
        EXPECT_NE(expected, 1.0f); // not snapped
        // Roughly 620 updates: 0.5 · 0.99^n ≤ 0.001.
        EXPECT_NEAR(samples / c.interval, 619, 2);

        // A network built fresh and set straight to the final value must have the same
        // coefficients, so the glide's path leaves no trace in them.
        TarvexInterstage12 settled(c.rate, preamp->getGainStage(0).outputImpedance());
        settled.setParameter(0, true, expected);
        for (int k = 0; k <= 3; ++k)
        {
            EXPECT_DOUBLE_EQ(gainNetwork(*preamp).getDigitalNumerator()[k], settled.getDigitalNumerator()[k]);
            EXPECT_DOUBLE_EQ(gainNetwork(*preamp).getDigitalDenominator()[k], settled.getDigitalDenominator()[k]);
        }
    }
}

TEST(TarvexPreamp, ShapeCrossFadesOverTenMilliseconds)
{
    const auto preamp = makePreamp();
    const int fadeLength = preamp->getToneStack().getFadeLength();
    preamp->setParameterValue(Tarvex::shape, 0.0f);
    // Setting shape only queues the change; the fade starts when audio is processed.
    EXPECT_FALSE(preamp->getToneStack().isFading()); // the audio thread takes the new set

    int faded = 0;
    do
    {
        preamp->processSample(0.01);
        ++faded;
    } while (preamp->getToneStack().isFading() && faded < 10 * fadeLength);
    // The first processed sample starts the fade, so it ends after fadeLength or fadeLength + 1
    // samples.
    EXPECT_GE(faded, fadeLength);
    EXPECT_LE(faded, fadeLength + 1);
}

TEST(TarvexPreamp, SmallToneMoveSwitchesCascadeAtOnce)
{
    const auto preamp = makePreamp();
    const double before = preamp->getToneStack().getSection(0).digitalNumerator[0];
    // A 0.01 move is small enough to switch coefficients directly rather than fade.
    preamp->setParameterValue(Tarvex::bass, 0.51f);
    preamp->processSample(0.0);
    EXPECT_FALSE(preamp->getToneStack().isFading());
    // After one sample, section 0's coefficients already differ.
    EXPECT_NE(preamp->getToneStack().getSection(0).digitalNumerator[0], before);
}

TEST(TarvexPreamp, EveryOutputIsFiniteForAnyFiniteInput)
{
    const auto squareWave = [](double level, int period) {
        // 8820 samples is 0.2 s at the host rate.
        std::vector<double> x(8820);
        for (size_t n = 0; n < x.size(); ++n)
            x[n] = (n / static_cast<size_t>(period)) % 2 == 0 ? level : -level;
        return x;
    };
    const auto step = [](double level) {
        std::vector<double> x(8820, 0.0);
        // Steps begin at sample 100 and hold their level to the end.
        std::fill(x.begin() + 100, x.end(), level);
        return x;
    };
    const std::vector<std::vector<double>> inputs = { squareWave(1.0, 50),  squareWave(10.0, 7),  squareWave(1000.0, 100),
                                                      squareWave(1e300, 3), squareWave(DBL_MAX, 1), step(1.0),
                                                      step(-10.0),          step(1000.0),          step(-DBL_MAX) };
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto preamp = makePreamp();
        // Gain, bass and volume at maximum give the largest internal swings.
        preamp->setParameterValue(Tarvex::gain, 1.0f);
        preamp->setParameterValue(Tarvex::bass, 1.0f);
        preamp->setParameterValue(Tarvex::volume, 1.0f);
        const std::vector<double> out = render(*preamp, inputs[i]);
        for (double y : out)
            ASSERT_TRUE(std::isfinite(y));
        // And it comes back from the overload.
        const std::vector<double> after = render(*preamp, note(hostRate, 4410));
        for (double y : after)
            ASSERT_TRUE(std::isfinite(y));
    }
}

TEST(TarvexPreamp, ResetClearsEveryHistory)
{
    const auto used = makePreamp();
    const auto fresh = makePreamp();
    // Drives the used instance hard before its reset.
    render(*used, note(hostRate, 5000, 4.0));
    used->reset();
    fresh->reset();
    const std::vector<double> signal = note(hostRate, 5000);
    // Bit-exact equality requires the reset to clear every filter and stage history.
    EXPECT_EQ(render(*used, signal), render(*fresh, signal));
}

TEST(TarvexPreamp, BlocksMatchSampleBySample)
{
    const auto blocks = makePreamp();
    const auto samples = makePreamp();
    const std::vector<double> signal = note(hostRate, 6000, 1.0);

    std::vector<double> blockOut(signal.size()), sampleOut(signal.size());
    // The sizes cycle through 1, 5, 6, 64, 513 and 7, 596 samples a cycle, so 6000 samples span
    // about ten cycles.
    const int blockSizes[] = { 1, 5, 6, 64, 513, 7 }; // around the skewed loop's depth too
    size_t start = 0;
    for (int round = 0; start < signal.size(); ++round)
    {
        // Changes parameters once, at sample 12, on both instances, so a glide and a shape fade
        // run across block boundaries.
        if (round == 3)
        {
            for (Tarvex* p : { blocks.get(), samples.get() })
            {
                p->setParameterValue(Tarvex::gain, 0.9f);
                p->setParameterValue(Tarvex::shape, 0.0f);
            }
        }
        const int n = static_cast<int>(std::min(signal.size() - start, static_cast<size_t>(blockSizes[round % 6])));
        // Even rounds use separate buffers and odd rounds process in place, so both paths are
        // compared.
        if (round % 2 == 0)
            blocks->processMonoToMono(signal.data() + start, blockOut.data() + start, n);
        else
        {
            std::copy(signal.begin() + start, signal.begin() + start + n, blockOut.begin() + start);
            blocks->processMonoToMono(blockOut.data() + start, blockOut.data() + start, n); // in place
        }
        for (int i = 0; i < n; ++i)
            sampleOut[start + i] = samples->processSample(signal[start + i]);
        start += n;
    }
    // Bit-exact: block size and aliasing must not change a single output sample.
    EXPECT_EQ(blockOut, sampleOut);
}

} // namespace
} // namespace tarvex
