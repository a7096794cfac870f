// Tarvex.so loaded through dlopen and driven through its AEffect record only, as a
// VST 2.4 host does.

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/VstPlugin.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

using namespace tarvex;

namespace {

using tarvex::test::PluginEntry;

// Tests the Tarvex plug-in the way a VST 2.4 host does, touching only the AEffect record and its
// function pointers. The TarvexPlugin fixture creates instances through the module's entry point
// with a host callback that answers only the version query. It remembers every instance so
// TearDown can close each one. Its helpers wrap the dispatcher for text answers, chunk round trips
// and parameter snapshots. processBlocks feeds silence or a continuous sine through float or
// double processing at uneven block sizes and checks every output frame. kProductParameters counts
// the product's own parameters, which come before the extra one at index kReserved.
constexpr int kProductParameters = 12;
constexpr int kReserved = 12;
constexpr double kPi = 3.14159265358979323846;

// Reset to 2400 in SetUp, because one test changes it and the host callback reads it on every
// version query.
std::intptr_t versionAnswer = 2400;

// Answers audioMasterVersion with versionAnswer and every other host request with 0, so the
// plug-in sees a host that offers nothing beyond its version.
std::intptr_t quietHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

class TarvexPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Restores the version answer so a value left by an earlier test cannot refuse the next
        // instance.
        versionAnswer = 2400;
        ASSERT_TRUE(module.isLoaded()) << module.getError();
        entry = module.getEntry();
    }
    void TearDown() override
    {
        // Every instance that load handed out is closed here, including those a test made but
        // never opened.
        for (AEffect* effect : effects)
            call(effect, effClose);
    }

    AEffect* load()
    {
        // Only non-null instances are recorded, so TearDown never dispatches through a null
        // record.
        AEffect* effect = entry(&quietHost);
        if (effect)
            effects.push_back(effect);
        return effect;
    }

    // The usual start of a host: open, rate, block size, mains on.
    AEffect* loadRunning(float rate = 48000.0f, int block = 512)
    {
        AEffect* effect = load();
        if (!effect)
            return nullptr;
        call(effect, effOpen);
        call(effect, effSetSampleRate, 0, 0, nullptr, rate);
        call(effect, effSetBlockSize, 0, block);
        call(effect, effMainsChanged, 0, 1);
        return effect;
    }

    // Every dispatcher argument defaults to zero or null, so tests spell out only what an opcode
    // reads.
    static std::intptr_t call(AEffect* effect, std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                              void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    static std::string text(AEffect* effect, std::int32_t opcode, std::int32_t index = 0)
    {
        // The buffer is zeroed first, so an opcode that writes nothing reads back as an empty
        // string.
        char buffer[256];
        std::memset(buffer, 0, sizeof buffer);
        call(effect, opcode, index, 0, buffer);
        return buffer;
    }

    static std::vector<char> chunk(AEffect* effect, bool preset)
    {
        void* data = nullptr;
        // Index 1 asks for a preset and 0 for the whole bank. The bytes are copied at once because
        // the pointer refers to memory the plug-in owns and may reuse on a later call.
        std::intptr_t size = call(effect, effGetChunk, preset ? 1 : 0, 0, &data);
        if (size <= 0 || !data)
            return {};
        return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size);
    }

    static std::intptr_t setChunk(AEffect* effect, std::vector<char> bytes, bool preset)
    {
        // With no bytes the plug-in still gets a non-null pointer and a size of 0. The separate
        // null-pointer call in RefusedChunks can then test the null case on its own.
        char none = 0; // a real pointer even for no bytes
        void* data = bytes.empty() ? &none : static_cast<void*>(bytes.data());
        return call(effect, effSetChunk, preset ? 1 : 0, static_cast<std::intptr_t>(bytes.size()), data);
    }

    static std::vector<float> values(AEffect* effect)
    {
        std::vector<float> result;
        // One value per announced parameter, in index order, so two snapshots compare element by
        // element.
        for (int i = 0; i < effect->numParams; ++i)
            result.push_back(effect->getParameter(effect, i));
        return result;
    }

    tarvex::test::PluginModule module;
    PluginEntry entry = nullptr;
    std::vector<AEffect*> effects;
};

