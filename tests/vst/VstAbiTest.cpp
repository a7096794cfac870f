// The test plug-in loaded through dlopen and driven through its AEffect record only,
// as a host does.

#include "vst/VstABI.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

using PluginEntry = AEffect* (*)(audioMasterCallback);

// Loads the small test plug-in with dlopen and drives it as a host would, checking the layer
// between AEffect and AudioEffectX against values the fixture sets itself. Each test gets a fresh
// module from SetUp. Instances come from load, which passes testHost and records them, so TearDown
// can close them while the module is still mapped. The tests cover the record's fields, behaviour
// before effOpen, string limits and unknown indices, chunk round trips and refusals, sample-exact
// processing through the fixed latency, and the module's exported symbols.
std::intptr_t hostVersionAnswer = 2400;

std::intptr_t testHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    // Only the version query gets an answer. Every other request answers 0.
    return opcode == audioMasterVersion ? hostVersionAnswer : 0;
}

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostVersionAnswer = 2400;
        // RTLD_NOW resolves every symbol at load time, so a missing one fails here instead of in
        // mid-test.
        module = dlopen(TARVEX_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        entry = reinterpret_cast<PluginEntry>(dlsym(module, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        // Instances are closed before dlclose, because their dispatcher code lives in the module.
        for (AEffect* effect : effects)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        if (module)
            dlclose(module);
    }

    AEffect* load()
    {
        AEffect* effect = entry(&testHost);
        if (effect)
            effects.push_back(effect);
        return effect;
    }

    static std::intptr_t call(AEffect* effect, std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                              void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    static std::string text(AEffect* effect, std::int32_t opcode, std::int32_t index)
    {
        char buffer[256];
        std::memset(buffer, 0, sizeof buffer);
        call(effect, opcode, index, 0, buffer);
        return buffer;
    }

    void* module = nullptr;
    PluginEntry entry = nullptr;
    std::vector<AEffect*> effects;
};

TEST_F(LoadedPlugin, RecordAnnouncesWhatThePluginSet)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, fourCharCode('V', 's', 't', 'P'));
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numPrograms, 2);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->initialDelay, 7);
    EXPECT_EQ(effect->uniqueID, fourCharCode('T', 'g', 'p', 'f'));
    // The flags are compared exactly. Unlike Tarvex, the fixture sets no editor flag.
    EXPECT_EQ(effect->flags,
              effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsNoSoundInStop);
    EXPECT_NE(effect->process, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_NE(effect->processDoubleReplacing, nullptr);
    EXPECT_EQ(call(effect, effGetVstVersion), 2400);
    // effIdentify answers with a fixed four-character code whatever the plug-in sets.
    EXPECT_EQ(call(effect, effIdentify), fourCharCode('N', 'v', 'E', 'f'));
    EXPECT_EQ(call(effect, effGetPlugCategory), kPlugCategUnknown);
    char capability[] = "receiveVstMidiEvent";
    EXPECT_EQ(call(effect, effCanDo, 0, 0, capability), 0);
    EXPECT_EQ(text(effect, effGetEffectName, 0), "Gain Fixture");
}

TEST_F(LoadedPlugin, OnlyAHostAnsweringVersionZeroGetsNoPlugin)
{
    hostVersionAnswer = 0;
    EXPECT_EQ(load(), nullptr);
    EXPECT_EQ(entry(nullptr), nullptr);
    hostVersionAnswer = 2; // an old host
    EXPECT_NE(load(), nullptr);
    // "main" is a second exported entry that must create instances the same way as VSTPluginMain.
    auto alias = reinterpret_cast<PluginEntry>(dlsym(module, "main"));
    ASSERT_NE(alias, nullptr);
    hostVersionAnswer = 2300;
    EXPECT_NE(load(), nullptr);
    AEffect* throughAlias = alias(&testHost);
    ASSERT_NE(throughAlias, nullptr);
    // The alias instance is recorded by hand because it bypasses load.
    effects.push_back(throughAlias);
}

