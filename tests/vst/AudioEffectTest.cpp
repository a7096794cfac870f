// The base classes in-process: the calls they make to the host, the editor routing and
// the close path.

#include "vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

// One recorded call to the host callback. The pointer argument is not kept.
struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t value;
    float opt;
};

// These are globals because recordingHost is a plain function pointer with no user data. A test
// that checks the calls clears them first.
std::vector<HostCall> hostCalls;
// Returned by address for audioMasterGetTime, so getTimeInfo can be checked by pointer equality.
VstTimeInfo hostTime;

// Records every call. It answers 2400 for audioMasterVersion, the address of hostTime for
// audioMasterGetTime, and 1 for any other opcode.
std::intptr_t recordingHost(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void*, float opt)
{
    hostCalls.push_back({opcode, index, value, opt});
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<std::intptr_t>(&hostTime);
    return opcode == audioMasterVersion ? 2400 : 1;
}

class ProbeEffect : public AudioEffectX {
public:
    // deleted is optional. When given, it lets a test see that the destructor ran after the object
    // itself is gone.
    explicit ProbeEffect(bool* deleted = nullptr) : AudioEffectX(&recordingHost, 1, 2), deleted(deleted) {}
    ~ProbeEffect() override
    {
        if (deleted)
            *deleted = true;
    }
    void processReplacing(float**, float**, int) override {}
    // values has two entries and no bounds check, so tests may only use indices 0 and 1.
    void setParameter(int index, float value) override { values[index] = value; }
    float getParameter(int index) override { return values[index]; }
    void close() override { closed = true; }

    using AudioEffect::setFlag;
    float values[2] = {};
    bool closed = false;
    bool* deleted;
};

class ProbeEditor : public AEffEditor {
public:
    explicit ProbeEditor(AudioEffect* effect) : AEffEditor(effect) {}
    // Hands out the address of area, so the host's pointer stays valid for as long as the editor
    // lives.
    bool getRect(ERect** rect) override
    {
        *rect = &area;
        return true;
    }
    bool open(void* parent) override
    {
        // The base open is what makes isOpen report true.
        AEffEditor::open(parent);
        return true;
    }
    void idle() override { ++idles; }
    // Every key down and up is recorded in arrival order, but only 'u' is reported as used.
    bool onKeyDown(VstKeyCode& key) override
    {
        keys.push_back(key);
        return key.character == 'u';
    }
    bool onKeyUp(VstKeyCode& key) override
    {
        keys.push_back(key);
        return false;
    }
    ERect area{0, 0, 300, 500};
    int idles = 0;
    std::vector<VstKeyCode> keys;
};

