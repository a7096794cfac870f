/*
 * Exercises the processor frame's float and double entry points. It covers how routing picks a
 * renderer, how the Silent, Bypassed and forced states override rendering, which hooks fire on
 * setters, and how the converting variant widens float blocks into double buffers that grow in
 * powers of two. Recorder overrides the renderers and hooks to log every call and apply a known
 * shape. Blocks supplies two-channel inputs and sentinel-filled outputs, and each test drives
 * process or a named entry and compares outputs sample by sample. Typed tests run on both the
 * plain frame and SpecializedAudioProcessor<double>, whose float calls reach the double renderers.
 */
#include "framework/AudioProcessor.h"
#include "framework/SpecializedAudioProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvex {
namespace {

// Marks output samples that nothing wrote. Every input is positive and maps above 0.25, so a
// renderer's output can never equal this value.
constexpr float sentinel = -7.0f;

// Halving and adding 0.25 keeps multiples of 0.125 exact in both float and double, so outputs of
// the two precisions compare bit-exactly.
double affine(double x) { return 0.5 * x + 0.25; }

struct RenderCall
{
    // Names both the renderer and its precision, for example "double mono".
    std::string what;
    int frames;
    // Equality and the stream operator below let whole call logs be compared and printed with
    // EXPECT_EQ.
    bool operator==(const RenderCall& o) const { return what == o.what && frames == o.frames; }
};

std::ostream& operator<<(std::ostream& os, const RenderCall& c) { return os << c.what << ":" << c.frames; }

// Implements the mono and both stereo renderers in float and double and
// records every hook and render call. The mono-to-stereo renderers are left
// to the frame's defaults.
template <typename Base>
class Recorder : public Base
{
public:
    // The sample rate is fixed at 44100 so the hook test can check the first real change.
    Recorder(int ins, int outs) : Base(44100.0f, ins, outs) {}

    using AudioProcessor::setRouting;

    // Renderer calls, in call order.
    std::vector<RenderCall> renders;
    // Only the mono renderer appends to this, so a test can check that widened float input arrives
    // exactly.
    std::vector<double> seenInput;
    std::vector<float> rateChanges;
    std::vector<int> blockChanges;
    std::vector<RoutingType> routingChanges;
    std::vector<ProcessingState> stateChanges;
    std::vector<ProcessingState> forcedStateChanges;
    int resets = 0;
    // Replaceable shaping function; wiggle replaces it to make results inexact in float.
    double (*shape)(double) = affine;

protected:
    using AudioProcessor::renderMonoToMono;
    using AudioProcessor::renderStereoToStereo;
    using AudioProcessor::renderStereoToStereoSecond;

    // Each hook only logs its argument, so a test can count how often a setter really fired it.
    void onSampleRateChanged(float rate) override { rateChanges.push_back(rate); }
    void onBlockSizeChanged(int frames) override { blockChanges.push_back(frames); }
    void onReset() override { ++resets; }
    void onRoutingChanged(RoutingType r) override { routingChanges.push_back(r); }
    void onStateChanged(ProcessingState s) override { stateChanges.push_back(s); }
    void onForcedStateChanged(ProcessingState s) override { forcedStateChanges.push_back(s); }

    // Both precisions share one template body and differ only in the logged name.
    void renderMonoToMono(const float* in, float* out, int frames) override { mono("float mono", in, out, frames); }
    void renderMonoToMono(const double* in, double* out, int frames) override { mono("double mono", in, out, frames); }

    // Right is offset so that crossed channels show.
    void renderStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames) override
    {
        stereo("float stereo", inL, inR, outL, outR, frames);
    }
    void renderStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames) override
    {
        stereo("double stereo", inL, inR, outL, outR, frames);
    }
    // Swaps the channels, so it is told apart from the first variant.
    void renderStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames) override
    {
        // Passing inR as left and inL as right crosses the channels, so the second variant's
        // output tells it apart from the first.
        stereo("float stereo second", inR, inL, outL, outR, frames);
    }
    void renderStereoToStereoSecond(const double* inL, const double* inR, double* outL, double* outR, int frames) override
    {
        stereo("double stereo second", inR, inL, outL, outR, frames);
    }

