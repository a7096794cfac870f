#include "core/ScopedPointer.h"
#include "product/Tarvex.h"
#include "product/TarvexApplicationCore.h"
#include "product/TarvexLanePair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tarvex {
namespace {

using Variant = TarvexLanePair::Variant;

// Guitar-level noise with a slow swell, reproducible per seed; loud enough to drive gate current.
std::vector<double> signal(int frames, uint32_t seed, double amplitude)
{
    std::vector<double> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double n = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        out[static_cast<size_t>(i)] = amplitude * (0.5 * n + std::sin(0.013 * i + seed % 7));
    }
    return out;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The scalar chain sample by sample: the reference every kernel is held to.
void renderScalar(Tarvex& preamp, const double* in, double* out, int frames)
{
    if (preamp.getEffectiveState() != ProcessingState::Processing)
    {
        preamp.processMonoToMono(in, out, frames);
        return;
    }
    for (int i = 0; i < frames; ++i)
        out[i] = preamp.processSample(in[i]);
}

// Four preamps: two run in lanes, two alone as references, all fed the same changes.
class LanePairRig
{
public:
    LanePairRig(float rate, Variant variant)
        : laneLeft("Tarvex", rate), laneRight("Tarvex", rate), monoLeft("Tarvex", rate), monoRight("Tarvex", rate),
          pair(laneLeft, laneRight)
    {
        pair.setVariant(variant);
    }

    void setLeft(int index, float value)
    {
        laneLeft.setParameterValue(index, value);
        monoLeft.setParameterValue(index, value);
    }

    void setRight(int index, float value)
    {
        laneRight.setParameterValue(index, value);
        monoRight.setParameterValue(index, value);
    }

    void setBoth(int index, float value)
    {
        setLeft(index, value);
        setRight(index, value);
    }

    // One block; true when both channels match their references bit for bit.
    ::testing::AssertionResult block(int frames, uint32_t seed)
    {
        // The louder channel changes sides, so that either lane can be the one driven off a
        // table's grid while the other stays on it.
        const bool louderLeft = seed % 2 != 0;
        const auto x = signal(frames, seed, louderLeft ? 1.5 : 0.4);
        const auto y = signal(frames, seed + 1000, louderLeft ? 0.4 : 1.5);
        std::vector<double> l(x.size()), r(y.size()), ml(x.size()), mr(y.size());
        ranInLanes = frames > TarvexLanePair::monoDepth && pair.canRunInLanes();
        pair.renderPair(x.data(), y.data(), l.data(), r.data(), frames);
        renderScalar(monoLeft, x.data(), ml.data(), frames);
        renderScalar(monoRight, y.data(), mr.data(), frames);
        if (!sameBits(l, ml))
            return ::testing::AssertionFailure() << "left differs in block " << seed;
        if (!sameBits(r, mr))
            return ::testing::AssertionFailure() << "right differs in block " << seed;
        return ::testing::AssertionSuccess();
    }

    bool ranInLanes = false;

private:
    Tarvex laneLeft, laneRight, monoLeft, monoRight;
    TarvexLanePair pair;
};

std::string variantName(Variant v)
{
    return v == Variant::scalar ? "Scalar" : v == Variant::sse2 ? "Sse2" : "Avx";
}

const Variant allVariants[] = { Variant::scalar, Variant::sse2, Variant::avx };

class TarvexLanePairTest : public ::testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        if (!TarvexLanePair::supports(GetParam()))
            GTEST_SKIP() << "this CPU lacks " << variantName(GetParam());
    }
};

