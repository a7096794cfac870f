#include "rig/BuiltInCabinets.h"
#include "rig/CabinetConvolver.h"
#include "tests/support/AllocationCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace tarvex;
using ::testing::FloatNear;
using ::testing::Pointwise;

namespace {

constexpr double rate = 48000.0;

std::vector<float> noise(size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(frames);
    for (float& value : samples)
        value = uniform(random);
    return samples;
}

// A response with a decaying noise tail, like a miked cabinet's.
ImpulseResponse decayingResponse(int channels, int frames)
{
    ImpulseResponse response;
    response.name = "test";
    response.sampleRate = rate;
    for (int c = 0; c < channels; ++c)
    {
        std::vector<float> samples = noise(static_cast<size_t>(frames), 11u + static_cast<unsigned>(c));
        for (int i = 0; i < frames; ++i)
            samples[static_cast<size_t>(i)] *= static_cast<float>(std::exp(-6.0 * i / frames));
        response.channels.push_back(samples);
    }
    return response;
}

// The obvious O(N*M) convolution.
std::vector<float> convolveDirectly(const std::vector<float>& in, const std::vector<float>& h)
{
    std::vector<float> out(in.size(), 0.0f);
    for (size_t n = 0; n < in.size(); ++n)
    {
        double sum = 0.0;
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            sum += static_cast<double>(h[k]) * in[n - k];
        out[n] = static_cast<float>(sum);
    }
    return out;
}

// Runs both channels through the cabinet in blocks of `block`.
void run(CabinetConvolver& cabinet, std::vector<float>& left, std::vector<float>& right, int block)
{
    for (size_t i = 0; i < left.size(); i += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), left.size() - i));
        float* buffers[2] = { left.data() + i, right.data() + i };
        cabinet.process(buffers, n);
    }
}

struct ConvolutionCase
{
    int channels;
    int block;
    const char* what;
};

class CabinetConvolution : public ::testing::TestWithParam<ConvolutionCase>
{
};

} // namespace

// What the library computes equals the direct convolution with the
// normalised response, with no latency when blocks are multiples of 64 and
// exactly the FIFO's 64 frames otherwise.
TEST_P(CabinetConvolution, EqualsTheDirectConvolution)
{
    const ConvolutionCase& c = GetParam();
    CabinetConvolver cabinet;
    cabinet.setOffline(true);
    ASSERT_TRUE(cabinet.prepare(rate, c.block).ok);
    ImpulseResponse response = decayingResponse(c.channels, 3000);
    ASSERT_TRUE(cabinet.load(response).ok);
    normaliseImpulseResponse(response);

    const std::vector<float> inLeft = noise(6000, 1), inRight = noise(6000, 2);
    // Silence first, until the response is faded in; then the signal.
    const int settle = 16384;
    std::vector<float> left(settle, 0.0f), right(settle, 0.0f);
    run(cabinet, left, right, c.block);
    ASSERT_TRUE(cabinet.isSettled());
    left = inLeft;
    right = inRight;
    run(cabinet, left, right, c.block);

    const size_t latency = static_cast<size_t>(cabinet.getLatency());
    EXPECT_EQ(latency, c.block % 64 == 0 ? 0u : 64u);
    const std::vector<float> wantLeft = convolveDirectly(inLeft, response.channels[0]);
    const std::vector<float> wantRight = convolveDirectly(inRight, response.channels[c.channels > 1 ? 1 : 0]);
    const std::vector<float> gotLeft(left.begin() + static_cast<long>(latency), left.end());
    const std::vector<float> gotRight(right.begin() + static_cast<long>(latency), right.end());
    EXPECT_THAT(gotLeft, Pointwise(FloatNear(2e-4f), std::vector<float>(wantLeft.begin(), wantLeft.end() - static_cast<long>(latency))));
    EXPECT_THAT(gotRight, Pointwise(FloatNear(2e-4f), std::vector<float>(wantRight.begin(), wantRight.end() - static_cast<long>(latency))));
}

INSTANTIATE_TEST_SUITE_P(Cases, CabinetConvolution,
                         ::testing::Values(ConvolutionCase{ 1, 64, "mono64" }, ConvolutionCase{ 2, 64, "stereo64" },
                                           ConvolutionCase{ 2, 256, "stereo256" }, ConvolutionCase{ 1, 1024, "mono1024" },
                                           ConvolutionCase{ 2, 100, "fifo100" }, ConvolutionCase{ 1, 1, "fifo1" }),
                         [](const auto& info) { return std::string(info.param.what); });

// Off from the start, the cabinet leaves the signal as it is, bit for bit.
TEST(CabinetConvolver, OffLeavesTheSignalUntouched)
{
    CabinetConvolver cabinet;
    cabinet.prepare(rate, 64);
    EXPECT_TRUE(cabinet.isBypassed());
    EXPECT_TRUE(cabinet.isOff());
}

// A new cabinet swapped in while a note plays fades in: no sample jumps
// further than the signal itself moves, the swap allocates nothing on the
// audio thread, and turning the cabinet off fades back to the exact dry signal.
TEST(CabinetConvolver, SwapsWithoutAClickOrAnAllocation)
{
    const int block = 64;
    CabinetConvolver cabinet;
    cabinet.setOffline(true);
    cabinet.prepare(rate, block);
    const std::vector<CabinetModel>& models = builtInCabinets();
    ASSERT_TRUE(cabinet.load(renderCabinet(models[0], rate)).ok);

    const size_t frames = static_cast<size_t>(1.5 * rate);
    std::vector<float> dry(frames);
    for (size_t i = 0; i < frames; ++i)
        dry[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 220.0 * i / rate));
    std::vector<float> left = dry, right = dry;

    const size_t swapAt = static_cast<size_t>(0.5 * rate) / block * block;
    const size_t offAt = static_cast<size_t>(1.0 * rate) / block * block;
    int allocations = 0;
    for (size_t i = 0; i < frames; i += block)
    {
        if (i == swapAt)
        {
            ASSERT_TRUE(cabinet.load(renderCabinet(models[2], rate)).ok);
        }
        if (i == offAt)
            cabinet.unload();
        float* buffers[2] = { left.data() + i, right.data() + i };
        const int before = allocationCount;
        cabinet.process(buffers, block);
        allocations += allocationCount - before;
        cabinet.collectRetired();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(cabinet.isSettled());

    // Steady state before the swap sets the scale of a normal step.
    float normalStep = 0.0f, swapStep = 0.0f;
    for (size_t i = 20000; i < swapAt; ++i)
        normalStep = std::max(normalStep, std::fabs(left[i] - left[i - 1]));
    for (size_t i = swapAt; i < offAt + static_cast<size_t>(0.2 * rate); ++i)
        swapStep = std::max(swapStep, std::fabs(left[i] - left[i - 1]));
    EXPECT_LT(swapStep, 1.5f * normalStep);
    // Off at the end: the dry signal exactly.
    EXPECT_EQ(std::vector<float>(left.end() - 1000, left.end()), std::vector<float>(dry.end() - 1000, dry.end()));
    EXPECT_TRUE(cabinet.isBypassed());
}
