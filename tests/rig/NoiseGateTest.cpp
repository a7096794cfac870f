#include "rig/NoiseGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace tarvex;

namespace {

constexpr double rate = 48000.0;

double dB(double gain)
{
    return 20.0 * std::log10(gain);
}

// A plucked string's DI: a decaying tone with a few harmonics, from `start`.
void addPluck(std::vector<float>& di, size_t start, double hz, double peak, double decayDbPerSecond)
{
    for (size_t i = start; i < di.size(); ++i)
    {
        const double t = (i - start) / rate;
        const double envelope = peak * std::pow(10.0, -decayDbPerSecond * t / 20.0);
        di[i] += static_cast<float>(envelope * (std::sin(2 * M_PI * hz * t) + 0.5 * std::sin(4 * M_PI * hz * t) +
                                                0.25 * std::sin(6 * M_PI * hz * t)) / 1.75);
    }
}

// What the gate does to a whole DI, one block at a time.
std::vector<float> gainsFor(NoiseGate& gate, const std::vector<float>& di, int block = 64)
{
    std::vector<float> gains(di.size());
    for (size_t i = 0; i < di.size(); i += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), di.size() - i));
        gate.computeGains(di.data() + i, gains.data() + i, n);
    }
    return gains;
}

// On at `thresholdDb`, closed, at the test's rate.
struct OpenedGate : NoiseGate
{
    explicit OpenedGate(float thresholdDb = NoiseGate::defaultThresholdDb)
    {
        setEnabled(true);
        setThresholdDb(thresholdDb);
        prepare(rate);
    }
};

std::vector<float> hiss(size_t frames, double level)
{
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, static_cast<float>(level));
    std::vector<float> noise(frames);
    for (float& value : noise)
        value = normal(random);
    return noise;
}

} // namespace

// Between two notes the hiss is down by the gate's whole range; each note's
// onset opens it fully within a millisecond of crossing the threshold, and
// the gain never jumps.
TEST(NoiseGate, AttenuatesBetweenNotesOpensWithinAMillisecondAndNeverSteps)
{
    OpenedGate gate;
    // An interface's hiss (about -90 dBFS) and a single coil's hum (-65 dBFS peak).
    std::vector<float> di = hiss(static_cast<size_t>(2.0 * rate), 3e-5);
    for (size_t i = 0; i < di.size(); ++i)
        di[i] += static_cast<float>(5.6e-4 * std::sin(2 * M_PI * 60.0 * static_cast<double>(i) / rate));
    const size_t first = static_cast<size_t>(0.1 * rate), second = static_cast<size_t>(1.3 * rate);
    // A note that dies quickly (60 dB/s), so there is a gap before the second.
    std::vector<float> note1(di.size()), note2(di.size());
    addPluck(note1, first, 110.0, 0.3, 80.0);
    addPluck(note2, second, 196.0, 0.3, 80.0);
    for (size_t i = 0; i < di.size(); ++i)
        di[i] += (i < second ? note1[i] : 0.0f) + note2[i];

    const std::vector<float> gains = gainsFor(gate, di);

    // Before the first note and in the gap before the second: the full range.
    EXPECT_NEAR(dB(gains[first - 100]), -NoiseGate::rangeDb, 0.5);
    EXPECT_NEAR(dB(gains[second - 100]), -NoiseGate::rangeDb, 0.5);

    const double threshold = std::pow(10.0, NoiseGate::defaultThresholdDb / 20.0);
    for (size_t onset : { first, second })
    {
        size_t crossing = onset;
        while (std::fabs(di[crossing]) < threshold)
            ++crossing;
        const size_t oneMillisecond = static_cast<size_t>(0.001 * rate);
        EXPECT_GT(dB(gains[crossing + oneMillisecond]), -1.0) << "onset at " << onset;
    }

    float largestStep = 0.0f;
    for (size_t i = 1; i < gains.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(gains[i] - gains[i - 1]));
    EXPECT_LT(largestStep, 0.1f);
}

// A slowly decaying note stays open until it is below the close threshold
// for the hold time, and a level wobbling across the threshold by less than
// the hysteresis opens and closes the gate once, not on every wobble.
TEST(NoiseGate, HoldsADecayingNoteAndDoesNotChatter)
{
    OpenedGate gate(-50.0f);
    std::vector<float> di(static_cast<size_t>(4.0 * rate), 0.0f);
    // From -20 dBFS down 10 dB/s: crosses -50 dB at 3 s.
    addPluck(di, 0, 82.4, 0.1, 10.0);
    // A wobble of +-2 dB while the level passes the thresholds.
    for (size_t i = static_cast<size_t>(2.5 * rate); i < static_cast<size_t>(3.5 * rate); ++i)
        di[i] *= static_cast<float>(std::pow(10.0, 2.0 * std::sin(2 * M_PI * 7.0 * i / rate) / 20.0));

    const std::vector<float> gains = gainsFor(gate, di);
    int closings = 0;
    for (size_t i = 1; i < gains.size(); ++i)
        if (gains[i] < gains[i - 1] && gains[i - 1] == 1.0f)
            ++closings;
    EXPECT_LE(closings, 1);
    EXPECT_EQ(gains[static_cast<size_t>(2.8 * rate)], 1.0f) << "the note's decay was cut";
    EXPECT_LT(dB(gains.back()), -40.0);
}

// Switched off, the gate settles on exactly unity and says the block needs
// nothing; switched on, it closes on silence.
TEST(NoiseGate, SwitchedOffIsExactlyTransparent)
{
    OpenedGate gate;
    std::vector<float> silence(256, 0.0f), gains(256);
    for (int i = 0; i < 200; ++i)
        gate.computeGains(silence.data(), gains.data(), 256);
    EXPECT_LT(dB(gains.back()), -70.0);

    gate.setEnabled(false);
    bool applies = true;
    for (int i = 0; i < 100 && applies; ++i)
        applies = gate.computeGains(silence.data(), gains.data(), 256);
    EXPECT_FALSE(applies);
    EXPECT_EQ(gate.getGain(), 1.0);
}