// The lanes start steady, take a Gain glide inside them, hand a tone fade to the preamps'
// own paths and return to lanes once it is over; the channels get different Gains.
TEST_P(TarvexLanePairTest, EachLaneIsTheMonoChainBitForBitAtEveryFactor)
{
    for (int factor : { 2, 4, 8 })
    {
        SCOPED_TRACE(factor);
        LanePairRig rig(48000.0f * static_cast<float>(factor), GetParam());
        const int frames = 64 * factor;
        uint32_t seed = 1;
        int laneBlocks = 0;
        for (int round = 0; round < 40; ++round)
        {
            if (round == 3)
            {
                rig.setLeft(Tarvex::gain, 0.95f);
                rig.setRight(Tarvex::gain, 0.1f);
            }
            if (round == 12)
                rig.setBoth(Tarvex::shape, 1.0f);
            if (round == 20)
                rig.setBoth(Tarvex::treble, 0.8f);
            if (round == 30)
                rig.setBoth(Tarvex::gain, 0.5f);
            ASSERT_TRUE(rig.block(frames, seed++)) << "round " << round;
            laneBlocks += rig.ranInLanes ? 1 : 0;
        }
        EXPECT_GT(laneBlocks, 20);
    }
}

// Blocks shorter than the skewed pipeline, and of every length around it.
TEST_P(TarvexLanePairTest, ShortAndOddBlocksMatch)
{
    LanePairRig rig(96000.0f, GetParam());
    uint32_t seed = 100;
    for (int frames : { 1, 2, 5, 6, 7, 3, 64, 4, 1, 8, 9, 10, 17, 129 })
        ASSERT_TRUE(rig.block(frames, seed++)) << frames;
    EXPECT_TRUE(rig.ranInLanes);
}

// Different tone settings per channel give cascades of different shapes or fades on one
// side only; power off on one side bypasses it. Neither may disturb the other channel.
TEST_P(TarvexLanePairTest, ChannelsWithDifferentStatesStayExact)
{
    LanePairRig rig(192000.0f, GetParam());
    uint32_t seed = 200;
    const float bass[] = { 0.0f, 1.0f, 0.3f };
    for (int round = 0; round < 24; ++round)
    {
        if (round % 4 == 1)
            rig.setLeft(Tarvex::bass, bass[round % 3]);
        if (round == 10)
            rig.setRight(Tarvex::power, 0.0f);
        if (round == 14)
            rig.setRight(Tarvex::power, 1.0f);
        ASSERT_TRUE(rig.block(256, seed++)) << "round " << round;
    }
}