private:
    template <typename T>
    void mono(const char* what, const T* in, T* out, int frames)
    {
        // The call is logged before the loop, so even a zero-frame call appears in the log.
        renders.push_back({what, frames});
        for (int i = 0; i < frames; ++i)
        {
            seenInput.push_back(in[i]);
            // The shape is computed in double and cast back to T; with affine the float result is
            // exact.
            out[i] = static_cast<T>(shape(in[i]));
        }
    }

    template <typename T>
    void stereo(const char* what, const T* inL, const T* inR, T* outL, T* outR, int frames)
    {
        renders.push_back({what, frames});
        for (int i = 0; i < frames; ++i)
        {
            outL[i] = static_cast<T>(shape(inL[i]));
            // The right output is shifted by +1, so a left and right swap shows in the samples.
            outR[i] = static_cast<T>(shape(inR[i]) + 1.0);
        }
    }
};

using PlainRecorder = Recorder<AudioProcessor>;
using ConvertingRecorder = Recorder<SpecializedAudioProcessor<double>>;

// Gives the test access to the conversion buffers.
class BufferProbe : public ConvertingRecorder
{
public:
    using ConvertingRecorder::ConvertingRecorder;
    using BaseSpecializedAudioProcessor<double>::getInputBuffers;
    using BaseSpecializedAudioProcessor<double>::getOutputBuffers;
};

// Two-channel float and double blocks with inputs that are exact under
// affine() in both precisions, and outputs preset to a sentinel.
struct Blocks
{
    // Sample i of channel c is (c + 1) × 0.125 × (i + 1). Channel 0 runs 0.125, 0.25, … and
    // channel 1 runs 0.25, 0.5, …, and affine maps 0.125 to 0.3125 exactly.
    explicit Blocks(int frames_) : frames(frames_)
    {
        for (int c = 0; c < 2; ++c)
        {
            inF[c].resize(frames);
            inD[c].resize(frames);
            outF[c].assign(frames, sentinel);
            outD[c].assign(frames, sentinel);
            for (int i = 0; i < frames; ++i)
            {
                inF[c][i] = static_cast<float>((c + 1) * 0.125 * (i + 1));
                // The double input holds the same values as the float input, so one expected
                // vector serves both precisions.
                inD[c][i] = inF[c][i];
            }
            // Pointer arrays in the shape that the channel-array process entry takes.
            inFPtr[c] = inF[c].data();
            inDPtr[c] = inD[c].data();
            outFPtr[c] = outF[c].data();
            outDPtr[c] = outD[c].data();
        }
    }

    // Refilling with the sentinel makes the next check see only samples written since then.
    void resetOutputs()
    {
        for (int c = 0; c < 2; ++c)
        {
            outF[c].assign(frames, sentinel);
            outD[c].assign(frames, sentinel);
        }
    }

    // Expected output sample for a channel that renders input channel `from`.
    float mono(int from, int i) const { return static_cast<float>(affine(inF[from][i])); }

    int frames;
    std::vector<float> inF[2], outF[2];
    std::vector<double> inD[2], outD[2];
    float* inFPtr[2];
    float* outFPtr[2];
    double* inDPtr[2];
    double* outDPtr[2];
};

// Compares exactly after converting each expected value to the actual element type. ASSERT leaves
// the helper at the first mismatch, and the label shows which check failed.
template <typename T, typename U>
void expectChannel(const std::vector<T>& actual, const std::vector<U>& expected, const char* label)
{
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], static_cast<T>(expected[i])) << label << " sample " << i;
}

std::vector<float> filled(int frames, float v) { return std::vector<float>(frames, v); }

template <typename P>
class ProcessorEntries : public ::testing::Test
{
protected:
    // Nine frames exceed one group of four samples and leave a remainder.
    static constexpr int frames = 9; // odd, past one four-sample group

    // The converting kind needs its buffers before the first float block.
    static void prepare(P& p) { p.setBlockSize(64); }
};

using ProcessorKinds = ::testing::Types<PlainRecorder, ConvertingRecorder>;
// Every typed test runs once with the plain frame and once with the converting frame.
TYPED_TEST_SUITE(ProcessorEntries, ProcessorKinds);

