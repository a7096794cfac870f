/*
 * Checks the polyphase IIR oversampler wrapper by running generated signals through it and
 * comparing the outputs. The tests cover the level and purity of in-band tones at each factor,
 * bit-identical output however the signal is cut into blocks, exact silence after reset, channel
 * routing and independence, factor validation, and how rate, factor and block size reach the inner
 * processors. makeWrapper builds a wrapper with two inner processors and sets the factor last.
 * runMono and runStereo walk the input in cycling block sizes, so whole output vectors can be
 * compared with EXPECT_EQ.
 */
#include "InnerProcessors.h"
#include "ResamplingTestSignals.h"

#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

using namespace tarvex::testing;
using Wrapper = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;

// Inner processors are expected to run at this rate times the factor, e.g. 48000 × 8 = 384000.
constexpr float hostRate = 48000.0f;

template <typename Inner, typename... Args>
std::unique_ptr<Wrapper> makeWrapper(int factor, int blockSize, Args... args)
{
    auto wrapper = std::make_unique<Wrapper>(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    wrapper->setBlockSize(blockSize);
    // The two processors are identical; the routing tests show that processor 0 serves the left
    // channel and processor 1 the right.
    wrapper->addProcessor(new Inner(args...));
    wrapper->addProcessor(new Inner(args...));
    // The factor is set after both processors are added. A refused factor is recorded as a test
    // failure, but the wrapper is still returned.
    EXPECT_TRUE(wrapper->setFactor(factor));
    return wrapper;
}

// Feeds `in` through the mono path in blocks whose sizes cycle through `cuts`.
std::vector<double> runMono(Wrapper& wrapper, const std::vector<double>& in, const std::vector<int>& cuts)
{
    // Each block is written at the same offset it was read from, so out lines up sample for sample
    // with in.
    std::vector<double> out(in.size());
    const int total = static_cast<int>(in.size());
    // c counts blocks, and the block sizes cycle through cuts. For 3000 samples with cuts {512},
    // this gives five blocks of 512 and a last one of 440, clipped by the min below.
    for (int done = 0, c = 0; done < total; ++c)
    {
        const int frames = std::min(cuts[static_cast<size_t>(c) % cuts.size()], total - done);
        wrapper.processMonoToMono(in.data() + done, out.data() + done, frames);
        done += frames;
    }
    return out;
}

// Holds both channels so that each can be compared as a whole vector.
struct StereoOut
{
    std::vector<double> left, right;
};

StereoOut runStereo(Wrapper& wrapper, const std::vector<double>& inL, const std::vector<double>& inR,
                    const std::vector<int>& cuts)
{
    StereoOut out { std::vector<double>(inL.size()), std::vector<double>(inR.size()) };
    // The length comes from the left input, so inR must be at least as long as inL.
    const int total = static_cast<int>(inL.size());
    for (int done = 0, c = 0; done < total; ++c)
    {
        const int frames = std::min(cuts[static_cast<size_t>(c) % cuts.size()], total - done);
        wrapper.processStereoToStereo(inL.data() + done, inR.data() + done, out.left.data() + done,
                                      out.right.data() + done, frames);
        done += frames;
    }
    return out;
}

// ---- level through each factor ----

struct PassbandCase
{
    int factor;
    int bin; // of a 4096-sample window at 48 kHz: 48 (562 Hz), 410 (4.8 kHz), 1229 (14.4 kHz), 1843 (21.6 kHz)
};

class PassbandLevel : public ::testing::TestWithParam<PassbandCase>
{
};

// Up through every stage in use and back down: a tone inside the passband
// comes out at its level, as one clean sinusoid (nothing folded back onto it).
TEST_P(PassbandLevel, ToneKeepsItsLevelThroughTheRoundTrip)
{
    constexpr int window = 4096;
    // Four windows (16384 samples) are run before the measured window. Because this is a whole
    // number of periods, the measured slice starts at phase 0 of the tone.
    constexpr int settling = 4 * window;
    auto wrapper = makeWrapper<GainProcessor>(GetParam().factor, 512, 1.0);
    // The period equals the window, so the measured 4096 samples hold whole periods of the bin and
    // the DFT bin has no leakage.
    const std::vector<double> in = binSine(GetParam().bin, window, settling + window, 0.5);
    const std::vector<double> out = runMono(*wrapper, in, { 512 });

    const double* measuredOut = out.data() + settling;
    const std::complex<double> tone = binAmplitude(measuredOut, window, GetParam().bin);
    // Magnitude relative to the 0.5 input amplitude must stay within ±0.01 dB of unity.
    EXPECT_NEAR(decibels(std::abs(tone) / 0.5), 0.0, 0.01);

    double residual = 0.0;
    for (int n = 0; n < window; ++n)
    {
        // Same exact integer phase as binSine. fitted is Re(tone · e^{i·angle}), the sinusoid of
        // that bin with the measured amplitude and phase; for a pure A·sin input, tone is −iA and
        // fitted is A·sin.
        const double angle = 2.0 * pi * static_cast<double>((static_cast<int64_t>(GetParam().bin) * n) % window) / window;
        const double fitted = tone.real() * std::cos(angle) - tone.imag() * std::sin(angle);
        residual += (measuredOut[n] - fitted) * (measuredOut[n] - fitted);
    }
    // Everything left after removing the fitted tone (aliases, distortion, noise) must have an RMS
    // below −100 dB of the input amplitude.
    EXPECT_LT(decibels(std::sqrt(residual / window) / 0.5), -100.0);
}

std::vector<PassbandCase> passbandCases()
{
    std::vector<PassbandCase> cases;
    // 3 factors × 4 bins = 12 cases.
    for (int factor : { 2, 4, 8 })
        for (int bin : { 48, 410, 1229, 1843 })
            cases.push_back({ factor, bin });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Factors, PassbandLevel, ::testing::ValuesIn(passbandCases()),
                         [](const ::testing::TestParamInfo<PassbandCase>& info) {
                             // Names each case by factor and bin, e.g. "x4_bin410".
                             return "x" + std::to_string(info.param.factor) + "_bin" + std::to_string(info.param.bin);
                         });

// ---- block sizes ----

class EveryFactor : public ::testing::TestWithParam<int>
{
};

// The same signal cut into any blocks, including single frames and blocks
// longer than the announced size, gives bit-identical output.
TEST_P(EveryFactor, OutputDoesNotDependOnHowTheSignalIsCutIntoBlocks)
{
    const int factor = GetParam();
    const std::vector<double> inL = noise(3000, 11, 0.4);
    // The right channel is a sine plus a tenth of the left noise, so the two channels differ but
    // share content.
    std::vector<double> inR = binSine(37, 1000, 3000, 0.7);
    for (size_t i = 0; i < inR.size(); ++i)
        inR[i] += 0.1 * inL[i];

    // The reference announces 512 and is fed in blocks of exactly 512.
    auto reference = makeWrapper<FeedbackSaturator>(factor, 512);
    const StereoOut expected = runStereo(*reference, inL, inR, { 512 });

    struct Cut
    {
        int announced;
        std::vector<int> cuts;
    };
    // The variants cover single frames and odd sizes under the same announcement, an announced
    // size of 1, a cycling mix of sizes, and blocks eight times the announced size.
    const Cut variants[] = {
        { 512, { 1 } }, { 512, { 7 } }, { 512, { 64 } }, { 1, { 1 } }, { 100, { 1, 7, 64, 3, 100, 13 } },
        { 64, { 512 } }, // longer than announced: processed in pieces that fit
    };
    for (const Cut& variant : variants)
    {
        SCOPED_TRACE(::testing::Message() << "announced " << variant.announced << ", first cut " << variant.cuts[0]);
        auto wrapper = makeWrapper<FeedbackSaturator>(factor, variant.announced);
        const StereoOut actual = runStereo(*wrapper, inL, inR, variant.cuts);
        // EXPECT_EQ on vectors of doubles demands bit-identical samples, not closeness.
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.right, expected.right);
    }
}