// A preamp on its own runs the steady stretches of its blocks with its stages paired in
// vector lanes. Each case drives one preamp through Gain glides, a tone fade, a whole
// program's worth of changes at once and power off and on, in blocks of every length
// around the skewed pipeline's depth, loud enough to take the stages off their tables'
// grids; every block must give the scalar chain's bits.
TEST(TarvexLanePairMono, MonoBlocksAreTheScalarChainBitForBit)
{
    struct Case
    {
        int factor;
        std::vector<int> blocks; // lengths, in turn
        double amplitude;
    };
    const Case cases[] = {
        { 2, { 128, 3, 6, 5, 7, 129 }, 0.8 },
        { 4, { 256, 1, 257, 4, 64 }, 3.0 },
        { 8, { 512, 6, 511, 2, 1024 }, 0.8 },
        { 8, { 7, 33, 5, 1 }, 12.0 },
    };
    const float program[] = { 1.0f, 0.7f, 0.2f, 0.9f, 0.1f, 0.6f, 0.8f, 0.4f }; // Power … Volume
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        SCOPED_TRACE(c.amplitude);
        const float rate = 48000.0f * static_cast<float>(c.factor);
        Tarvex blocks("Tarvex", rate), reference("Tarvex", rate);
        const auto both = [&](int index, float value) {
            blocks.setParameterValue(index, value);
            reference.setParameterValue(index, value);
        };
        uint32_t seed = 300;
        for (int round = 0; round < 30; ++round)
        {
            if (round == 4)
                both(Tarvex::gain, 0.9f);
            if (round == 9)
                both(Tarvex::volume, 0.2f);
            if (round == 14)
                for (int index = 0; index < Tarvex::numParameters; ++index)
                    both(index, program[index]);
            if (round == 20)
                both(Tarvex::power, 0.0f);
            if (round == 22)
                both(Tarvex::power, 1.0f);
            const int frames = c.blocks[static_cast<size_t>(round) % c.blocks.size()];
            const auto x = signal(frames, seed++, c.amplitude);
            std::vector<double> a(x), b(x.size());
            if (round % 2 == 0)
                blocks.processMonoToMono(x.data(), a.data(), frames);
            else
                blocks.processMonoToMono(a.data(), a.data(), frames); // in place
            renderScalar(reference, x.data(), b.data(), frames);
            ASSERT_TRUE(sameBits(a, b)) << "round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, TarvexLanePairTest, ::testing::ValuesIn(allVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return variantName(info.param); });

// The whole product: a "Stereo" core per variant this CPU runs against two "Mono" cores
// at every factor, with parameter changes and a program load in the middle of the
// stream. Each variant matching the same references, the variants match each other.
TEST(TarvexLanePairInCore, StereoCoresOfEveryVariantMatchTwoMonoCoresThroughChangesAndProgramLoads)
{
    const float factors[] = { 0.0f, 0.5f, 1.0f };
    for (float oversampling : factors)
    {
        SCOPED_TRACE(oversampling);
        std::vector<std::unique_ptr<TarvexApplicationCore>> stereoCores;
        for (Variant v : allVariants)
            if (TarvexLanePair::supports(v))
            {
                stereoCores.push_back(std::make_unique<TarvexApplicationCore>());
                stereoCores.back()->setLaneVariant(v);
            }
        TarvexApplicationCore left, right;
        std::vector<TarvexApplicationCore*> cores = { &left, &right };
        for (const auto& stereo : stereoCores)
            cores.push_back(stereo.get());
        for (TarvexApplicationCore* core : cores)
        {
            core->setSampleRate(48000.0f);
            core->setBlockSize(128);
            core->setParameterValue(TarvexApplicationCore::Oversampling, oversampling);
            core->setParameterValue(TarvexApplicationCore::Mode, core == &left || core == &right ? 0.0f : 1.0f);
        }
        TarvexApplicationCore& stereo = *stereoCores.front();
        // A second program to load mid-stream: everything moved.
        Program moved = stereo.copyCurrentProgram();
        const float values[] = { 0.7f, 0.9f, 0.2f, 0.8f, 0.1f, 0.6f, 0.4f, 1.0f };
        const int indices[] = { TarvexApplicationCore::InputLevel, TarvexApplicationCore::Gain, TarvexApplicationCore::Bass,
                                TarvexApplicationCore::LoMids, TarvexApplicationCore::HiMids, TarvexApplicationCore::Treble,
                                TarvexApplicationCore::Volume, TarvexApplicationCore::Shape };
        for (int i = 0; i < 8; ++i)
            moved.setValue(indices[i], values[i]);

        for (int round = 0; round < 30; ++round)
        {
            if (round == 5)
                for (TarvexApplicationCore* core : cores)
                    core->setParameterValue(TarvexApplicationCore::Gain, 0.85f);
            if (round == 12)
                for (TarvexApplicationCore* core : cores)
                {
                    core->addProgram(moved, true);
                    // The stereo cores keep their routing: the program carries "Mode" too.
                    core->setParameterValue(TarvexApplicationCore::Mode, core == &left || core == &right ? 0.0f : 1.0f);
                }
            const auto x = signal(128, 500 + round, 0.3);
            const auto y = signal(128, 900 + round, 1.0);
            std::vector<double> sl(128), sr(128), ml(128), mr(128), unused(128);
            double* inL[] = { const_cast<double*>(x.data()), const_cast<double*>(x.data()) };
            double* outL[] = { ml.data(), unused.data() };
            left.process(inL, outL, 2, 2, 128);
            double* inR[] = { const_cast<double*>(y.data()), const_cast<double*>(y.data()) };
            double* outR[] = { mr.data(), unused.data() };
            right.process(inR, outR, 2, 2, 128);
            for (const auto& core : stereoCores)
            {
                double* in[] = { const_cast<double*>(x.data()), const_cast<double*>(y.data()) };
                double* out[] = { sl.data(), sr.data() };
                core->process(in, out, 2, 2, 128);
                const std::string variant = variantName(core->getLaneVariant());
                ASSERT_TRUE(sameBits(sl, ml)) << variant << ", round " << round;
                ASSERT_TRUE(sameBits(sr, mr)) << variant << ", round " << round;
            }
        }
    }
}

} // namespace
} // namespace tarvex