TYPED_TEST(ProcessorEntries, ChannelArrayFollowsRoutingAndTouchesOnlyRoutedOutputs)
{
    struct Case
    {
        RoutingType routing;
        int sourceL, sourceR; // input feeding each output, -1 = untouched
        bool rightOffset;
        const char* renderer;
    };
    // Mono-to-stereo routings copy input 0 to both outputs with no offset, because the frame's
    // default sends them through the mono renderer. The Second stereo routing crosses the inputs.
    // With MonoToMono the right output stays untouched.
    const Case cases[] = {
        {RoutingType::MonoToMono, 0, -1, false, "mono"},
        {RoutingType::MonoToStereo, 0, 0, false, "mono"},
        {RoutingType::MonoToStereoSecond, 0, 0, false, "mono"},
        {RoutingType::StereoToStereo, 0, 1, true, "stereo"},
        {RoutingType::StereoToStereoSecond, 1, 0, true, "stereo second"},
    };
    // In the converting kind a float call reaches the double renderer, so its logged name starts
    // with "double".
    const bool converting = std::is_same<TypeParam, ConvertingRecorder>::value;

    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.routing));
        // A fresh processor per case keeps routingChanges limited to that case's routing.
        TypeParam p(2, 2);
        this->prepare(p);
        p.setRouting(c.routing);
        // setRouting fires the routing hook exactly once with the new routing.
        EXPECT_EQ(p.routingChanges, std::vector<RoutingType>{c.routing});

        Blocks b(this->frames);
        p.process(b.inFPtr, b.outFPtr, 2, 2, b.frames);
        p.process(b.inDPtr, b.outDPtr, 2, 2, b.frames);

        std::vector<float> expected[2];
        const int sources[2] = {c.sourceL, c.sourceR};
        for (int ch = 0; ch < 2; ++ch)
        {
            expected[ch] = filled(b.frames, sentinel);
            // An output with no source must still hold the sentinel after both calls.
            if (sources[ch] >= 0)
                for (int i = 0; i < b.frames; ++i)
                    expected[ch][i] = b.mono(sources[ch], i) + (ch == 1 && c.rightOffset ? 1.0f : 0.0f);
            expectChannel(b.outF[ch], expected[ch], "float");
            expectChannel(b.outD[ch], expected[ch], "double");
        }
        const std::string floatRenderer = std::string(converting ? "double " : "float ") + c.renderer;
        const std::vector<RenderCall> calls{{floatRenderer, b.frames}, {std::string("double ") + c.renderer, b.frames}};
        EXPECT_EQ(p.renders, calls);
    }
}

