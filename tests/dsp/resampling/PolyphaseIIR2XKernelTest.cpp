/*
 * Checks that the SSE2 polyphase 2x upsampler and downsampler reproduce, bit for bit, a plain
 * scalar model of their two all-pass paths, both channel by channel and in the paired two-channel
 * path of each pair kernel. ReferencePaths keeps per-section history for one channel; upReference
 * emits path A's then path B's output for each input, and downReference halves each path's output
 * and adds path B's half carried from the previous pair. Each kernel runs section counts 1 to 9
 * over a sequence of block lengths, with every model and resampler keeping its state across
 * blocks; kernels the CPU cannot run are skipped.
 */
#include "ResamplingTestSignals.h"

#include "dsp/resampling/PolyphaseIIR2XDownsampler.h"
#include "dsp/resampling/PolyphaseIIR2XUpsampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tarvex {
namespace {

using namespace tarvex::testing;
using Upsampler = PolyphaseIIR2XUpsampler<double, InstructionSet::SSE2>;
using Downsampler = PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2>;

// The resamplers written out plainly, one sample and one section at a time.
struct ReferencePaths
{
    // Even coefficient indices belong to path A and odd ones to path B; x1 and y1 hold each
    // section's previous input and output.
    explicit ReferencePaths(const std::vector<double>& coefficients)
        : a(coefficients), x1(coefficients.size(), 0.0), y1(coefficients.size(), 0.0)
    {
    }

    // Runs x through the chain of path p (0: A, 1: B).
    double run(int p, double x)
    {
        // Stepping by two from p walks only this path's sections, in order.
        for (size_t i = static_cast<size_t>(p); i < a.size(); i += 2)
        {
            // First-order all-pass section y[n] = a·x[n] + x[n−1] − a·y[n−1], factored as (x −
            // y1)·a + x1.
            const double y = (x - y1[i]) * a[i] + x1[i];
            x1[i] = x;
            y1[i] = y;
            x = y;
        }
        return x;
    }

    std::vector<double> a, x1, y1;
    // Half of the previous pair's path-B output, added into the next downsampled sample; zero
    // before the first pair.
    double carried = 0.0;
};

std::vector<double> upReference(ReferencePaths& r, const std::vector<double>& in)
{
    std::vector<double> out;
    for (double x : in)
    {
        out.push_back(r.run(0, x));
        out.push_back(r.run(1, x));
    }
    return out;
}

// Output j is 0.5·A(in[2j]) + 0.5·B(in[2j−1]); a trailing odd input is dropped, though the test
// always passes an even count.
std::vector<double> downReference(ReferencePaths& r, const std::vector<double>& in)
{
    std::vector<double> out;
    for (size_t k = 0; k + 1 < in.size(); k += 2)
    {
        const double a = r.run(0, in[k]) * 0.5;
        out.push_back(a + r.carried);
        r.carried = r.run(1, in[k + 1]) * 0.5;
    }
    return out;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // memcmp compares raw bits, so even results that differ only in the sign of zero count as
    // different.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

using PairKernel = Upsampler::PairKernel;

class PolyphaseIIR2XKernels : public ::testing::TestWithParam<PairKernel>
{
protected:
    void SetUp() override
    {
        if (!Upsampler::supports(GetParam()))
            GTEST_SKIP() << "this CPU lacks the kernel's instructions";
    }
};

// The kernels run groups of sections and both channels together; every section count
// (group remainders included), every block length (the downsampler's chunks included)
// and each channel must still give the plain chain's bits, in every pair kernel.
TEST_P(PolyphaseIIR2XKernels, GroupedAndPairedChainsGiveThePlainChainsBits)
{
    // Counts 1 to 9 cover each size of remainder left after the kernels' section groups.
    for (int sections = 1; sections <= 9; ++sections)
    {
        SCOPED_TRACE(sections);
        std::vector<double> coefficients;
        for (int i = 0; i < 2 * sections; ++i)
            coefficients.push_back(0.05 + 0.9 * i / (2 * sections));
        Upsampler up(coefficients.data(), sections), upPair(coefficients.data(), sections);
        Downsampler down(coefficients.data(), sections), downPair(coefficients.data(), sections);
        upPair.setPairKernel(GetParam());
        downPair.setPairKernel(GetParam());
        ASSERT_EQ(upPair.getPairKernel(), GetParam());
        ASSERT_EQ(downPair.getPairKernel(), GetParam());
        // One model per channel, kept across blocks just as each resampler keeps its per-channel
        // state.
        ReferencePaths upRef[2] = { ReferencePaths(coefficients), ReferencePaths(coefficients) };
        ReferencePaths downRef[2] = { ReferencePaths(coefficients), ReferencePaths(coefficients) };

        uint32_t seed = 1;
        // Odd lengths (1, 7, 513) and lengths around 256 exercise block ends and the downsampler's
        // chunking.
        for (int frames : { 1, 7, 256, 300, 2, 513 })
        {
            const std::vector<double> in[2] = { noise(frames, seed++), noise(frames, seed++) };
            std::vector<double> upOut[2], pairUp[2], downOut[2], pairDown[2];
            for (int c = 0; c < 2; ++c)
            {
                upOut[c].resize(2 * static_cast<size_t>(frames));
                pairUp[c].resize(2 * static_cast<size_t>(frames));
                downOut[c].resize(static_cast<size_t>(frames));
                pairDown[c].resize(static_cast<size_t>(frames));
                up.process(c, in[c].data(), upOut[c].data(), frames);
                down.process(c, upOut[c].data(), downOut[c].data(), frames);
            }
            upPair.processPair(in[0].data(), in[1].data(), pairUp[0].data(), pairUp[1].data(), frames);
            // The paired downsampler is fed the paired upsampler's output, so a fault in either
            // shows in pairDown.
            downPair.processPair(pairUp[0].data(), pairUp[1].data(), pairDown[0].data(), pairDown[1].data(), frames);
            for (int c = 0; c < 2; ++c)
            {
                const std::vector<double> upExpected = upReference(upRef[c], in[c]);
                ASSERT_TRUE(sameBits(upOut[c], upExpected)) << frames;
                ASSERT_TRUE(sameBits(pairUp[c], upExpected)) << frames;
                // The downsampler model takes the model's upsampled signal, the same bits both
                // upsamplers must have produced.
                const std::vector<double> downExpected = downReference(downRef[c], upExpected);
                ASSERT_TRUE(sameBits(downOut[c], downExpected)) << frames;
                ASSERT_TRUE(sameBits(pairDown[c], downExpected)) << frames;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, PolyphaseIIR2XKernels, ::testing::Values(PairKernel::sse2, PairKernel::avx),
                         [](const ::testing::TestParamInfo<PairKernel>& info) {
                             return info.param == PairKernel::avx ? "avx" : "sse2";
                         });

} // namespace
} // namespace tarvex