TEST_F(TarvexPlugin, RecordAnnouncesTheProduct)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    // Thirteen parameters are expected below: the twelve product parameters plus the reserved one.
    EXPECT_EQ(effect->uniqueID, 0x54525658);
    EXPECT_EQ(effect->uniqueID, fourCharCode('T', 'R', 'V', 'X'));
    EXPECT_EQ(effect->numParams, 13);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->version, 1000);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_TRUE(effect->flags & effFlagsCanDoubleReplacing);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_TRUE(effect->flags & effFlagsNoSoundInStop) << "no tail";
    EXPECT_FALSE(effect->flags & effFlagsIsSynth);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);

    call(effect, effOpen);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    EXPECT_EQ(text(effect, effGetEffectName), "Tarvex");
    EXPECT_EQ(text(effect, effGetVendorString), "Corvane Rudu");
    EXPECT_EQ(text(effect, effGetProductString).rfind("Tarvex v1.0.0 ", 0), 0u) << text(effect, effGetProductString);
    EXPECT_EQ(call(effect, effGetVendorVersion), 1000);
    EXPECT_EQ(call(effect, effGetVstVersion), 2400);
    EXPECT_EQ(call(effect, effGetPlugCategory), kPlugCategUnknown);
    EXPECT_EQ(call(effect, effGetTailSize), 0);
    char receive[] = "receiveVstMidiEvent";
    // A zero answer here means the plug-in does not claim to accept MIDI events.
    EXPECT_EQ(call(effect, effCanDo, 0, 0, receive), 0);
}

TEST_F(TarvexPlugin, TheEditorAnswersEveryCallWithItsWindowClosed)
{
    // Without a display nothing can open, whatever the host passes.
    test::ScopedEnvironment environment;
    // The variable is unset only for the lifetime of environment, so later tests see the original
    // DISPLAY.
    environment.unset("DISPLAY");
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    // Two rounds show that closing the editor, and every refused open, leave it answering as
    // before.
    for (int round = 0; round < 2; ++round) {
        ERect* rect = nullptr;
        // The rectangle is returned through the pointer-to-pointer in ptr, with a 1 meaning it was
        // filled.
        ASSERT_EQ(call(effect, effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, 488);
        EXPECT_EQ(rect->right, 636);
        // The same request with a null ptr has nowhere to write the rectangle, so it must answer 0
        // and not crash.
        EXPECT_EQ(call(effect, effEditGetRect), 0) << "no place for the answer";
        call(effect, effEditIdle);
        call(effect, effEditClose);
        EXPECT_EQ(call(effect, effEditKeyDown, ' ', VKEY_SPACE), 0);
        EXPECT_EQ(call(effect, effEditKeyDown, 'a'), 0);
        EXPECT_EQ(call(effect, effEditKeyUp, 'a'), 0);
        EXPECT_EQ(call(effect, effEditOpen, 0, 0, nullptr), 0);
        // Neither a null window nor an arbitrary non-null handle opens anything while no display
        // is set.
        EXPECT_EQ(call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x3fffff})), 0);
    }
}

TEST_F(TarvexPlugin, OnlyAHostAnsweringVersionZeroGetsNoPlugin)
{
    versionAnswer = 0;
    EXPECT_EQ(load(), nullptr);
    // Any non-zero version is accepted, from very old hosts to 2.4.
    for (std::intptr_t version : {2, 2300, 2400}) {
        versionAnswer = version;
        EXPECT_NE(load(), nullptr) << version;
    }
    // A null host callback is refused as well.
    EXPECT_EQ(entry(nullptr), nullptr);
}