// Every opcode before effOpen, with a zeroed buffer and with a null pointer: nothing may
// crash, and what answers must answer sensibly (run under the sanitizers).
TEST_F(LoadedPlugin, EveryOpcodeBeforeOpenIsAnsweredSafely)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    alignas(16) char buffer[4096];
    for (std::int32_t opcode = 0; opcode < 128; ++opcode) {
        // effClose is left out because it would end the instance before the loop finishes.
        // TearDown sends it once.
        if (opcode == effClose)
            continue;
        for (std::int32_t index : {0, -1, 99}) {
            for (void* ptr : {static_cast<void*>(buffer), static_cast<void*>(nullptr)}) {
                std::memset(buffer, 0, sizeof buffer);
                call(effect, opcode, index, 0, ptr, 0.0f);
                // The second call repeats the opcode with a negative value and a negative opt,
                // against the same buffer or null pointer.
                call(effect, opcode, index, -5, ptr, -1.0f);
            }
        }
    }
    effect->setParameter(effect, -1, 0.5f);
    // Index 3 is one past the last of the three parameters, so this set is ignored and
    // getParameter answers 0.
    effect->setParameter(effect, 3, 0.5f);
    EXPECT_EQ(effect->getParameter(effect, 3), 0.0f);
    EXPECT_EQ(effect->getParameter(effect, -7), 0.0f);
    call(effect, effOpen);
    EXPECT_EQ(call(effect, effGetProgram), 0);
}

TEST_F(LoadedPlugin, UnknownIndicesLeaveTheHostBufferUntouched)
{
    AEffect* effect = load();
    for (std::int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        for (std::int32_t index : {-1, 3, 1000}) {
            char buffer[16];
            std::memset(buffer, 'x', sizeof buffer);
            call(effect, opcode, index, 0, buffer);
            // All 16 bytes must still hold 'x', which proves the plug-in did not even write a
            // terminating zero.
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, 'x')) << opcode << " " << index;
        }
    }
}

TEST_F(LoadedPlugin, ParameterStringsAreCutToEightCharactersAndPropertiesCarryFullNames)
{
    AEffect* effect = load();
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    call(effect, effGetParamName, 0, 0, buffer);
    // "Output gain" is cut to 8 characters and followed by a zero at byte 8.
    EXPECT_STREQ(buffer, "Output g");
    EXPECT_EQ(buffer[9], 'x') << "wrote past the name and its zero";
    EXPECT_EQ(text(effect, effGetParamName, 2), "Polarity");
    EXPECT_EQ(text(effect, effGetParamLabel, 0), "dB");
    effect->setParameter(effect, 0, 0.0f);
    // A value of 0 maps to the bottom of the -24 to +12 dB range.
    EXPECT_EQ(text(effect, effGetParamDisplay, 0), "-24.00");
    effect->setParameter(effect, 2, 1.0f);
    EXPECT_EQ(text(effect, effGetParamDisplay, 2), "Inverted");

    VstParameterProperties properties;
    std::memset(&properties, 0, sizeof properties);
    EXPECT_EQ(call(effect, effGetParameterProperties, 0, 0, &properties), 1);
    EXPECT_STREQ(properties.label, "Output gain");
    // The fixture gives no properties for the polarity switch, and the dispatcher passes that
    // refusal on as 0.
    EXPECT_EQ(call(effect, effGetParameterProperties, 2, 0, &properties), 0);
}

TEST_F(LoadedPlugin, CanBeAutomatedTakesTheIndexFromEitherArgument)
{
    AEffect* effect = load();
    EXPECT_EQ(call(effect, effCanBeAutomated, 2), 1);
    EXPECT_EQ(call(effect, effCanBeAutomated, 0, 2), 1); // parameter number in value
    EXPECT_EQ(call(effect, effCanBeAutomated, 3), 0);
    // An out-of-range value does not override index 0, which is valid.
    EXPECT_EQ(call(effect, effCanBeAutomated, 0, 3), 1); // value out of range: index 0 holds
}

