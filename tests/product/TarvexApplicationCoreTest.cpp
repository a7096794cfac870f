/*
 * Tests TarvexApplicationCore through its host-facing calls: parameter defaults and texts, how the
 * oversampling value picks a factor, routing modes and their events, level scaling, power bypass,
 * handling of non-finite samples, block splitting, state text, allocation-free processing,
 * denormal flushing and the application factory. The helpers noise, run, startBlock, peak and
 * allFinite make reproducible input, drive a core through its channel-array entry and measure the
 * result. Parameter changes reach the chain only at the start of the next block, so tests that
 * inspect the oversampler first call startBlock, which processes zero frames. ReadyCore announces
 * a block size; a core that never had one outputs silence.
 */
#include "core/HeapBlock.h"
#include "core/Observer.h"
#include "core/ScopedPointer.h"
#include "dsp/resampling/OversamplingPrototypes.h"
#include "framework/AudioApplication.h"
#include "product/PlugInProperties.h"
#include "product/TarvexApplication.h"
#include "product/TarvexApplicationCore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "tests/support/AllocationCounter.h"

namespace tarvex {
namespace {

using Core = TarvexApplicationCore;
using ::testing::ElementsAreArray;

// Frame count used by most tests; ReadyCore announces it as the block size, so a run of this
// length needs no splitting.
constexpr int hostBlock = 256;
// Injected into inputs and outputs, and passed to factorForValue, to exercise the non-finite
// paths.
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Guitar-level noise (volts at the preamp's input), reproducible per seed.
template <typename T = float>
std::vector<T> noise(int frames, uint32_t seed, double amplitude = 0.1)
{
    // One sample per frame, each taken from the seed as it advances, so equal seeds give equal
    // vectors.
    std::vector<T> out(static_cast<size_t>(frames));
    for (T& x : out)
    {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32, so the sequence is
        // fully determined by the starting seed.
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 keeps the top 24 bits (0 to 16777215); dividing by 8388608 maps them to [0, 2)
        // and subtracting 1 to [-1, 1), then amplitude scales that. For example, 8388608 gives 0
        // and 0 gives -amplitude.
        x = static_cast<T>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

// Pair of output channels of equal length, zero-filled by the vector constructor.
template <typename T>
struct Block
{
    std::vector<T> left, right;
    explicit Block(int frames) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)) {}
};

// Through the host's channel-array entry, as the adapter calls it.
template <typename T>
Block<T> run(Core& core, std::vector<T> inL, std::vector<T> inR)
{
    // The frame count comes from the left input alone, so inR must hold at least as many samples.
    const int frames = static_cast<int>(inL.size());
    Block<T> out(frames);
    // The inputs were taken by value, so these pointers refer to this call's own vectors, not the
    // caller's.
    T* inputs[] = { inL.data(), inR.data() };
    T* outputs[] = { out.left.data(), out.right.data() };
    // Two inputs and two outputs, matching the stereo host layout every test here uses.
    core.process(inputs, outputs, 2, 2, frames);
    return out;
}

// Parameter changes reach the chain at the start of the next block; an empty
// block applies them without moving the chain.
void startBlock(Core& core)
{
    // Both channel pointers are null; only the zero frame count below keeps them from being read
    // or written.
    float* none[] = { nullptr, nullptr };
    core.process(none, none, 2, 2, 0);
}

double peak(const std::vector<float>& samples)
{
    // Starts at zero, so an empty vector gives 0; std::fmax returns the non-NaN operand, so a NaN
    // sample never raises the result.
    double m = 0.0;
    for (float x : samples)
        m = std::fmax(m, std::fabs(static_cast<double>(x)));
    return m;
}

// Stops at the first infinity or NaN; an empty vector counts as finite.
bool allFinite(const std::vector<float>& samples)
{
    for (float x : samples)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Announces hostBlock at construction so the test can process at once; without setBlockSize the
// core outputs zeros.
struct ReadyCore : Core
{
    ReadyCore() { setBlockSize(hostBlock); }
};

// Checks the state a freshly built core reports before any parameter is set or block processed.
TEST(TarvexApplicationCore, StartsAt4xMonoPowerOnWithTheDefaultTexts)
{
    Core core;
    // Indexed like names below: entry i is the expected text of parameter i.
    const char* const texts[] = { "1.00 x", "5.00", "5.00", "5.00", "5.00", "5.00",
                                  "5.00", "Off",  "1.00 x", "4x", "Mono", "On" };
    const char* const names[] = { "Input level", "Gain", "Bass", "Lo Mids", "Hi Mids", "Treble",
                                  "Volume", "Shape", "Output level", "Oversampling", "Mode", "Power" };
    ASSERT_EQ(core.getNumParameters(), 12);
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(core.getParameter(i)->getTextWithLabel().toStdString(), texts[i]);
        EXPECT_EQ(core.getParameter(i)->getName().toStdString(), names[i]);
        EXPECT_EQ(core.getParameter(i)->getFlags(), 0);
    }

    // Four times the default 44100 Hz is what the processor rates below are checked against.
    EXPECT_EQ(core.getOversamplingFactor(), 4);
    EXPECT_EQ(core.getRouting(), RoutingType::MonoToStereo);
    ASSERT_EQ(core.getRoutingModes().size(), 2);
    EXPECT_EQ(core.getRoutingModes()[0].name.toStdString(), "Mono");
    EXPECT_EQ(core.getRoutingModes()[1].type, RoutingType::StereoToStereo);
    EXPECT_EQ(core.getRoutingModes()[1].name.toStdString(), "Stereo");
    EXPECT_EQ(core.getInputGain(), 1.0);
    EXPECT_EQ(core.getOutputGain(), 1.0);
    // One processor per channel; both start processing at the oversampled rate.
    ASSERT_EQ(core.getOversampler().getNumProcessors(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(core.getOversampler().getProcessor(i)->getState(), ProcessingState::Processing);
        EXPECT_EQ(core.getOversampler().getProcessor(i)->getSampleRate(), 4 * 44100.0f);
    }
    EXPECT_EQ(core.getLatency(), 0);
}

// The cases bracket the thresholds: 0.33 still selects 2 and 0.34 selects 4, 0.66 still selects 4
// and 0.67 selects 8. The last case, 0.5, steps down from 8 to show lowering works too.
TEST(TarvexApplicationCore, OversamplingValueSelectsTheFactorItsTextShows)
{
    struct Case
    {
        float value;
        int factor;
        const char* text;
    };
    const Case cases[] = { { 0.0f, 2, "2x" },  { 0.33f, 2, "2x" }, { 0.34f, 4, "4x" }, { 0.66f, 4, "4x" },
                           { 0.67f, 8, "8x" }, { 1.0f, 8, "8x" },  { 0.5f, 4, "4x" } };
    Core core;
    // A rate other than the default 44100 proves the processor rates follow both the sample rate
    // and the factor.
    core.setSampleRate(48000.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(core.setParameterValue(Core::Oversampling, c.value).isOK());
        // The factor and its text change as soon as the value is set; the oversampler follows only
        // after startBlock.
        EXPECT_EQ(core.getOversamplingFactor(), c.factor);
        EXPECT_EQ(core.getParameter(Core::Oversampling)->getTextWithLabel().toStdString(), c.text);
        startBlock(core);
        EXPECT_EQ(core.getOversampler().getFactor(), c.factor);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(core.getOversampler().getProcessor(i)->getSampleRate(), 48000.0f * static_cast<float>(c.factor));
    }
}

// With 8 as the upper bound passed in, negative and NaN values select the lowest factor and huge
// or infinite values the highest.
TEST(TarvexApplicationCore, StrayOversamplingValuesSelectTheNearerEnd)
{
    EXPECT_EQ(Core::factorForValue(-3.0f, 8), 2);
    EXPECT_EQ(Core::factorForValue(nan, 8), 2);
    EXPECT_EQ(Core::factorForValue(1e30f, 8), 8);
    EXPECT_EQ(Core::factorForValue(infinity, 8), 8);
}

// Re-selecting the current factor must not clear the resamplers or the
// preamps: the output goes on exactly as if nothing had been set.
TEST(TarvexApplicationCore, SettingTheCurrentFactorAgainKeepsTheChainRunning)
{
    // All three cores take the same first block, so their chains are in the same state before the
    // settings differ.
    ReadyCore untouched, reselected, changed;
    const auto x = noise(hostBlock, 1);
    run(untouched, x, x);
    run(reselected, x, x);
    run(changed, x, x);

    // 0.4 falls in the 4x band, which is already the current factor.
    reselected.setParameterValue(Core::Oversampling, 0.4f);
    // Changes between two blocks are taken together, so the round trip needs
    // a block at the other factor to reach the chain.
    changed.setParameterValue(Core::Oversampling, 0.0f);
    startBlock(changed);
    changed.setParameterValue(Core::Oversampling, 0.5f);

    const auto y = noise(hostBlock, 2);
    const auto expected = run(untouched, y, y).left;
    EXPECT_THAT(run(reselected, y, y).left, ElementsAreArray(expected));
    // A reset chain gives different output, so the equality above really shows that the chain kept
    // running.
    EXPECT_NE(run(changed, y, y).left, expected); // the comparison can tell a reset
}

class EventRecorder : public Observer
{
public:
    // Only routing events are recorded; every other event type passes unrecorded.
    void observableChanged(Observable&, Event event) override
    {
        if (event.getType() == AudioApplicationCore::routingChangedEvent)
            routings.push_back(event.getData<RoutingType>());
    }
    std::vector<RoutingType> routings;
};

// 0.5 switches to Stereo and 0.2 back to Mono; each switch is applied by the empty block that
// follows it.
TEST(TarvexApplicationCore, ModeSwitchesTheRoutingAndPostsTheRoutingEvent)
{
    Core core;
    EventRecorder recorder;
    core.addObserver(&recorder);

    core.setParameterValue(Core::Mode, 0.5f);
    startBlock(core);
    EXPECT_EQ(core.getRouting(), RoutingType::StereoToStereo);
    EXPECT_EQ(core.getParameter(Core::Mode)->getTextWithLabel().toStdString(), "Stereo");
    core.setParameterValue(Core::Mode, 0.2f);
    startBlock(core);
    EXPECT_EQ(core.getRouting(), RoutingType::MonoToStereo);

    // One event per actual switch, in the order the switches were applied.
    EXPECT_THAT(recorder.routings, ElementsAreArray({ RoutingType::StereoToStereo, RoutingType::MonoToStereo }));
    core.removeObserver(&recorder);
}

class ParameterEventRecorder : public EventRecorder
{
public:
    // Records the parameter index, then forwards to the base recorder so that routing events are
    // still collected.
    void observableChanged(Observable& source, Event event) override
    {
        if (event.getType() == AudioApplicationCore::parameterChangedEvent)
            changes.push_back(event.getData<AudioApplicationCore::ParameterChange>().index);
        EventRecorder::observableChanged(source, event);
    }
    std::vector<int> changes;
};

// Host automation may come on the audio thread: with an observer registered it
// still builds no event there; the state side posts them afterwards, once per
// parameter, and the current program has the values by then.
TEST(TarvexApplicationCore, HostAutomationLeavesItsEventsForTheStateSide)
{
    Core core;
    ParameterEventRecorder recorder;
    core.addObserver(&recorder);

    // Counts allocations, so any event building on the automation path would show up as a
    // difference.
    const int before = allocationCount;
    EXPECT_TRUE(core.setParameterValueFromHost(Core::Mode, 1.0f).isOK());
    EXPECT_TRUE(core.setParameterValueFromHost(Core::Gain, 0.25f).isOK());
    EXPECT_TRUE(core.setParameterValueFromHost(Core::Gain, 0.75f).isOK());
    EXPECT_EQ(allocationCount, before);
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_TRUE(recorder.routings.empty());

    core.deliverPendingEvents();
    EXPECT_THAT(recorder.routings, ElementsAreArray({ RoutingType::StereoToStereo }));
    // Gain, set twice, is reported once, and it is reported before Mode, matching index order
    // rather than the order of the calls.
    EXPECT_THAT(recorder.changes, ElementsAreArray({ int(Core::Gain), int(Core::Mode) }));
    // The later of the two Gain values is the one the program holds.
    EXPECT_FLOAT_EQ(core.getCurrentProgram().getValue(Core::Gain), 0.75f);
    EXPECT_TRUE(core.getCurrentProgram().isModified());

    recorder.changes.clear();
    // Delivery empties the pending set, so a second call posts nothing.
    core.deliverPendingEvents(); // nothing twice
    EXPECT_TRUE(recorder.changes.empty());
    core.removeObserver(&recorder);
}

TEST(TarvexApplicationCore, MonoRoutingRendersTheLeftInputIntoBothOutputs)
{
    ReadyCore leftOnly, withRight;
    for (uint32_t block = 0; block < 3; ++block)
    {
        const auto x = noise(hostBlock, 10 + block);
        // A silent right input on one core and a loud, unrelated one on the other; equal outputs
        // show that the right input is ignored.
        const auto a = run(leftOnly, x, std::vector<float>(hostBlock, 0.0f));
        const auto b = run(withRight, x, noise(hostBlock, 20 + block, 0.5));
        // Guards against a silent chain, which would make the equalities below trivially true.
        EXPECT_GT(peak(a.left), 1e-3);
        EXPECT_THAT(a.right, ElementsAreArray(a.left));
        EXPECT_THAT(b.left, ElementsAreArray(a.left));
        EXPECT_THAT(b.right, ElementsAreArray(a.left));
    }
}

TEST(TarvexApplicationCore, StereoRoutingKeepsTheChannelsApart)
{
    // In Stereo mode each channel must equal a Mono core fed that channel on both inputs; the
    // three blocks carry state between them.
    ReadyCore stereo, monoLeft, monoRight;
    stereo.setParameterValue(Core::Mode, 1.0f);
    for (uint32_t block = 0; block < 3; ++block)
    {
        const auto x = noise(hostBlock, 30 + block);
        const auto y = noise(hostBlock, 40 + block, 0.02);
        const auto s = run(stereo, x, y);
        EXPECT_THAT(s.left, ElementsAreArray(run(monoLeft, x, x).left));
        EXPECT_THAT(s.right, ElementsAreArray(run(monoRight, y, y).left));
    }
}

// The float path widens exactly, so both paths feed the chain the same
// doubles; only the final narrowing differs.
TEST(TarvexApplicationCore, FloatAndDoublePathsRunTheSameChain)
{
    for (float mode : { 0.0f, 1.0f })
    {
        SCOPED_TRACE(mode);
        ReadyCore f, d;
        f.setParameterValue(Core::Mode, mode);
        d.setParameterValue(Core::Mode, mode);
        const auto x = noise(hostBlock, 50), y = noise(hostBlock, 51);
        const auto fo = run(f, x, y);
        // float to double conversion is exact, so the double core sees the same samples as the
        // float one.
        const auto dout = run(d, std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end()));
        for (int i = 0; i < hostBlock; ++i)
        {
            // Exact equality: only the final double-to-float narrowing may differ, and here it
            // must give the float path's value.
            ASSERT_EQ(fo.left[i], static_cast<float>(dout.left[i])) << i;
            ASSERT_EQ(fo.right[i], static_cast<float>(dout.right[i])) << i;
        }
    }
}

TEST(TarvexApplicationCore, LevelsScaleTheChainInputAndOutput)
{
    ReadyCore reference, louder, muted;
    // A value of 1.0 gives 2x output and 0.0 input level silences the chain.
    louder.setParameterValue(Core::OutputLevel, 1.0f);
    muted.setParameterValue(Core::InputLevel, 0.0f);
    EXPECT_EQ(louder.getOutputGain(), 2.0);
    EXPECT_EQ(louder.getParameter(Core::OutputLevel)->getTextWithLabel().toStdString(), "2.00 x");

    const auto x = noise(hostBlock, 60);
    const auto r = run(reference, x, x).left;
    const auto l = run(louder, x, x).left;
    for (int i = 0; i < hostBlock; ++i)
        ASSERT_EQ(l[i], 2.0f * r[i]) << i;
    EXPECT_LT(peak(run(muted, x, x).left), 1e-6);
}

// With the power off both preamps pass their input through, so the core is
// levels around the bare resampler cascade.
TEST(TarvexApplicationCore, PowerOffBypassesThePreampsButKeepsLevelsAndOversampling)
{
    ReadyCore core;
    core.setParameterValue(Core::Power, 0.0f);
    core.setParameterValue(Core::InputLevel, 0.25f); // 0.5 x
    core.setParameterValue(Core::OutputLevel, 1.0f); // 2 x
    core.setParameterValue(Core::Oversampling, 1.0f);
    startBlock(core);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(core.getOversampler().getProcessor(i)->getState(), ProcessingState::Bypassed);

    // A standalone oversampler with the preamp prototypes at the default 44100 Hz and 8x
    // reproduces the core's bypassed chain.
    Core::Oversampler bare(OversamplingPrototypes::getPreampPrototypes(), 44100.0f);
    bare.setBlockSize(hostBlock);
    bare.setFactor(8);

    // Double input, so the reference comparison can use a 1e-15 tolerance.
    const auto x = noise<double>(hostBlock, 70);
    std::vector<double> halved(x), expected(hostBlock);
    // Halving matches the 0.5 x input level set above.
    for (double& v : halved)
        v *= 0.5;
    bare.processMonoToMono(halved.data(), expected.data(), hostBlock);

    const auto out = run(core, x, x);
    for (int i = 0; i < hostBlock; ++i)
        ASSERT_NEAR(out.left[i], 2.0 * expected[i], 1e-15) << i;
    // Confirms the bypassed chain still passes signal, so the near-equality above is not a
    // comparison of silences.
    EXPECT_GT(peak(std::vector<float>(out.left.begin(), out.left.end())), 1e-3);

    core.setParameterValue(Core::Power, 1.0f);
    startBlock(core);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(core.getOversampler().getProcessor(i)->getState(), ProcessingState::Processing);
}

// Puts an infinity into the left output and a NaN into the right one at
// chosen positions, and counts the resets.
class FaultyCore : public ReadyCore
{
public:
    // Incremented by onReset, so each chain reset is counted.
    int resets = 0;
    // A negative value means no fault is injected.
    int faultAt = -1;
    // MXCSR as read inside the render call, that is, while the core's block is running.
    uint32_t csrSeen = 0;

protected:
    using Core::renderMonoToMono;
    using Core::renderStereoToStereo;

    // Counts first, then forwards, so the base reset still runs.
    void onReset() override
    {
        ++resets;
        Core::onReset();
    }

    void renderMonoToMono(const double* in, double* out, int frames) override
    {
        Core::renderMonoToMono(in, out, frames);
        // Read after the base render, inside the block, so it shows the flags the core set for
        // processing.
        csrSeen = _mm_getcsr();
        if (faultAt >= 0)
            out[faultAt] = infinity;
    }

    // In stereo the left fault sits at faultAt and the right one a frame later, at faultAt + 1.
    void renderStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames) override
    {
        Core::renderStereoToStereo(inL, inR, outL, outR, frames);
        csrSeen = _mm_getcsr();
        if (faultAt >= 0)
        {
            outL[faultAt] = infinity;
            outR[faultAt + 1] = nan;
        }
    }
};

template <typename T>
void expectCleanedOnce(float mode)
{
    FaultyCore faulty;
    ReadyCore clean;
    faulty.setParameterValue(Core::Mode, mode);
    clean.setParameterValue(Core::Mode, mode);
    const auto x = noise<T>(hostBlock, 80), y = noise<T>(hostBlock, 81);

    // Frame 17 gets the infinity (and frame 18 the stereo NaN), well inside the 256-frame block.
    faulty.faultAt = 17;
    const auto bad = run(faulty, x, y);
    const auto good = run(clean, x, y);
    // Two bad samples in one stereo block still cause a single reset.
    EXPECT_EQ(faulty.resets, 1);
    for (int i = 0; i < hostBlock; ++i)
    {
        const bool hitL = i == 17;
        // The Mono path renders one channel and copies it to both outputs, so the right output is
        // hit at 17; the stereo path puts its NaN at 18.
        const bool hitR = mode < 0.5f ? i == 17 : i == 18;
        // Only the non-finite samples become zero; every other sample, including those after the
        // fault, equals the clean core's output.
        ASSERT_EQ(bad.left[i], hitL ? T(0) : good.left[i]) << i;
        ASSERT_EQ(bad.right[i], hitR ? T(0) : good.right[i]) << i;
    }

    faulty.faultAt = -1;
    run(faulty, x, y);
    EXPECT_EQ(faulty.resets, 1); // a clean block resets nothing
}

TEST(TarvexApplicationCore, NonFiniteOutputIsSilencedAndTheChainResetOnce)
{
    for (float mode : { 0.0f, 1.0f })
    {
        SCOPED_TRACE(mode);
        expectCleanedOnce<float>(mode);
        expectCleanedOnce<double>(mode);
    }
}

TEST(TarvexApplicationCore, NonFiniteInputDoesNotPoisonTheFollowingBlocks)
{
    ReadyCore core;
    core.setParameterValue(Core::Mode, 1.0f);
    auto x = noise(hostBlock, 90), y = noise(hostBlock, 91);
    // An infinity on the left and a NaN on the right, in a Stereo core, so both channels take
    // non-finite input.
    x[5] = infinity;
    y[100] = nan;
    const auto hit = run(core, x, y);
    EXPECT_TRUE(allFinite(hit.left));
    EXPECT_TRUE(allFinite(hit.right));

    for (uint32_t block = 0; block < 4; ++block)
    {
        const auto after = run(core, noise(hostBlock, 92 + block), noise(hostBlock, 96 + block));
        ASSERT_TRUE(allFinite(after.left));
        ASSERT_TRUE(allFinite(after.right));
    }
    // After recovery the chain still produces sound rather than staying muted.
    EXPECT_GT(peak(run(core, noise(hostBlock, 99), noise(hostBlock, 98)).left), 1e-3);
}

TEST(TarvexApplicationCore, LongBlocksRunInPiecesAndUnannouncedBlocksAreSilent)
{
    Core small, large, unannounced;
    small.setBlockSize(64);
    large.setBlockSize(1000);
    const auto x = noise(1000, 100);
    // A 1000-frame block through a core announced at 64 runs in pieces and must equal one
    // announced at 1000.
    EXPECT_THAT(run(small, x, x).left, ElementsAreArray(run(large, x, x).left));

    // Outputs start at 7 so that the zero expectation shows they were written.
    std::vector<float> inL(64, 0.5f), inR(64, 0.5f), outL(64, 7.0f), outR(64, 7.0f);
    unannounced.processStereoToStereo(inL.data(), inR.data(), outL.data(), outR.data(), 64);
    EXPECT_THAT(outL, ::testing::Each(0.0f));
    EXPECT_THAT(outR, ::testing::Each(0.0f));
}

std::string stateText(Core& core, bool currentProgramOnly)
{
    HeapBlock<char> bytes;
    core.getState(bytes, currentProgramOnly);
    // The text is copied with its explicit byte count, so no terminator is needed.
    return std::string(bytes.getData(), static_cast<size_t>(bytes.getSize()));
}

TEST(TarvexApplicationCore, NewBankIsWrittenWithEveryParameterInIndexOrder)
{
    Core core;
    const std::string program =
        "{ \"Model\" : \"Tarvex\", \"Name\" : \"Default\", \"Parameters\" : [ "
        "{ \"Input level\" : 0.500000 }, { \"Gain\" : 0.500000 }, { \"Bass\" : 0.500000 }, "
        "{ \"Lo Mids\" : 0.500000 }, { \"Hi Mids\" : 0.500000 }, { \"Treble\" : 0.500000 }, "
        "{ \"Volume\" : 0.500000 }, { \"Shape\" : 0 }, { \"Output level\" : 0.500000 }, "
        "{ \"Oversampling\" : 0.500000 }, { \"Mode\" : 0 }, { \"Power\" : 1.000000 } ] }";
    // Parameters appear in index order; Shape and Mode are written as 0 while the others carry six
    // decimals.
    EXPECT_EQ(stateText(core, false),
              "{ \"Name\" : \"Default\", \"Application\" : { \"Name\" : \"Tarvex\", \"Vendor\" : \"Corvane Rudu\", "
              "\"Version\" : \"1.0.0\" }, \"Programs\" : [ "
                  + program + " ], \"Default Program\" : 0 }");
    // Current-program-only state is just the program object from the full bank.
    EXPECT_EQ(stateText(core, true), program);
}

TEST(TarvexApplicationCore, StateRoundTripRestoresValuesAndTheChain)
{
    for (bool currentProgramOnly : { false, true })
    {
        SCOPED_TRACE(currentProgramOnly);
        Core source;
        // Oversampling 0.9 selects 8x, Mode 1.0 Stereo and Power 0.0 bypass; the checks after
        // loading rely on these.
        const float values[] = { 0.3f, 0.8f, 0.1f, 0.2f, 0.9f, 0.4f, 0.6f, 1.0f, 0.75f, 0.9f, 1.0f, 0.0f };
        for (int i = 0; i < 12; ++i)
            source.setParameterValue(i, values[i]);
        HeapBlock<char> bytes;
        source.getState(bytes, currentProgramOnly);

        Core target;
        ASSERT_TRUE(target.setState(bytes, currentProgramOnly).isOK());
        for (int i = 0; i < 12; ++i)
        {
            // Exact equality: each value must come back bit for bit after the trip through text.
            EXPECT_EQ(target.getParameter(i)->getNormalisedValue(), values[i]) << i;
            EXPECT_EQ(target.getCurrentProgram().getValue(i), values[i]) << i;
        }
        EXPECT_EQ(target.getOversamplingFactor(), 8);
        startBlock(target);
        EXPECT_EQ(target.getOversampler().getFactor(), 8);
        EXPECT_EQ(target.getRouting(), RoutingType::StereoToStereo);
        EXPECT_EQ(target.getInputGain(), source.getInputGain());
        EXPECT_EQ(target.getOutputGain(), source.getOutputGain());
        // The Power value of 0.0 has to reach the chain itself, not only the parameter.
        EXPECT_EQ(target.getOversampler().getProcessor(1)->getState(), ProcessingState::Bypassed);
        // Writing the loaded state again must give the same text as the source.
        EXPECT_EQ(stateText(target, currentProgramOnly), stateText(source, currentProgramOnly));
    }
}

TEST(TarvexApplicationCore, ProcessingAllocatesNothing)
{
    ReadyCore core;
    const auto xf = noise(hostBlock, 110);
    const auto xd = noise<double>(hostBlock, 111);
    std::vector<float> outLf(2 * hostBlock), outRf(2 * hostBlock), inF(2 * hostBlock, 0.01f);
    std::vector<double> outLd(hostBlock), outRd(hostBlock);
    auto bad = xf;
    bad[3] = nan;

    const int before = allocationCount;
    // Construction allocates, so a zero counter here would mean the counting is not hooked in.
    ASSERT_GT(before, 0); // construction allocates, so the counter is live
    for (float mode : { 0.0f, 1.0f })
    {
        core.setParameterValue(Core::Mode, mode);
        // Each factor change is applied at the next block start, so reallocating resamplers would
        // be caught.
        for (float factor : { 0.0f, 1.0f, 0.5f })
        {
            core.setParameterValue(Core::Oversampling, factor);
            core.processMonoToStereo(xf.data(), outLf.data(), outRf.data(), hostBlock);
            core.processStereoToStereo(xf.data(), xf.data(), outLf.data(), outRf.data(), hostBlock);
            // Odd frame counts (1 and 7) and a block twice the announced size are covered as well.
            core.processMonoToMono(xf.data(), outLf.data(), 1);
            core.processMonoToStereo(xd.data(), outLd.data(), outRd.data(), hostBlock);
            core.processStereoToStereo(xd.data(), xd.data(), outLd.data(), outRd.data(), hostBlock);
            core.processMonoToMono(xd.data(), outLd.data(), 7);
            core.processStereoToStereo(inF.data(), inF.data(), outLf.data(), outRf.data(), 2 * hostBlock);
            // The NaN triggers a reset, which must not allocate either.
            core.processStereoToStereo(bad.data(), bad.data(), outLf.data(), outRf.data(), hostBlock);
            float* ins[] = { inF.data(), inF.data() };
            float* outs[] = { outLf.data(), outRf.data() };
            core.process(ins, outs, 2, 2, hostBlock);
        }
    }
    EXPECT_EQ(allocationCount, before);
}

TEST(ScopedDenormalFlush, SetsTheFlagsAndRestoresTheControlRegisterOnAnyExit)
{
    const uint32_t original = _mm_getcsr();
    // Clears both flush flags and sets a rounding mode, so the restored value differs from what
    // the guard sets.
    const uint32_t host = (original & ~(ScopedDenormalFlush::flushToZero | ScopedDenormalFlush::denormalsAreZero))
                        | 0x6000; // round toward zero, to tell the saved value apart
    _mm_setcsr(host);
    {
        ScopedDenormalFlush flush;
        // Both flush flags are set on top of whatever the host had.
        EXPECT_EQ(_mm_getcsr(), host | ScopedDenormalFlush::flushToZero | ScopedDenormalFlush::denormalsAreZero);
    }
    EXPECT_EQ(_mm_getcsr(), host);

    try
    {
        ScopedDenormalFlush flush;
        throw std::runtime_error("inside the block");
    }
    catch (const std::runtime_error&)
    {
    }
    const uint32_t afterThrow = _mm_getcsr();
    // Restores the test process's MXCSR before asserting, so a failed expectation does not leave
    // an altered rounding mode for later tests.
    _mm_setcsr(original);
    // The guard's destructor restored the host value while the exception unwound.
    EXPECT_EQ(afterThrow, host);
}

TEST(TarvexApplicationCore, BlocksFlushDenormalsAndRestoreTheHostsFlags)
{
    FaultyCore core;
    const uint32_t original = _mm_getcsr();
    // The host value has both flush flags cleared, so setting them inside the block can be seen.
    const uint32_t host = original & ~(ScopedDenormalFlush::flushToZero | ScopedDenormalFlush::denormalsAreZero);
    const auto x = noise(hostBlock, 120);
    for (float mode : { 0.0f, 1.0f })
    {
        core.setParameterValue(Core::Mode, mode);
        // Cleared per mode so a stale value from the previous mode cannot pass.
        core.csrSeen = 0;
        _mm_setcsr(host);
        run(core, x, x);
        run(core, std::vector<double>(x.begin(), x.end()), std::vector<double>(x.begin(), x.end()));
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(original);
        EXPECT_EQ(after, host);
        // Captured during rendering: both paths, float and double, ran with the flush flags set on
        // the host's value.
        EXPECT_EQ(core.csrSeen, host | ScopedDenormalFlush::flushToZero | ScopedDenormalFlush::denormalsAreZero);
    }
}

// Two calls must give two separate cores, both of the product type, that share one descriptor
// instance.
TEST(TarvexApplicationFactory, EachCallBuildsItsOwnCoreOnTheSharedDescriptor)
{
    ScopedPointer<AudioApplication> first(createApplication());
    ScopedPointer<AudioApplication> second(createApplication());
    ASSERT_NE(first->getCore(), nullptr);
    ASSERT_NE(second->getCore(), nullptr);
    EXPECT_NE(first->getCore(), second->getCore());
    EXPECT_NE(dynamic_cast<TarvexApplicationCore*>(first->getCore()), nullptr);
    EXPECT_EQ(&first->getCore()->getDescriptor(), &PlugInProperties::getInstance());
    EXPECT_EQ(&second->getCore()->getDescriptor(), &PlugInProperties::getInstance());
}

} // namespace
} // namespace tarvex