TEST_F(TarvexPlugin, OpcodesBeforeOpenAreAnsweredAndTaken)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(call(effect, effGetPlugCategory), kPlugCategUnknown);
    EXPECT_EQ(call(effect, effIdentify), kEffectIdentify);
    // Rate and block size arrive before effOpen and must still be kept, which the 8192-frame block
    // processed below relies on.
    call(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    call(effect, effSetBlockSize, 0, 8192);
    // Parameter names are available before effOpen.
    EXPECT_EQ(text(effect, effGetParamName, 1), "Gain");
    call(effect, effOpen);
    call(effect, effMainsChanged, 0, 1);

    std::vector<float> in(8192, 0.1f), outL(8192), outR(8192);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {outL.data(), outR.data()};
    // A block as long as the block size announced before opening must come out finite in every
    // frame.
    effect->processReplacing(effect, inputs, outputs, 8192);
    for (float sample : outL)
        ASSERT_TRUE(std::isfinite(sample));
}

// One row of expected answers for a parameter: the cut-short name, the unit label, the display at
// the default value, and the full name from effGetParameterProperties.
struct ParameterCase {
    const char* name;
    const char* fullName;
    const char* label;
    const char* display;
};

TEST_F(TarvexPlugin, ParametersShowCutNamesLabelsAndDisplaysAndFullNamesInProperties)
{
    const ParameterCase cases[] = {
        {"Input le", "Input level", "x", "1.00"}, {"Gain", "Gain", "", "5.00"},
        {"Bass", "Bass", "", "5.00"},             {"Lo Mids", "Lo Mids", "", "5.00"},
        {"Hi Mids", "Hi Mids", "", "5.00"},       {"Treble", "Treble", "", "5.00"},
        {"Volume", "Volume", "", "5.00"},         {"Shape", "Shape", "", "Off"},
        {"Output l", "Output level", "x", "1.00"}, {"Oversamp", "Oversampling", "", "4x"},
        {"Mode", "Mode", "", "Mono"},             {"Power", "Power", "", "On"},
        {"Reserved", "Reserved", "", "0.000000"},
    };
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    // The table must cover every parameter so the loop below checks them all.
    ASSERT_EQ(effect->numParams, static_cast<int>(std::size(cases)));
    for (int i = 0; i < effect->numParams; ++i) {
        const ParameterCase& c = cases[i];
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(text(effect, effGetParamName, i), c.name);
        EXPECT_EQ(text(effect, effGetParamLabel, i), c.label);
        EXPECT_EQ(text(effect, effGetParamDisplay, i), c.display);
        VstParameterProperties properties;
        // The properties are filled with a non-zero pattern first. STREQ on label then passes only
        // if the plug-in writes the name together with its terminating zero.
        std::memset(&properties, 0x5a, sizeof properties);
        ASSERT_EQ(call(effect, effGetParameterProperties, i, 0, &properties), 1);
        EXPECT_STREQ(properties.label, c.fullName);
        // The short label holds at most 7 characters. "Input level" gives 7 and "Gain" gives 4.
        EXPECT_EQ(std::strlen(properties.shortLabel), std::min<std::size_t>(std::strlen(c.fullName), 7));
        EXPECT_EQ(call(effect, effCanBeAutomated, i), 1);
    }
    // Audacity asks with index 0 and the parameter in value.
    EXPECT_EQ(call(effect, effCanBeAutomated, 0, kReserved), 1);
    // Indices past the end leave the host's buffer alone.
    char untouched[16] = "unchanged";
    // Index 13 is one past the last parameter, because the valid indices run from 0 to 12.
    call(effect, effGetParamName, 13, 0, untouched);
    EXPECT_STREQ(untouched, "unchanged");
}