// After a reset, a silent input gives an exactly silent output: no resampler
// and no inner processor keeps anything of what came before.
TEST_P(EveryFactor, AfterResetSilenceStaysExactlySilent)
{
    auto wrapper = makeWrapper<FeedbackSaturator>(GetParam(), 64);
    const std::vector<double> loud = noise(640, 3);
    runStereo(*wrapper, loud, loud, { 64 });

    const std::vector<double> silence(640, 0.0);
    const StereoOut tail = runStereo(*wrapper, silence, silence, { 64 });
    // A non-silent tail proves the wrapper holds state, so the silence checked after reset is
    // meaningful.
    ASSERT_NE(tail.left, silence) << "the histories must hold something for the reset to clear";

    // Loud input again refills the histories just before the reset.
    runStereo(*wrapper, loud, loud, { 64 });
    wrapper->reset();
    // The 64-frame run continues straight after the single-frame run with no reset in between, so
    // both must stay exactly zero.
    for (int frames : { 1, 64 })
    {
        const StereoOut after = runStereo(*wrapper, silence, silence, { frames });
        EXPECT_EQ(after.left, silence);
        EXPECT_EQ(after.right, silence);
    }
}

// The inner processors run once per block at the raised rate, or directly at factor 1.
TEST_P(EveryFactor, InnerProcessorRunsAtTheRaisedRateOnRaisedBlocks)
{
    const int factor = GetParam();
    auto wrapper = makeWrapper<GainProcessor>(factor, 64, 1.0);
    // The processor is cast back to the type makeWrapper added, to read its counters.
    auto* inner = static_cast<GainProcessor*>(wrapper->getProcessor(0));
    // For example, factor 4 gives 192000.
    EXPECT_EQ(inner->getSampleRate(), hostRate * static_cast<float>(factor));

    const std::vector<double> in(40, 0.25);
    runMono(*wrapper, in, { 40 });
    EXPECT_EQ(inner->renders, 1);
    // 40 host frames arrive as a single render of 40 × factor frames, e.g. 320 at 8x and 40 at
    // factor 1.
    EXPECT_EQ(inner->lastFrames, 40 * factor);
}