// In the Silent state every entry zeroes its own outputs, leaves inputs and unused outputs alone,
// and calls no renderer.
TYPED_TEST(ProcessorEntries, SilentClearsEveryOutputOfEveryEntryAndLeavesInputs)
{
    TypeParam p(2, 2);
    this->prepare(p);
    p.setRouting(RoutingType::StereoToStereo);
    p.setState(ProcessingState::Silent);
    Blocks b(this->frames);
    // A second, untouched set of blocks to compare the inputs against.
    const Blocks pristine(this->frames);
    const std::vector<float> zeros = filled(b.frames, 0.0f);

    // Outputs below the index outputs must be zero, and the rest must still hold the sentinel; the
    // outputs are then reset for the next entry.
    auto expectSilent = [&](const char* entry, int outputs) {
        SCOPED_TRACE(entry);
        for (int ch = 0; ch < 2; ++ch)
        {
            expectChannel(b.outF[ch], ch < outputs ? zeros : filled(b.frames, sentinel), "float");
            expectChannel(b.outD[ch], ch < outputs ? zeros : filled(b.frames, sentinel), "double");
            expectChannel(b.inF[ch], pristine.inF[ch], "float input");
            expectChannel(b.inD[ch], pristine.inD[ch], "double input");
        }
        b.resetOutputs();
    };

    p.process(b.inFPtr, b.outFPtr, 2, 2, b.frames);
    p.process(b.inDPtr, b.outDPtr, 2, 2, b.frames);
    expectSilent("channel array", 2);
    p.processMonoToMono(b.inFPtr[0], b.outFPtr[0], b.frames);
    p.processMonoToMono(b.inDPtr[0], b.outDPtr[0], b.frames);
    // Mono-to-mono writes output 0 only, so output 1 keeps the sentinel.
    expectSilent("mono to mono", 1);
    p.processMonoToStereo(b.inFPtr[0], b.outFPtr[0], b.outFPtr[1], b.frames);
    p.processMonoToStereo(b.inDPtr[0], b.outDPtr[0], b.outDPtr[1], b.frames);
    expectSilent("mono to stereo", 2);
    p.processMonoToStereoSecond(b.inFPtr[0], b.outFPtr[0], b.outFPtr[1], b.frames);
    p.processMonoToStereoSecond(b.inDPtr[0], b.outDPtr[0], b.outDPtr[1], b.frames);
    expectSilent("mono to stereo second", 2);
    p.processStereoToStereo(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    p.processStereoToStereo(b.inDPtr[0], b.inDPtr[1], b.outDPtr[0], b.outDPtr[1], b.frames);
    expectSilent("stereo to stereo", 2);
    p.processStereoToStereoSecond(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    p.processStereoToStereoSecond(b.inDPtr[0], b.inDPtr[1], b.outDPtr[0], b.outDPtr[1], b.frames);
    expectSilent("stereo to stereo second", 2);

    // Silence never reaches a renderer, whatever the entry.
    EXPECT_TRUE(p.renders.empty());
}

TYPED_TEST(ProcessorEntries, BypassedCopiesInputsToTheirOutputs)
{
    // One input and two outputs, to see what bypass does with an output that has no matching
    // input.
    TypeParam p(1, 2);
    this->prepare(p);
    p.setState(ProcessingState::Bypassed);
    Blocks b(this->frames);

    // One input, two outputs: output 1 has no input and stays as it was.
    p.process(b.inFPtr, b.outFPtr, 1, 2, b.frames);
    p.process(b.inDPtr, b.outDPtr, 1, 2, b.frames);
    expectChannel(b.outF[0], b.inF[0], "float channel array");
    // The double outputs are compared against the float inputs because both precisions hold the
    // same values.
    expectChannel(b.outD[0], b.inF[0], "double channel array");
    expectChannel(b.outF[1], filled(b.frames, sentinel), "float channel array");
    expectChannel(b.outD[1], filled(b.frames, sentinel), "double channel array");

    b.resetOutputs();
    // Different mono-to-stereo entries are used for float and double; both must copy the one input
    // to both outputs.
    p.processMonoToStereoSecond(b.inFPtr[0], b.outFPtr[0], b.outFPtr[1], b.frames);
    p.processMonoToStereo(b.inDPtr[0], b.outDPtr[0], b.outDPtr[1], b.frames);
    for (int ch = 0; ch < 2; ++ch)
    {
        expectChannel(b.outF[ch], b.inF[0], "float mono to stereo");
        expectChannel(b.outD[ch], b.inF[0], "double mono to stereo");
    }

    // A second processor with two inputs, so the stereo entries have an input for each output.
    TypeParam stereo(2, 2);
    this->prepare(stereo);
    stereo.setState(ProcessingState::Bypassed);
    b.resetOutputs();
    stereo.processStereoToStereoSecond(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    stereo.processStereoToStereo(b.inDPtr[0], b.inDPtr[1], b.outDPtr[0], b.outDPtr[1], b.frames);
    for (int ch = 0; ch < 2; ++ch)
    {
        expectChannel(b.outF[ch], b.inF[ch], "float stereo");
        expectChannel(b.outD[ch], b.inF[ch], "double stereo");
    }

    // In place, as hosts may call it.
    std::vector<float> io = b.inF[0];
    // Input and output share storage, so the copy must survive aliasing.
    stereo.processMonoToMono(io.data(), io.data(), b.frames);
    expectChannel(io, b.inF[0], "in place");

    // Bypass copies without calling any renderer.
    EXPECT_TRUE(p.renders.empty());
    EXPECT_TRUE(stereo.renders.empty());
}

TYPED_TEST(ProcessorEntries, ReturningToProcessingRestoresTheRoutingChosenMeanwhile)
{
    TypeParam p(2, 2);
    this->prepare(p);
    p.setRouting(RoutingType::StereoToStereo);
    p.setState(ProcessingState::Bypassed);
    // A routing change while bypassed must not break the bypass.
    p.setRouting(RoutingType::MonoToStereo);
    // While bypassed, the new routing is held and its hook does not fire yet.
    EXPECT_EQ(p.routingChanges, std::vector<RoutingType>{RoutingType::StereoToStereo});
    Blocks b(this->frames);
    p.process(b.inDPtr, b.outDPtr, 2, 2, b.frames);
    // The right output still copies input 1, so the held routing did not change the bypass.
    expectChannel(b.outD[1], b.inF[1], "still bypassed");

    p.setState(ProcessingState::Processing);
    // Returning to Processing fires the held routing hook with MonoToStereo, after which the state
    // hook has seen both states.
    EXPECT_EQ(p.routingChanges, (std::vector<RoutingType>{RoutingType::StereoToStereo, RoutingType::MonoToStereo}));
    EXPECT_EQ(p.stateChanges, (std::vector<ProcessingState>{ProcessingState::Bypassed, ProcessingState::Processing}));

    b.resetOutputs();
    // The channel array now follows MonoToStereo, so both outputs are affine of input 0 with no
    // offset.
    p.process(b.inFPtr, b.outFPtr, 2, 2, b.frames);
    std::vector<float> expected(b.frames);
    for (int i = 0; i < b.frames; ++i)
        expected[i] = b.mono(0, i);
    expectChannel(b.outF[0], expected, "left");
    expectChannel(b.outF[1], expected, "right");

    b.resetOutputs();
    // A named stereo entry uses the stereo renderer whatever the routing, so the right output
    // carries the +1 offset.
    p.processStereoToStereo(b.inDPtr[0], b.inDPtr[1], b.outDPtr[0], b.outDPtr[1], b.frames);
    EXPECT_EQ(b.outD[1][0], b.mono(1, 0) + 1.0f) << "routed entries render again";
}

TYPED_TEST(ProcessorEntries, UnknownRoutingClearsTheChannelArrayEntries)
{
    TypeParam p(2, 2);
    this->prepare(p);
    // 7 matches no named routing.
    const auto unknown = static_cast<RoutingType>(7);
    p.setRouting(unknown);
    // The hook still fires with the unknown value.
    EXPECT_EQ(p.routingChanges, std::vector<RoutingType>{unknown});

    Blocks b(this->frames);
    p.process(b.inFPtr, b.outFPtr, 2, 2, b.frames);
    p.process(b.inDPtr, b.outDPtr, 2, 2, b.frames);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The channel-array entries write zeros and render nothing for an unknown routing.
        expectChannel(b.outF[ch], filled(b.frames, 0.0f), "float");
        expectChannel(b.outD[ch], filled(b.frames, 0.0f), "double");
    }
    EXPECT_TRUE(p.renders.empty());

    p.processMonoToMono(b.inDPtr[0], b.outDPtr[0], b.frames);
    // A named entry still renders one block.
    EXPECT_EQ(p.renders.size(), 1u) << "routed entries are not affected";
}

TYPED_TEST(ProcessorEntries, ChannelArrayNeverReadsPastTheCallersChannels)
{
    TypeParam p(2, 2);
    this->prepare(p);
    // Stereo routing is set while the call below announces only one input channel.
    p.setRouting(RoutingType::StereoToStereo);
    Blocks b(this->frames);
    // Heap arrays of exactly the announced length, so a read past them is caught.
    std::vector<float*> ins{b.inFPtr[0]};
    std::vector<float*> outs{b.outFPtr[0], b.outFPtr[1]};
    p.process(ins.data(), outs.data(), 1, 2, b.frames);
    // With too few input channels the outputs are zeroed and no renderer runs.
    expectChannel(b.outF[0], filled(b.frames, 0.0f), "left");
    expectChannel(b.outF[1], filled(b.frames, 0.0f), "right");
    EXPECT_TRUE(p.renders.empty());
}

TYPED_TEST(ProcessorEntries, ForcedStateWinsAndUnknownStatesKeepTheTable)
{
    TypeParam p(1, 1);
    this->prepare(p);
    Blocks b(this->frames);

    // Forced Silent overrides the processor's own Bypassed state, and getEffectiveState reports
    // the forced state.
    p.setForcedState(ProcessingState::Silent);
    p.setState(ProcessingState::Bypassed);
    EXPECT_EQ(p.getEffectiveState(), ProcessingState::Silent);
    p.processMonoToMono(b.inDPtr[0], b.outDPtr[0], b.frames);
    expectChannel(b.outD[0], filled(b.frames, 0.0f), "forced silent");

    // A forced Processing state hands control back to the own state, which is still Bypassed, so
    // the input is copied.
    p.setForcedState(ProcessingState::Processing);
    EXPECT_EQ(p.forcedStateChanges, (std::vector<ProcessingState>{ProcessingState::Silent, ProcessingState::Processing}));
    p.processMonoToMono(b.inDPtr[0], b.outDPtr[0], b.frames);
    expectChannel(b.outD[0], b.inF[0], "own state bypassed");

    // 99 matches no named state.
    const auto unknown = static_cast<ProcessingState>(99);
    p.setState(unknown);
    // The unknown state is stored and its hook fires, but processing keeps acting as it did
    // before, bypassed, without rendering.
    EXPECT_EQ(p.getState(), unknown);
    EXPECT_EQ(p.stateChanges.back(), unknown);
    b.resetOutputs();
    p.processMonoToMono(b.inDPtr[0], b.outDPtr[0], b.frames);
    expectChannel(b.outD[0], b.inF[0], "still bypassed");
    EXPECT_TRUE(p.renders.empty());
}

TEST(ProcessorFrame, HooksRunOnlyOnRealChanges)
{
    PlainRecorder p(1, 1);
    // Initial values are the constructor's rate, a block size of 0, Processing and MonoToMono.
    EXPECT_EQ(p.getSampleRate(), 44100.0f);
    EXPECT_EQ(p.getBlockSize(), 0);
    EXPECT_EQ(p.getState(), ProcessingState::Processing);
    EXPECT_EQ(p.getRouting(), RoutingType::MonoToMono);

    // Setting the current value fires no hook; only a real change, or a repeat of that change, is
    // ignored.
    p.setSampleRate(44100.0f);
    EXPECT_TRUE(p.rateChanges.empty());
    p.setSampleRate(48000.0f);
    p.setSampleRate(48000.0f);
    ASSERT_EQ(p.rateChanges, std::vector<float>{48000.0f});

    // NaN never compares equal, not even to itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each NaN counts as a change, so the log grows to 48000, NaN, NaN; leaving NaN for 48000 is
    // also a change.
    p.setSampleRate(nan);
    p.setSampleRate(nan);
    ASSERT_EQ(p.rateChanges.size(), 3u);
    EXPECT_TRUE(std::isnan(p.rateChanges[1]) && std::isnan(p.rateChanges[2]));
    p.setSampleRate(48000.0f);
    EXPECT_EQ(p.rateChanges.size(), 4u);

    p.setBlockSize(256);
    p.setBlockSize(256);
    EXPECT_EQ(p.blockChanges, std::vector<int>{256});

    // Setting the state or forced state to its current value fires neither hook, and no routing
    // hook fires either.
    p.setState(ProcessingState::Processing);
    p.setForcedState(ProcessingState::Processing);
    EXPECT_TRUE(p.stateChanges.empty());
    EXPECT_TRUE(p.forcedStateChanges.empty());
    EXPECT_TRUE(p.routingChanges.empty());

    // reset has no comparison and calls onReset every time.
    p.reset();
    EXPECT_EQ(p.resets, 1);
}

TEST(ProcessorConversionBuffers, RoundUpToPowersOfTwo)
{
    // Capacity is the smallest power of two not below the block size: 3 gives 4, 300 gives 512 and
    // 4097 gives 8192, while 512 stays 512. The block size itself is stored unchanged.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {300, 512}, {512, 512}, {513, 1024}, {4097, 8192}};
    for (const auto& c : cases)
    {
        // A fresh probe per case, because capacity never shrinks and an earlier case would
        // otherwise set it.
        BufferProbe p(2, 2);
        p.setBlockSize(c.first);
        EXPECT_EQ(p.getBufferCapacity(), c.second) << c.first;
        EXPECT_EQ(p.getBlockSize(), c.first);
    }
}

TEST(ProcessorConversionBuffers, GrowZeroFilledAndAlignedButNeverShrink)
{
    BufferProbe p(2, 2);
    // No buffers exist before the first block size.
    EXPECT_EQ(p.getBufferCapacity(), 0);
    p.setBlockSize(300);
    ASSERT_EQ(p.getBufferCapacity(), 512);
    // Saved to check that a resize within capacity keeps the same buffer.
    const double* firstIn = p.getInputBuffers()[0];

    // Dirty every buffer.
    Blocks b(300);
    p.setRouting(RoutingType::StereoToStereo);
    // A float stereo block widens its input into the conversion buffers, so they hold non-zero
    // data.
    p.process(b.inFPtr, b.outFPtr, 2, 2, b.frames);

    p.setBlockSize(400);
    EXPECT_EQ(p.getBufferCapacity(), 512);
    // 400 fits within 512, so the buffer and its contents stay.
    EXPECT_EQ(p.getInputBuffers()[0], firstIn);
    EXPECT_EQ(p.getInputBuffers()[0][0], b.inF[0][0]) << "contents kept while the buffers stay";

    // 513 needs 1024. The new buffers must be non-null, 16-byte aligned and zeroed across all 1024
    // samples, and the block hook fires for each distinct size.
    p.setBlockSize(513);
    EXPECT_EQ(p.getBufferCapacity(), 1024);
    EXPECT_EQ(p.blockChanges, (std::vector<int>{300, 400, 513}));
    for (int ch = 0; ch < 2; ++ch)
        for (const double* buffer : {p.getInputBuffers()[ch], p.getOutputBuffers()[ch]})
        {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ(buffer[i], 0.0) << "channel " << ch << " sample " << i;
        }

    // A smaller block size is stored, but the capacity stays 1024.
    p.setBlockSize(64);
    EXPECT_EQ(p.getBufferCapacity(), 1024);
    EXPECT_EQ(p.getBlockSize(), 64);
}

TEST(ProcessorConversionBuffers, NonPositiveBlockSizesAreIgnored)
{
    BufferProbe p(2, 2);
    // Zero, negative and INT_MIN block sizes are ignored entirely: no stored size, no buffers and
    // no hook.
    for (int frames : {0, -1, INT_MIN})
        p.setBlockSize(frames);
    EXPECT_EQ(p.getBlockSize(), 0);
    EXPECT_EQ(p.getBufferCapacity(), 0);

    p.setBlockSize(300);
    // After a valid size, later non-positive sizes must keep the size, the capacity and the same
    // buffer pointer.
    const double* out = p.getOutputBuffers()[1];
    for (int frames : {0, -300})
        p.setBlockSize(frames);
    EXPECT_EQ(p.getBlockSize(), 300);
    EXPECT_EQ(p.getBufferCapacity(), 512);
    EXPECT_EQ(p.getOutputBuffers()[1], out);
    EXPECT_EQ(p.blockChanges, std::vector<int>{300});
}

TEST(ProcessorConversionBuffers, PointerArraysExistOnlyForPresentChannels)
{
    // With no inputs the input pointer array is null. The output array exists, but its entry stays
    // null until a block size is set.
    BufferProbe p(0, 1);
    EXPECT_EQ(p.getInputBuffers(), nullptr);
    ASSERT_NE(p.getOutputBuffers(), nullptr);
    EXPECT_EQ(p.getOutputBuffers()[0], nullptr);
    p.setBlockSize(16);
    EXPECT_NE(p.getOutputBuffers()[0], nullptr);
}

// A non-linear shape whose results are not exact in float, so any extra float step in the
// converting path would show.
double wiggle(double x) { return std::sin(3.0 * x) + x * x / 7.0; }

// The converting float entries must equal the double entries' results narrowed once: the input is
// widened, rendered in double, then narrowed. The frame counts cover sizes below, at and around
// four as well as the full capacity of 128.
TEST(ProcessorFloatPath, EqualsTheDoublePathNarrowed)
{
    ConvertingRecorder p(2, 2);
    p.shape = wiggle;
    p.setBlockSize(128);

    for (int frames : {1, 2, 3, 4, 5, 7, 8, 13, 67, 128})
    {
        SCOPED_TRACE(frames);
        std::vector<float> inL(frames), inR(frames);
        uint32_t seed = 12345u + static_cast<uint32_t>(frames);
        for (int i = 0; i < frames; ++i)
        {
            // A linear congruential step keeps the inputs repeatable for each frame count. The top
            // 24 bits divided by 2^24 give [0, 1), which is scaled to [-2, 2).
            seed = seed * 1664525u + 1013904223u;
            inL[i] = static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;
            inR[i] = -0.5f * inL[i] + 1e-30f * static_cast<float>(i); // tiny values must survive too
        }
        const std::vector<double> dL(inL.begin(), inL.end()), dR(inR.begin(), inR.end());

        std::vector<float> fL(frames), fR(frames);
        std::vector<double> oL(frames), oR(frames);

        p.seenInput.clear();
        p.processMonoToMono(inL.data(), fL.data(), frames);
        // The mono renderer saw exactly the widened float input.
        EXPECT_EQ(p.seenInput, dL) << "widening is exact";
        p.processMonoToMono(dL.data(), oL.data(), frames);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(fL[i], static_cast<float>(oL[i])) << "mono sample " << i;

        // oL still holds the double mono result, and mono-to-stereo must give that same narrowed
        // value on both outputs.
        p.processMonoToStereo(inL.data(), fL.data(), fR.data(), frames);
        for (int i = 0; i < frames; ++i)
        {
            ASSERT_EQ(fL[i], static_cast<float>(oL[i])) << "mono to stereo sample " << i;
            ASSERT_EQ(fR[i], fL[i]) << "mono to stereo sample " << i;
        }

        p.processStereoToStereo(inL.data(), inR.data(), fL.data(), fR.data(), frames);
        p.processStereoToStereo(dL.data(), dR.data(), oL.data(), oR.data(), frames);
        for (int i = 0; i < frames; ++i)
        {
            ASSERT_EQ(fL[i], static_cast<float>(oL[i])) << "stereo sample " << i;
            ASSERT_EQ(fR[i], static_cast<float>(oR[i])) << "stereo sample " << i;
        }
    }
}

TEST(ProcessorFloatPath, OnlyTheDoubleMonoRendererGivesTwoIdenticalOutputs)
{
    // One input and two outputs with MonoToStereo routing: both the float and the double
    // channel-array calls run the double mono renderer once each and copy its result to both
    // outputs.
    ConvertingRecorder p(1, 2);
    p.setBlockSize(32);
    p.setRouting(RoutingType::MonoToStereo);
    Blocks b(11);
    p.process(b.inFPtr, b.outFPtr, 1, 2, b.frames);
    p.process(b.inDPtr, b.outDPtr, 1, 2, b.frames);
    std::vector<float> expected(b.frames);
    for (int i = 0; i < b.frames; ++i)
        expected[i] = b.mono(0, i);
    for (int ch = 0; ch < 2; ++ch)
    {
        expectChannel(b.outF[ch], expected, "float");
        expectChannel(b.outD[ch], expected, "double");
    }
    EXPECT_EQ(p.renders, (std::vector<RenderCall>{{"double mono", 11}, {"double mono", 11}}));
}

TEST(ProcessorFloatPath, OversizedBlocksRunInChunksOfTheBufferCapacity)
{
    ConvertingRecorder p(2, 2);
    // A block size of 3 gives capacity 4, so 11 frames run as chunks of 4, 4 and 3, and the input
    // arrives complete and in order.
    p.setBlockSize(3); // capacity 4
    Blocks b(11);

    p.processMonoToStereo(b.inFPtr[0], b.outFPtr[0], b.outFPtr[1], b.frames);
    EXPECT_EQ(p.renders, (std::vector<RenderCall>{{"double mono", 4}, {"double mono", 4}, {"double mono", 3}}));
    EXPECT_EQ(p.seenInput, std::vector<double>(b.inF[0].begin(), b.inF[0].end()));
    std::vector<float> expected(b.frames);
    for (int i = 0; i < b.frames; ++i)
        expected[i] = b.mono(0, i);
    expectChannel(b.outF[0], expected, "left");
    expectChannel(b.outF[1], expected, "right");

    p.renders.clear();
    b.resetOutputs();
    // The crossed variant puts input 1 on the left and input 0 plus the offset on the right,
    // across every chunk.
    p.processStereoToStereoSecond(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    EXPECT_EQ(p.renders.size(), 3u);
    for (int i = 0; i < b.frames; ++i)
    {
        ASSERT_EQ(b.outF[0][i], b.mono(1, i)) << i;
        ASSERT_EQ(b.outF[1][i], b.mono(0, i) + 1.0f) << i;
    }

    // In place, chunk by chunk.
    std::vector<float> io = b.inF[0];
    // Each chunk overwrites the shared storage only after that chunk's input has been widened, so
    // the in-place result matches the separate-buffer result.
    p.processMonoToMono(io.data(), io.data(), b.frames);
    expectChannel(io, expected, "in place");

    // Bypassed blocks are chunked the same way.
    p.setState(ProcessingState::Bypassed);
    b.resetOutputs();
    p.processStereoToStereo(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    expectChannel(b.outF[0], b.inF[0], "bypassed left");
    expectChannel(b.outF[1], b.inF[1], "bypassed right");
}

TEST(ProcessorFloatPath, WithoutBuffersTheOutputsAreSilent)
{
    // Capacity is 0, so the float entries write zeros and render nothing.
    ConvertingRecorder p(2, 2); // no block size announced
    Blocks b(5);
    p.processMonoToMono(b.inFPtr[0], b.outFPtr[0], b.frames);
    p.processStereoToStereo(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    expectChannel(b.outF[0], filled(b.frames, 0.0f), "left");
    expectChannel(b.outF[1], filled(b.frames, 0.0f), "right");
    EXPECT_TRUE(p.renders.empty());

    // A mono processor has no second conversion buffer for a stereo call.
    ConvertingRecorder mono(1, 1);
    mono.setBlockSize(16);
    b.resetOutputs();
    mono.processMonoToStereo(b.inFPtr[0], b.outFPtr[0], b.outFPtr[1], b.frames);
    mono.processStereoToStereo(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], b.frames);
    expectChannel(b.outF[0], filled(b.frames, 0.0f), "mono left");
    expectChannel(b.outF[1], filled(b.frames, 0.0f), "mono right");
    EXPECT_TRUE(mono.renders.empty());
}

TEST(ProcessorFloatPath, EmptyBlocksStillReachTheDoubleEntry)
{
    ConvertingRecorder p(2, 2);
    Blocks b(1);
    // A zero-frame call still reaches the double renderer, even with capacity 0, and writes no
    // output sample.
    p.processMonoToMono(b.inFPtr[0], b.outFPtr[0], 0); // capacity 0 as well
    p.setBlockSize(8);
    p.processStereoToStereo(b.inFPtr[0], b.inFPtr[1], b.outFPtr[0], b.outFPtr[1], 0);
    EXPECT_EQ(p.renders, (std::vector<RenderCall>{{"double mono", 0}, {"double stereo", 0}}));
    EXPECT_EQ(b.outF[0][0], sentinel);
}

} // namespace
} // namespace tarvex