TEST_F(TarvexPlugin, HostValuesAreClampedAndShownInTheParameterScale)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    // 1.7 clamps to 1.0, and Gain shows 1.0 as "10.00", so its display scale runs from 0 to 10.
    // The default of 0.5 shows as "5.00".
    effect->setParameter(effect, 1, 1.7f);
    EXPECT_EQ(effect->getParameter(effect, 1), 1.0f);
    EXPECT_EQ(text(effect, effGetParamDisplay, 1), "10.00");
    EXPECT_EQ(text(effect, effGetParamLabel, 0), "x");
    effect->setParameter(effect, 0, -0.5f);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
    EXPECT_EQ(text(effect, effGetParamDisplay, 0), "0.00");
    effect->setParameter(effect, 9, 1.0f);
    // At 1.0 the oversampling choice shows "8x", against "4x" at its default.
    EXPECT_EQ(text(effect, effGetParamDisplay, 9), "8x");
    // The NaN is dropped and the 1.0 set above stays.
    effect->setParameter(effect, 1, NAN);
    EXPECT_EQ(effect->getParameter(effect, 1), 1.0f) << "a non-finite value is refused";

    // "Reserved" keeps what the host sets, unclamped, and shows it with "%f" cut to 8.
    effect->setParameter(effect, kReserved, 0.25f);
    // Unlike the product parameters, 0.25 is kept exactly and not clamped or snapped.
    EXPECT_EQ(effect->getParameter(effect, kReserved), 0.25f);
    EXPECT_EQ(text(effect, effGetParamDisplay, kReserved), "0.250000");
    effect->setParameter(effect, kReserved, 12.5f);
    // 12.5 formats as "12.500000", which cut to 8 characters gives "12.50000".
    EXPECT_EQ(text(effect, effGetParamDisplay, kReserved), "12.50000");
    for (int i = 0; i < kProductParameters; ++i)
        EXPECT_NE(text(effect, effGetParamDisplay, i), "") << i;
}

TEST_F(TarvexPlugin, ProgramNamesAreCutTo24CharactersAndOnlyExistingProgramsAnswer)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(text(effect, effGetProgramName), "Default");
    char name[] = "Crunchy rhythm with the mids scooped";
    call(effect, effSetProgramName, 0, 0, name);
    // The first 24 characters of the name are kept: "Crunchy rhythm with the " including the
    // trailing space.
    EXPECT_EQ(text(effect, effGetProgramName), "Crunchy rhythm with the ");
    char buffer[64] = {};
    EXPECT_EQ(call(effect, effGetProgramNameIndexed, 0, 0, buffer), 1);
    EXPECT_STREQ(buffer, "Crunchy rhythm with the ");
    // Only program 0 exists, so index 1 answers 0.
    EXPECT_EQ(call(effect, effGetProgramNameIndexed, 1, 0, buffer), 0);

    EXPECT_EQ(call(effect, effGetProgram), 0);
    // With a single program, neither -1 nor 1 changes the current program.
    for (std::intptr_t program : {-1, 1, 0}) {
        call(effect, effSetProgram, 0, program);
        EXPECT_EQ(call(effect, effGetProgram), 0) << program;
    }
}

TEST_F(TarvexPlugin, BankAndPresetChunksRoundTripIntoTheSameAndAFreshInstance)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    effect->setParameter(effect, 1, 0.8f);
    // Parameter 10 at 1.0 shows "Stereo", which is checked after the bank is restored.
    effect->setParameter(effect, 10, 1.0f);
    char name[] = "Lead";
    call(effect, effSetProgramName, 0, 0, name);
    const std::vector<float> saved = values(effect);
    const std::vector<char> bank = chunk(effect, false);
    const std::vector<char> preset = chunk(effect, true);
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(preset.empty());
    // The bank starts with '{' and its byte count does not include a terminating zero.
    EXPECT_EQ(bank.front(), '{');
    EXPECT_NE(bank.back(), '\0') << "no terminating zero";

    // These changes are what restoring the bank has to undo.
    effect->setParameter(effect, 1, 0.1f);
    effect->setParameter(effect, 10, 0.0f);
    // A successful effSetChunk returns the number of bytes it took.
    EXPECT_EQ(setChunk(effect, bank, false), static_cast<std::intptr_t>(bank.size()));
    EXPECT_EQ(values(effect), saved);
    EXPECT_EQ(text(effect, effGetProgramName), "Lead");
    EXPECT_EQ(text(effect, effGetParamDisplay, 10), "Stereo");

    effect->setParameter(effect, 1, 0.1f);
    EXPECT_EQ(setChunk(effect, preset, true), static_cast<std::intptr_t>(preset.size()));
    EXPECT_EQ(values(effect), saved);

    AEffect* fresh = load();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(setChunk(fresh, bank, false), static_cast<std::intptr_t>(bank.size()));
    EXPECT_EQ(values(fresh), saved);
    // A fresh instance loaded from the bank writes back exactly the same bytes.
    EXPECT_EQ(chunk(fresh, false), bank);
}