INSTANTIATE_TEST_SUITE_P(Factors, EveryFactor, ::testing::Values(1, 2, 4, 8));

// ---- routing ----

TEST(OversamplerRouting, MonoToStereoRendersTheFirstChannelOnceIntoBothOutputs)
{
    const std::vector<double> in = noise(1000, 5, 0.5);
    auto mono = makeWrapper<FeedbackSaturator>(4, 256);
    // The reference is the mono path through processor 0 alone.
    const std::vector<double> expected = runMono(*mono, in, { 256 });

    auto wrapper = makeWrapper<FeedbackSaturator>(4, 256);
    std::vector<double> outL(in.size()), outR(in.size());
    // Blocks of 250 differ from the reference's 256, which is acceptable because block cutting is
    // shown above not to change output.
    for (int done = 0; done < 1000; done += 250)
        wrapper->processMonoToStereo(in.data() + done, outL.data() + done, outR.data() + done, 250);

    EXPECT_EQ(outL, expected);
    EXPECT_EQ(outR, expected);
    // The first channel is rendered once and copied, so processor 1 is never called.
    EXPECT_EQ(static_cast<InnerProcessorProbe*>(wrapper->getProcessor(1))->renders, 0);
}

// Each channel has its own resampler memories and its own inner processor:
// stereo output equals two separate mono runs, whatever the other channel carries.
TEST(OversamplerRouting, StereoChannelsAreIndependent)
{
    const std::vector<double> x = noise(1500, 21, 0.5);
    const std::vector<double> y = binSine(5, 300, 1500, 0.8);
    const std::vector<double> silence(1500, 0.0);

    // No factor is set on these wrappers, so they run at the default factor, the largest.
    auto leftAlone = std::make_unique<Wrapper>(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    leftAlone->setBlockSize(128);
    leftAlone->addProcessor(new GainProcessor(0.5));
    const std::vector<double> expectedL = runMono(*leftAlone, x, { 128 });

    auto rightAlone = std::make_unique<Wrapper>(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    rightAlone->setBlockSize(128);
    rightAlone->addProcessor(new GainProcessor(-2.0));
    const std::vector<double> expectedR = runMono(*rightAlone, y, { 128 });

    // Each call builds a fresh wrapper, so the runs below start from empty state.
    auto makeStereo = [] {
        auto wrapper = std::make_unique<Wrapper>(OversamplingPrototypes::getPreampPrototypes(), hostRate);
        wrapper->setBlockSize(128);
        wrapper->addProcessor(new GainProcessor(0.5));
        wrapper->addProcessor(new GainProcessor(-2.0));
        return wrapper;
    };
    auto stereo = makeStereo();
    const StereoOut both = runStereo(*stereo, x, y, { 128 });
    EXPECT_EQ(both.left, expectedL);
    EXPECT_EQ(both.right, expectedR);

    auto leftOnly = makeStereo();
    EXPECT_EQ(runStereo(*leftOnly, x, silence, { 128 }).left, expectedL);
    auto rightOnly = makeStereo();
    EXPECT_EQ(runStereo(*rightOnly, silence, y, { 128 }).right, expectedR);
}

// ---- factor, rates and set-up ----

TEST(OversamplerFactor, StartsAtTheLargestFactorAndAcceptsOnlyPowersOfTwoUpToIt)
{
    Wrapper wrapper(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    // Three stages give a maximum factor of 2³ = 8.
    EXPECT_EQ(wrapper.getStageCount(), 3);
    EXPECT_EQ(wrapper.getMaxFactor(), 8);
    EXPECT_EQ(wrapper.getFactor(), 8);

    // The refused values are zero, a negative number, non-powers of two, and 16, which is above
    // the maximum. Each refusal leaves the factor at 8.
    for (int refused : { 0, -2, 3, 6, 16 })
    {
        EXPECT_FALSE(wrapper.setFactor(refused)) << refused;
        EXPECT_EQ(wrapper.getFactor(), 8);
    }
    EXPECT_TRUE(wrapper.setFactor(2));
    EXPECT_EQ(wrapper.getFactor(), 2);
}

// The inner processors always hear the wrapper's rate times the factor and
// are told the longest raised block they can receive.
TEST(OversamplerFactor, InnerProcessorsFollowRateFactorAndBlockSize)
{
    Wrapper wrapper(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    wrapper.setBlockSize(256);
    auto* inner = new GainProcessor(1.0);
    wrapper.addProcessor(inner);
    EXPECT_EQ(inner->getSampleRate(), 384000.0f);
    // 256 × 8 = 2048.
    EXPECT_EQ(inner->getBlockSize(), 2048);

    wrapper.setFactor(2);
    EXPECT_EQ(inner->getSampleRate(), 96000.0f);
    wrapper.setSampleRate(44100.0f);
    EXPECT_EQ(inner->getSampleRate(), 88200.0f);
    wrapper.setBlockSize(1000);
    // The block size is scaled by the maximum factor, not the current one: 1000 × 8 = 8000 even at
    // factor 2.
    EXPECT_EQ(inner->getBlockSize(), 8000);

    wrapper.reset();
    // reset is passed on to each inner processor.
    EXPECT_EQ(inner->resets, 1);
}

// A factor change clears the stages: no tail of the old configuration leaks
// into the new one (stage 0 serves both 4x and 2x).
TEST(OversamplerFactor, FactorChangeClearsTheResamplers)
{
    auto wrapper = makeWrapper<GainProcessor>(4, 128, 1.0);
    runMono(*wrapper, noise(512, 9), { 128 });
    const std::vector<double> silence(512, 0.0);

    ASSERT_TRUE(wrapper->setFactor(2));
    // The input is exactly silent, so any non-zero sample would come from the 4x history.
    EXPECT_EQ(runMono(*wrapper, silence, { 128 }), silence);
    EXPECT_EQ(static_cast<InnerProcessorProbe*>(wrapper->getProcessor(0))->resets, 0)
        << "only the resamplers are cleared";
}

// Before setBlockSize is called, processing writes zeros instead of running. The 9.0 prefill shows
// that the output was actually overwritten.
TEST(OversamplerSetUp, WithoutAnnouncedBlockSizeTheOutputIsCleared)
{
    Wrapper wrapper(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    wrapper.addProcessor(new GainProcessor(1.0));
    const std::vector<double> in(32, 0.5);
    std::vector<double> outL(32, 9.0), outR(32, 9.0);
    wrapper.processMonoToMono(in.data(), outL.data(), 32);
    EXPECT_EQ(outL, std::vector<double>(32, 0.0));
    std::fill(outL.begin(), outL.end(), 9.0);
    wrapper.processStereoToStereo(in.data(), in.data(), outL.data(), outR.data(), 32);
    EXPECT_EQ(outL, std::vector<double>(32, 0.0));
    EXPECT_EQ(outR, std::vector<double>(32, 0.0));
}

// Channels without an inner processor are carried through the resamplers only.
TEST(OversamplerSetUp, ChannelWithoutInnerProcessorPassesThrough)
{
    const std::vector<double> x = noise(600, 4, 0.5);
    // A gain of 1 at factor 8 isolates the resamplers' own effect on the signal.
    auto identity = makeWrapper<GainProcessor>(8, 200, 1.0);
    const std::vector<double> expected = runMono(*identity, x, { 200 });

    Wrapper bare(OversamplingPrototypes::getPreampPrototypes(), hostRate);
    bare.setBlockSize(200);
    // A null processor is not counted.
    bare.addProcessor(nullptr);
    EXPECT_EQ(bare.getNumProcessors(), 0);
    // The bare wrapper's right channel must match the identity path, since both use the default
    // factor 8 and blocks of 200.
    EXPECT_EQ(runStereo(bare, x, x, { 200 }).right, expected);

    // No prototypes means no stages, a maximum factor of 1, and output equal to the input exactly.
    Array<PolyphaseIIRPrototype<double>> none;
    Wrapper direct(none, hostRate);
    direct.setBlockSize(200);
    EXPECT_EQ(direct.getMaxFactor(), 1);
    EXPECT_EQ(runMono(direct, x, { 200 }), x);
}

} // namespace
} // namespace tarvex