TEST(AudioEffect, HostCallsCarryTheirOpcodeAndArguments)
{
    hostCalls.clear();
    ProbeEffect effect;
    // Each call below sends one opcode. The expected list checks their order and that nothing else
    // reaches the host.
    EXPECT_EQ(effect.getMasterVersion(), 2400);
    // Sets the value locally and also tells the host, with index 1 and the value in opt.
    effect.setParameterAutomated(1, 0.25f);
    EXPECT_EQ(effect.values[1], 0.25f);
    effect.beginEdit(1);
    effect.endEdit(1);
    effect.ioChanged();
    effect.updateDisplay();
    effect.sizeWindow(640, 480);
    effect.wantEvents(1);
    EXPECT_EQ(effect.getTimeInfo(kVstTempoValid | kVstTimeSigValid), &hostTime);

    // sizeWindow puts width in index and height in value; wantEvents and getTimeInfo pass their
    // argument in value.
    std::vector<HostCall> expected{{audioMasterVersion, 0, 0, 0.0f},    {audioMasterAutomate, 1, 0, 0.25f},
                                   {audioMasterBeginEdit, 1, 0, 0.0f},  {audioMasterEndEdit, 1, 0, 0.0f},
                                   {audioMasterIOChanged, 0, 0, 0.0f},  {audioMasterUpdateDisplay, 0, 0, 0.0f},
                                   {audioMasterSizeWindow, 640, 480, 0.0f}, {audioMasterWantMidi, 0, 1, 0.0f},
                                   {audioMasterGetTime, 0, kVstTempoValid | kVstTimeSigValid, 0.0f}};
    ASSERT_EQ(hostCalls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(hostCalls[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(hostCalls[i].index, expected[i].index) << i;
        EXPECT_EQ(hostCalls[i].value, expected[i].value) << i;
        EXPECT_EQ(hostCalls[i].opt, expected[i].opt) << i;
    }
}

TEST(AudioEffect, AnnounceSettersWriteTheRecord)
{
    ProbeEffect effect;
    AEffect* record = effect.getAeffect();
    // The record's object points back at the effect, and a fresh effect has no flags.
    EXPECT_EQ(record->object, &effect);
    EXPECT_EQ(record->flags, 0);
    effect.setUniqueID(fourCharCode('T', 'R', 'V', 'X'));
    // Characters packed first-byte-high: 'T' 0x54, 'R' 0x52, 'V' 0x56, 'X' 0x58.
    EXPECT_EQ(record->uniqueID, 0x54525658);
    effect.isSynth();
    effect.noTail();
    effect.canDoubleReplacing();
    // Each setter called with no argument sets one flag; noTail's flag is effFlagsNoSoundInStop.
    EXPECT_EQ(record->flags, effFlagsIsSynth | effFlagsNoSoundInStop | effFlagsCanDoubleReplacing);
    // The synth flag also makes the dispatcher report the synth category.
    EXPECT_EQ(record->dispatcher(record, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategSynth);
    // The same setters called with false clear their flags, leaving only double replacing.
    effect.noTail(false);
    effect.isSynth(false);
    EXPECT_EQ(record->flags, effFlagsCanDoubleReplacing);
    effect.setInitialDelay(123);
    EXPECT_EQ(record->initialDelay, 123);
}

TEST(AudioEffect, EditorOpcodesReachTheRegisteredEditor)
{
    ProbeEffect effect;
    AEffect* record = effect.getAeffect();
    ERect* rect = nullptr;
    // With no editor registered, both editor opcodes answer 0.
    EXPECT_EQ(record->dispatcher(record, effEditGetRect, 0, 0, &rect, 0.0f), 0);
    EXPECT_EQ(record->dispatcher(record, effEditOpen, 0, 0, &rect, 0.0f), 0);

    ProbeEditor editor(&effect);
    // Registering an editor sets effFlagsHasEditor, and clearing it at the end removes the flag
    // again.
    effect.setEditor(&editor);
    EXPECT_TRUE(effect.hasFlag(effFlagsHasEditor));
    int window = 0;
    // Opened before the rectangle is asked for, as some hosts do.
    EXPECT_EQ(record->dispatcher(record, effEditOpen, 0, 0, &window, 0.0f), 1);
    EXPECT_TRUE(editor.isOpen());
    // The rectangle is the editor's own area member, not a copy of it.
    EXPECT_EQ(record->dispatcher(record, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect, &editor.area);
    record->dispatcher(record, effEditIdle, 0, 0, nullptr, 0.0f);
    record->dispatcher(record, effEditClose, 0, 0, nullptr, 0.0f);
    // Exactly one idle reached the editor, and close leaves it closed.
    EXPECT_EQ(editor.idles, 1);
    EXPECT_FALSE(editor.isOpen());
    // Unregistered while the editor still exists, since the editor is declared after the effect
    // and is destroyed first.
    effect.setEditor(nullptr);
    EXPECT_FALSE(effect.hasFlag(effFlagsHasEditor));
}

TEST(AudioEffect, KeysFromTheHostReachTheEditorWhichSaysWhetherItUsedThem)
{
    ProbeEffect effect;
    AEffect* record = effect.getAeffect();
    // Without an editor, a key is reported as unused.
    EXPECT_EQ(record->dispatcher(record, effEditKeyDown, 'u', 0, nullptr, 0.0f), 0) << "no editor";
    ProbeEditor editor(&effect);
    effect.setEditor(&editor);
    // index carries the character, value the virtual key and opt the modifiers.
    EXPECT_EQ(record->dispatcher(record, effEditKeyDown, 'u', 0, nullptr, 0.0f), 1);
    EXPECT_EQ(record->dispatcher(record, effEditKeyDown, 0, VKEY_F3, nullptr, MODIFIER_SHIFT | MODIFIER_COMMAND), 0);
    EXPECT_EQ(record->dispatcher(record, effEditKeyUp, 'u', 0, nullptr, 0.0f), 0);
    // Virtual keys and modifiers out of their byte range arrive as none.
    EXPECT_EQ(record->dispatcher(record, effEditKeyDown, 'v', 300, nullptr, 1000.0f), 0);
    // Four keys arrive: 'u' down, F3 down, 'u' up and 'v' down. The call made with no editor is
    // not recorded.
    ASSERT_EQ(editor.keys.size(), 4u);
    EXPECT_EQ(editor.keys[1].virt, VKEY_F3);
    EXPECT_EQ(editor.keys[1].modifier, MODIFIER_SHIFT | MODIFIER_COMMAND);
    EXPECT_EQ(editor.keys[3].character, 'v');
    // 300 and 1000 lie outside a byte, so virt and modifier come through as 0 while the character
    // is kept.
    EXPECT_EQ(editor.keys[3].virt, 0);
    EXPECT_EQ(editor.keys[3].modifier, 0);
    effect.setEditor(nullptr);
}

TEST(AudioEffect, HostMistakesStopAtTheBoundary)
{
    ProbeEffect effect;
    AEffect* record = effect.getAeffect();
    // Zero, negative and NaN rates are all refused, and the earlier rate is kept.
    float rate = effect.getSampleRate();
    for (float bad : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN()})
        record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, bad);
    EXPECT_EQ(effect.getSampleRate(), rate);
    record->dispatcher(record, effSetBlockSize, 0, 0, nullptr, 0.0f);
    // Neither 0 nor 2 to the 40th is taken, so the block size still reads 1024.
    record->dispatcher(record, effSetBlockSize, 0, std::intptr_t{1} << 40, nullptr, 0.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    record->setParameter(record, 0, std::numeric_limits<float>::infinity());
    // The infinite value leaves values[0] at 0.
    EXPECT_EQ(effect.values[0], 0.0f);
    record->dispatcher(record, effSetProgram, 0, 1, nullptr, 0.0f);
    record->dispatcher(record, effSetProgram, 0, -1, nullptr, 0.0f);
    // Neither 1 nor -1 is taken as a program, so the program stays 0.
    EXPECT_EQ(effect.getProgram(), 0);
    // A record that is not ours is answered with nothing.
    AEffect foreign;
    // A zeroed record that points at the effect still gets 0 from the dispatcher.
    std::memset(&foreign, 0, sizeof foreign);
    foreign.object = &effect;
    EXPECT_EQ(record->dispatcher(&foreign, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST(AudioEffect, CloseCallsCloseAndDeletesTheEffect)
{
    bool deleted = false;
    // Made with new because effClose deletes the effect. The flag lives on the stack, so it can be
    // read afterwards.
    auto* effect = new ProbeEffect(&deleted);
    AEffect* record = effect->getAeffect();
    // effClose answers 1, and the destructor has run by the time it returns.
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(deleted);
}

TEST(AudioEffect, CopyStringCutsAtCharacterBoundaries)
{
    struct Case {
        const char* text;
        std::size_t maxBytes;
        const char* expected;
    } cases[] = {
        {"Input level", 8, "Input le"},
        {"Gain", 8, "Gain"},
        {"", 8, ""},
        {nullptr, 8, ""},
        {"Gr\xC3\xBC\xC3\x9F" "e", 3, "Gr"}, // a two-byte character would be cut
        {"Gr\xC3\xBC\xC3\x9F" "e", 4, "Gr\xC3\xBC"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // The buffer is filled with 'x' first, so a missing terminator shows up in the string
        // comparison.
        std::memset(buffer, 'x', sizeof buffer);
        // maxBytes counts text bytes without the terminator, so "Input level" at 8 gives "Input
        // le". A cut never lands inside a UTF-8 sequence: at 5 bytes, two three-byte characters
        // leave only the first. A null text gives an empty string.
        AudioEffect::copyString(buffer, c.text, c.maxBytes);
        EXPECT_STREQ(buffer, c.expected) << (c.text ? c.text : "(null)");
    }
}

} // namespace