TEST_F(LoadedPlugin, BankChunkRoundTripsIntoAFreshInstance)
{
    AEffect* first = load();
    first->setParameter(first, 0, 0.25f);
    // Program 1 is selected before its Mode is set to 0, so the bank carries a change in each
    // program.
    call(first, effSetProgram, 0, 1);
    first->setParameter(first, 1, 0.0f);
    void* data = nullptr;
    auto size = call(first, effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    std::string bank(static_cast<const char*>(data), static_cast<std::size_t>(size));

    AEffect* second = load();
    EXPECT_EQ(call(second, effSetChunk, 0, static_cast<std::intptr_t>(bank.size()), bank.data()),
              static_cast<std::intptr_t>(bank.size()));
    // Loading the bank also restores which program is current.
    EXPECT_EQ(call(second, effGetProgram), 1);
    EXPECT_EQ(second->getParameter(second, 1), 0.0f);
    call(second, effSetProgram, 0, 0);
    // Program 0 still holds the gain set before the switch.
    EXPECT_EQ(second->getParameter(second, 0), 0.25f);
    EXPECT_EQ(text(second, effGetProgramName, 0), "Default");
}

TEST_F(LoadedPlugin, RefusedChunkChangesNothingAndGivesItsReason)
{
    AEffect* effect = load();
    effect->setParameter(effect, 0, 0.5f);
    // Program 1's first value, 7, is outside 0 to 1, so loading stops at program 1.
    std::string bad = "current 0\n0 0.5 1 0\n1 7 1 0\n";
    EXPECT_EQ(call(effect, effSetChunk, 0, static_cast<std::intptr_t>(bad.size()), bad.data()), 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.5f);
    char reason[128] = {};
    EXPECT_EQ(call(effect, effVendorSpecific, kTarvexVendorLastError, sizeof reason, reason), 1);
    EXPECT_STREQ(reason, "program 1: expected its number and three values from 0 to 1");
    char tiny[8];
    std::memset(tiny, 'x', sizeof tiny);
    // With a size of 4, only "pro" and its zero are written, and byte 4 keeps its 'x'.
    EXPECT_EQ(call(effect, effVendorSpecific, kTarvexVendorLastError, 4, tiny), 1);
    EXPECT_STREQ(tiny, "pro");
    EXPECT_EQ(tiny[4], 'x');

    EXPECT_EQ(call(effect, effSetChunk, 0, 10, nullptr), 0);
    // A null pointer and a negative size are both refused.
    EXPECT_EQ(call(effect, effSetChunk, 0, -1, bad.data()), 0);
}

TEST_F(LoadedPlugin, ProcessesFloatAndDoubleAfterTheHostSequence)
{
    AEffect* effect = load();
    call(effect, effOpen);
    call(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    call(effect, effSetBlockSize, 0, 64);
    // 18/36 maps to -24 + 36 × 0.5 = -6 dB, a gain of 10^(-6/20) ≈ 0.501187.
    effect->setParameter(effect, 0, 18.0f / 36.0f); // -6 dB
    call(effect, effMainsChanged, 0, 1);
    float inL[16], inR[16], outL[16], outR[16];
    for (int i = 0; i < 16; ++i) {
        inL[i] = static_cast<float>(i + 1) / 16.0f;
        inR[i] = -inL[i];
    }
    float* inputs[] = {inL, inR};
    float* outputs[] = {outL, outR};
    effect->processReplacing(effect, inputs, outputs, 16);
    // The first 7 outputs are the zeros the delay line holds after resume.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(outL[i], 0.0f);
    // Input frame 0 reaches the output at frame 7, after the 7-sample latency.
    EXPECT_NEAR(outL[7], inL[0] * 0.501187f, 1e-6f);
    EXPECT_NEAR(outR[15], inR[8] * 0.501187f, 1e-6f);

    double dIn[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}}, dOut[2][4];
    double* dInputs[] = {dIn[0], dIn[1]};
    double* dOutputs[] = {dOut[0], dOut[1]};
    effect->processDoubleReplacing(effect, dInputs, dOutputs, 4);
    // The double call continues the same delay line. After 16 frames the write position is 16 mod
    // 7 = 2, which holds input frame 9 from the float block, so it comes out first.
    EXPECT_NEAR(dOut[0][0], inL[9] * 0.501187, 1e-6);
    // Null channel arrays are a host mistake, answered by doing nothing.
    effect->processReplacing(effect, nullptr, outputs, 16);
    effect->processDoubleReplacing(effect, dInputs, nullptr, 4);
    call(effect, effMainsChanged, 0, 0);
}

TEST(PluginExports, OnlyTheEntryAndItsAliasAreExported)
{
    // nm prints one line per defined dynamic symbol, with the name as the last field.
    std::string command = std::string("nm -D --defined-only '") + TARVEX_TEST_PLUGIN + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string entry(line);
        auto lastSpace = entry.find_last_of(' ');
        auto name = entry.substr(lastSpace + 1);
        // The line ending is stripped so each name compares exactly.
        name.erase(name.find_last_not_of("\n\r") + 1);
        symbols.insert(name);
    }
    // A non-zero status from pclose means nm failed, and an empty set would then prove nothing.
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(symbols, (std::set<std::string>{"VSTPluginMain", "main"}));
}

} // namespace