TEST_F(TarvexPlugin, RefusedChunksChangeNothingAndGiveTheirReason)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    effect->setParameter(effect, 2, 0.9f);
    const std::vector<float> before = values(effect);
    const std::vector<char> bankBefore = chunk(effect, false);
    // Three malformed texts and an empty chunk. The empty one reaches the plug-in as a non-null
    // pointer with size 0.
    const std::string refused[] = {"not json", "{\"programs\": 3}", "[1, 2", ""};
    for (const std::string& bytes : refused) {
        for (bool preset : {false, true}) {
            SCOPED_TRACE(bytes + (preset ? " (preset)" : " (bank)"));
            EXPECT_EQ(setChunk(effect, std::vector<char>(bytes.begin(), bytes.end()), preset), 0);
            EXPECT_EQ(values(effect), before);
            // The bank is compared as well as the values, so a refused chunk also leaves the
            // program name and other stored state unchanged.
            EXPECT_EQ(chunk(effect, false), bankBefore);
            char reason[256] = {};
            // The vendor-specific opcode copies the last refusal reason into ptr, up to value
            // bytes, and answers 1 when there is a reason.
            EXPECT_EQ(call(effect, effVendorSpecific, kTarvexVendorLastError, sizeof reason, reason), 1);
            EXPECT_GT(std::strlen(reason), 0u);
        }
    }
    // A null pointer with a non-zero size is refused outright.
    EXPECT_EQ(call(effect, effSetChunk, 0, 10, nullptr), 0);
    // A good chunk clears the reason.
    EXPECT_GT(setChunk(effect, bankBefore, false), 0);
    char reason[256] = {};
    // After a successful load there is no reason left, so the query answers 0.
    EXPECT_EQ(call(effect, effVendorSpecific, kTarvexVendorLastError, sizeof reason, reason), 0);
}

template <typename Sample>
void processBlocks(AEffect* effect, bool sine, const std::vector<int>& blockSizes)
{
    // The buffers are sized for the largest block, and each call uses only its first frames.
    const int most = *std::max_element(blockSizes.begin(), blockSizes.end());
    std::vector<Sample> inL(most), inR(most), outL(most), outR(most);
    Sample* inputs[] = {inL.data(), inR.data()};
    Sample* outputs[] = {outL.data(), outR.data()};
    // position keeps counting across blocks, so the 220 Hz sine at 48000 Hz stays continuous over
    // block boundaries.
    long position = 0;
    double energy = 0.0;
    for (int frames : blockSizes) {
        for (int i = 0; i < frames; ++i, ++position) {
            const double x = sine ? 0.3 * std::sin(2.0 * kPi * 220.0 * static_cast<double>(position) / 48000.0) : 0.0;
            inL[i] = inR[i] = static_cast<Sample>(x);
        }
        // The outputs are filled with NaN before each call, so any frame the plug-in fails to
        // write fails the isfinite check.
        std::fill(outL.begin(), outL.end(), Sample(NAN));
        std::fill(outR.begin(), outR.end(), Sample(NAN));
        if constexpr (std::is_same<Sample, float>::value)
            effect->processReplacing(effect, inputs, outputs, frames);
        else
            effect->processDoubleReplacing(effect, inputs, outputs, frames);
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "frame " << position - frames + i;
            // Energy is summed over the left channel only, and is compared with the sine and
            // silence thresholds after all blocks.
            energy += static_cast<double>(outL[i]) * static_cast<double>(outL[i]);
        }
    }
    if (sine)
        EXPECT_GT(energy, 1e-3) << "a sine comes out";
    else
        EXPECT_LT(energy, 1e-12) << "silence stays silent";
}

