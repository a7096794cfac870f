#include "rig/CabinetChoice.h"
#include "rig/RigChain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tarvex;

namespace {

// Runs one block of the chain on a copy of `out`, with `di` as the key.
std::vector<std::vector<float>> runBlocks(RigChain& rig, const std::vector<float>& di,
                                          std::vector<std::vector<float>> out, int block)
{
    for (size_t i = 0; i < di.size(); i += static_cast<size_t>(block))
    {
        float* buffers[2] = { out[0].data() + i, out[1].data() + i };
        rig.detect(di.data() + i, block);
        rig.apply(buffers, block);
    }
    return out;
}

} // namespace

// With the gate off and the cabinet off the preamp's output comes out bit
// for bit; either stage on changes it.
TEST(RigChain, BothStagesOffLeaveTheOutputBitIdentical)
{
    const int block = 128;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> di(block * 120);
    std::vector<std::vector<float>> out(2, std::vector<float>(di.size()));
    for (size_t i = 0; i < di.size(); ++i)
    {
        // A quiet DI, so that a gate that was on would close.
        di[i] = 1e-5f * uniform(random);
        out[0][i] = uniform(random);
        out[1][i] = uniform(random);
    }

    RigChain rig;
    rig.getCabinet().setOffline(true);
    ASSERT_TRUE(rig.prepare(44100.0, block).ok);
    EXPECT_EQ(runBlocks(rig, di, out, block), out);

    rig.getGate().setEnabled(true);
    const auto gated = runBlocks(rig, di, out, block);
    EXPECT_LT(std::fabs(gated[0].back()), 1e-3f);

    rig.getGate().setEnabled(false);
    ASSERT_TRUE(loadCabinet(rig.getCabinet(), CabinetChoice::fallback()).ok);
    EXPECT_NE(runBlocks(rig, di, out, block), out);
    loadCabinet(rig.getCabinet(), CabinetChoice::off());
    runBlocks(rig, di, out, block);
    rig.getCabinet().collectRetired();
    EXPECT_EQ(runBlocks(rig, di, out, block), out);
}

// A new block size or rate rebuilds the loaded cabinet at once.
TEST(RigChain, KeepsTheCabinetAcrossFormatChanges)
{
    RigChain rig;
    ASSERT_TRUE(loadCabinet(rig.getCabinet(), CabinetChoice::parse("2X12 open")).ok);
    for (const auto& [rate, block] : { std::pair<double, int>{ 96000.0, 256 }, { 44100.0, 48 } })
    {
        ASSERT_TRUE(rig.prepare(rate, block).ok);
        EXPECT_EQ(rig.getCabinet().getResponseName(), "2x12 Open");
        EXPECT_TRUE(rig.getCabinet().isSettled());
        EXPECT_FALSE(rig.getCabinet().isBypassed());
        EXPECT_EQ(rig.getCabinet().getLatency(), block % 64 == 0 ? 0 : 64);
    }
}

// What --cab and the state file name: "off" and the built-ins in any case,
// anything else a file, kept with its absolute path.
TEST(CabinetChoice, ReadsOffBuiltInsAndFiles)
{
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    const struct
    {
        const char* text;
        CabinetChoice want;
    } cases[] = {
        { "off", CabinetChoice::off() },
        { "OFF", CabinetChoice::off() },
        { "4X12 closed", CabinetChoice::builtIn("4x12 Closed") },
        { "1x12 Combo", CabinetChoice::builtIn("1x12 Combo") },
        { "/irs/v30.wav", CabinetChoice::file("/irs/v30.wav") },
        { "v30.wav", CabinetChoice::file(std::string(folder) + "/v30.wav") },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CabinetChoice::parse(c.text), c.want) << c.text;
        EXPECT_EQ(CabinetChoice::parse(CabinetChoice::parse(c.text).toText()), c.want) << c.text;
    }
}
