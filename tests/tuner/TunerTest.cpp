#include "tests/support/TunerSignals.h"
#include "tuner/SampleFifo.h"
#include "tuner/Tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::tunersignals;

namespace {

constexpr double rate = 48000.0;

double centsOff(const TunerReading& reading, double trueHz)
{
    return 1200.0 * std::log2(reading.frequency / trueHz);
}

struct OnTuner : Tuner
{
    explicit OnTuner(double sampleRate = rate) : Tuner(sampleRate) { setOn(true); }
};

// A stiff string's partials run sharp, and a noisy DI (a single coil near a
// screen, a cheap interface) scatters single hops.
enum class Wave { sine, pluck, stiffPluck, noisyPluck, karplusStrong };

struct Case
{
    Wave wave;
    double hz;
    double toleranceCents;
};

std::vector<float> make(const Case& c)
{
    switch (c.wave)
    {
    case Wave::sine:
        return sine(c.hz, 0.5, rate);
    case Wave::pluck:
        return pluck(c.hz, 1.0, rate);
    case Wave::stiffPluck:
        return pluck(c.hz, 1.0, rate, 0.3, 20.0, 1e-4);
    case Wave::karplusStrong:
        return karplusStrong(c.hz, 1.0, rate);
    case Wave::noisyPluck:
        break;
    }
    std::vector<float> x = pluck(c.hz, 1.0, rate);
    addNoise(x, -70.0);
    return x;
}

class TunerAccuracy : public testing::TestWithParam<Case>
{
};

// Every reading shown, from the first on, is within the tolerance; one comes within 200 ms.
TEST_P(TunerAccuracy, EveryReadingIsWithinTolerance)
{
    const Case c = GetParam();
    OnTuner tuner;
    const Readings r = readingsOf(tuner, make(c), c.hz, rate);
    ASSERT_GT(r.shown, 0);
    EXPECT_LE(r.worstCents, c.toleranceCents);
    EXPECT_LT(*r.firstSeconds, 0.2);
    EXPECT_NEAR(r.last->frequency, c.hz, c.hz * 0.001);
}

INSTANTIATE_TEST_SUITE_P(Notes, TunerAccuracy,
                         testing::Values(Case{ Wave::sine, 41.2, 1.0 }, Case{ Wave::sine, 82.41, 1.0 },
                                         Case{ Wave::sine, 233.3, 1.0 }, Case{ Wave::sine, 1396.9, 1.0 },
                                         Case{ Wave::pluck, 41.2, 2.0 }, Case{ Wave::pluck, 110.0, 2.0 },
                                         Case{ Wave::pluck, 329.6, 2.0 }, Case{ Wave::pluck, 1318.5, 2.0 },
                                         Case{ Wave::stiffPluck, 110.0, 2.0 },
                                         Case{ Wave::noisyPluck, 82.41, 2.0 }, Case{ Wave::noisyPluck, 196.0, 2.0 },
                                         Case{ Wave::karplusStrong, 82.41, 2.0 }, Case{ Wave::karplusStrong, 246.94, 2.0 }));

class TunerQuiet : public testing::TestWithParam<int>
{
};

// Silence, an interface's noise floor and a single coil's mains hum give no reading at all.
TEST_P(TunerQuiet, GivesNoReading)
{
    std::vector<float> x;
    switch (GetParam())
    {
    case 0:
        x.assign(static_cast<size_t>(rate), 0.0f);
        break;
    case 1:
        x.assign(static_cast<size_t>(rate), 0.0f);
        addNoise(x, -80.0);
        break;
    default:
        x = hum(GetParam(), 1.0, rate, -60.0);
        addNoise(x, -90.0);
    }
    OnTuner tuner;
    EXPECT_EQ(readingsOf(tuner, x, 0.0, rate).shown, 0);
}

INSTANTIATE_TEST_SUITE_P(SilenceNoiseAndHum, TunerQuiet, testing::Values(0, 1, 50, 60));

// A note that stops leaves no reading behind once the hold is over; a note
// that follows is read as itself.
TEST(Tuner, ReadingFollowsTheNotesAndGoesWithThem)
{
    OnTuner tuner;
    play(tuner, pluck(110.0, 0.5, rate), 64);
    ASSERT_TRUE(tuner.getReading());
    EXPECT_EQ(tuner.getReading()->getName(), "A2");
    play(tuner, std::vector<float>(static_cast<size_t>(0.2 * rate)), 64);
    EXPECT_FALSE(tuner.getReading());
    play(tuner, pluck(146.83, 0.5, rate), 64);
    ASSERT_TRUE(tuner.getReading());
    EXPECT_EQ(tuner.getReading()->getName(), "D3");
    EXPECT_TRUE(tuner.getReading()->isInTune());
}

// The tuner is fed only while on, and switching on starts afresh.
TEST(Tuner, OffTakesNothingAndOnStartsAfresh)
{
    Tuner tuner(rate);
    play(tuner, sine(220.0, 0.5, rate), 64);
    EXPECT_FALSE(tuner.getReading());
    EXPECT_EQ(tuner.getHops(), 0);
    tuner.setOn(true);
    play(tuner, sine(220.0, 0.5, rate), 64);
    ASSERT_TRUE(tuner.getReading());
    tuner.setOn(false);
    tuner.setOn(true);
    EXPECT_FALSE(tuner.getReading());
}

// Other rates scale the detector's sizes, and E1 is still read.
TEST(Tuner, ReadsLowNotesAtOtherRates)
{
    for (double otherRate : { 44100.0, 96000.0 })
    {
        OnTuner tuner(otherRate);
        EXPECT_NEAR(tuner.getBufferFrames() / otherRate, 4096.0 / 48000.0, 0.03);
        play(tuner, pluck(41.2, 0.6, otherRate), 64);
        ASSERT_TRUE(tuner.getReading()) << otherRate;
        EXPECT_LE(std::abs(centsOff(*tuner.getReading(), 41.2)), 2.0) << otherRate;
    }
}

// A main loop that falls more than the FIFO behind loses samples, not
// correctness: the readings after the gap are right again.
TEST(Tuner, RecoversFromDroppedSamples)
{
    OnTuner tuner;
    const std::vector<float> first = sine(110.0, 2.0 * Tuner::fifoSeconds, rate);
    tuner.pushSamples(first.data(), static_cast<int>(first.size()));
    EXPECT_GT(tuner.getDroppedSamples(), 0u);
    tuner.poll();
    const Readings r = readingsOf(tuner, sine(329.63, 0.5, rate), 329.63, rate);
    ASSERT_TRUE(r.last);
    EXPECT_EQ(r.last->getName(), "E4");
    EXPECT_LE(std::abs(centsOff(*r.last, 329.63)), 1.0);
}

struct Named
{
    double hz;
    double referenceHz;
    const char* name;
    double cents;
};

class TunerNaming : public testing::TestWithParam<Named>
{
};

TEST_P(TunerNaming, NamesTheNearestNoteAndItsCents)
{
    const Named n = GetParam();
    const TunerReading reading = TunerReading::of(n.hz, n.referenceHz);
    EXPECT_EQ(reading.getName(), n.name);
    EXPECT_NEAR(reading.cents, n.cents, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Notes, TunerNaming,
                         testing::Values(Named{ 440.0, 440.0, "A4", 0.0 }, Named{ 82.4069, 440.0, "E2", 0.0 },
                                         Named{ 138.5913, 440.0, "C#3", 0.0 }, Named{ 261.6256, 440.0, "C4", 0.0 },
                                         Named{ 41.2034, 440.0, "E1", 0.0 }, Named{ 1396.913, 440.0, "F6", 0.0 },
                                         // Half a semitone less a hair either side.
                                         Named{ 440.0 * std::pow(2.0, 49.0 / 1200.0), 440.0, "A4", 49.0 },
                                         Named{ 440.0 * std::pow(2.0, 51.0 / 1200.0), 440.0, "A#4", -49.0 },
                                         Named{ 123.4708 * std::pow(2.0, 20.0 / 1200.0), 440.0, "B2", 20.0 },
                                         // Another A4: the same string reads differently.
                                         Named{ 432.0, 432.0, "A4", 0.0 }, Named{ 440.0, 432.0, "A4", 31.77 },
                                         Named{ 440.0, 450.0, "A4", -38.9 }));

TEST(TunerReading, InTuneWithinTwoCents)
{
    EXPECT_TRUE(TunerReading::of(440.0 * std::pow(2.0, 1.9 / 1200.0)).isInTune());
    EXPECT_TRUE(TunerReading::of(440.0 * std::pow(2.0, -1.9 / 1200.0)).isInTune());
    EXPECT_FALSE(TunerReading::of(440.0 * std::pow(2.0, 2.1 / 1200.0)).isInTune());
    EXPECT_EQ(TunerReading::noteName(0), "C-1");
    EXPECT_EQ(TunerReading::noteName(-1), "B-2");
}

// The reference is clamped to its range and re-reads the note shown.
TEST(Tuner, ReferenceA4IsClampedAndAppliesToTheReading)
{
    OnTuner tuner;
    play(tuner, sine(440.0, 0.4, rate), 64);
    ASSERT_TRUE(tuner.getReading());
    tuner.setReferenceHz(445.0);
    EXPECT_NEAR(tuner.getReading()->cents, 1200.0 * std::log2(440.0 / 445.0), 0.5);
    tuner.setReferenceHz(400.0);
    EXPECT_EQ(tuner.getReferenceHz(), TunerReading::minReferenceHz);
    tuner.setReferenceHz(500.0);
    EXPECT_EQ(tuner.getReferenceHz(), TunerReading::maxReferenceHz);
}

// When the reader does not keep up, the writer keeps what fits, drops the
// rest and counts it, and never waits; the order of what was kept holds.
TEST(SampleFifo, DropsWhatDoesNotFitAndKeepsOrder)
{
    SampleFifo fifo(100);
    EXPECT_EQ(fifo.getCapacity(), 128);
    std::vector<float> ramp(200);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    EXPECT_EQ(fifo.write(ramp.data(), 100), 100);
    EXPECT_EQ(fifo.write(ramp.data() + 100, 100), 28);
    EXPECT_EQ(fifo.getDropped(), 72u);
    EXPECT_EQ(fifo.write(ramp.data(), 10), 0);
    EXPECT_EQ(fifo.getDropped(), 82u);

    std::vector<float> out(256);
    EXPECT_EQ(fifo.read(out.data(), 50), 50);
    // Wraps around the end of the ring.
    EXPECT_EQ(fifo.write(ramp.data() + 128, 50), 50);
    EXPECT_EQ(fifo.read(out.data() + 50, 200), 128);
    EXPECT_EQ(fifo.getReadable(), 0);
    out.resize(178);
    EXPECT_EQ(out, std::vector<float>(ramp.begin(), ramp.begin() + 178));
}

} // namespace