TEST_F(TarvexPlugin, SilenceAndASineComeOutFiniteInFloatAndDoubleAtAnyBlockSize)
{
    // Announced block 512; hosts also send shorter blocks, single frames and the odd longer one.
    const std::vector<int> blocks = {512, 512, 1, 7, 333, 512, 1024, 64, 512, 512};
    for (bool sine : {false, true}) {
        SCOPED_TRACE(sine ? "sine" : "silence");
        AEffect* effect = loadRunning();
        ASSERT_NE(effect, nullptr);
        processBlocks<float>(effect, sine, blocks);
        // A separate instance is used for double processing, so it starts from the same fresh
        // state as the float one.
        AEffect* twin = loadRunning();
        ASSERT_NE(twin, nullptr);
        processBlocks<double>(twin, sine, blocks);
    }
}

TEST_F(TarvexPlugin, AHostThatSetsNoRateOrBlockSizeStillGetsSound)
{
    AEffect* effect = load();
    ASSERT_NE(effect, nullptr);
    call(effect, effOpen);
    call(effect, effMainsChanged, 0, 1);
    // Without effSetSampleRate or effSetBlockSize the plug-in must fall back to defaults,
    // including for a 2048-frame block.
    processBlocks<float>(effect, true, {256, 2048, 100});
}

TEST_F(TarvexPlugin, FloatAndDoubleProcessingAgree)
{
    AEffect* single = loadRunning();
    AEffect* wide = loadRunning();
    ASSERT_TRUE(single && wide);
    const int frames = 512;
    std::vector<float> inF(frames), outLF(frames), outRF(frames);
    std::vector<double> inD(frames), outLD(frames), outRD(frames);
    // Both input channels share one buffer. The double input is copied from the float samples, so
    // both instances get identical values.
    float* inputsF[] = {inF.data(), inF.data()};
    float* outputsF[] = {outLF.data(), outRF.data()};
    double* inputsD[] = {inD.data(), inD.data()};
    double* outputsD[] = {outLD.data(), outRD.data()};
    for (int block = 0; block < 8; ++block) {
        for (int i = 0; i < frames; ++i) {
            inF[i] = static_cast<float>(0.2 * std::sin(0.03 * (block * frames + i)));
            inD[i] = inF[i];
        }
        single->processReplacing(single, inputsF, outputsF, frames);
        wide->processDoubleReplacing(wide, inputsD, outputsD, frames);
        for (int i = 0; i < frames; ++i) {
            // The tolerance of 1e-5 absorbs the float rounding inside the single-precision path.
            ASSERT_NEAR(outLF[i], outLD[i], 1e-5) << block << ":" << i;
            // The default Mode is "Mono", which sends the same signal to both outputs, so left and
            // right must match exactly.
            ASSERT_EQ(outLF[i], outRF[i]) << "mono routing feeds both outputs";
        }
    }
}

TEST_F(TarvexPlugin, SeveralInstancesAreIndependent)
{
    AEffect* a = loadRunning();
    AEffect* b = loadRunning();
    ASSERT_TRUE(a && b);
    a->setParameter(a, 1, 0.9f);
    // b still holds the default of 0.5 after a was changed.
    EXPECT_EQ(b->getParameter(b, 1), 0.5f);
    // Mains go off around the rate change, as a host does, and b must keep processing afterwards.
    call(a, effMainsChanged, 0, 0);
    call(a, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(a, effMainsChanged, 0, 1);
    processBlocks<float>(b, true, {512, 512});
}

} // namespace
