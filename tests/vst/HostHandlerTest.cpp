// The wrapper built in this process around the product's application, with a host
// callback that answers time requests and records every call: the way back from the
// core to the host, and the program and chunk calls seen from the core.

#include "core/Observable.h"
#include "framework/AudioApplicationCore.h"
#include "presets/Program.h"
#include "vst/VST24PlugInWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace tarvex;

namespace {

// One host callback call as the recorder keeps it: the pointer argument is dropped, so only
// opcode, index, value and opt can be checked.
struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t value;
    float opt;
};

// One recording host per test: the callback has no context of its own.
struct RecordingHost {
    // Every recorded call in arrival order, except version queries, which the callback answers
    // without recording.
    std::vector<HostCall> calls;
    // Handed out by address for audioMasterGetTime, so a test can change fields between queries
    // and the next read sees them.
    VstTimeInfo time{};
    // When false, audioMasterGetTime answers 0, the same as a host that has no time to give.
    bool givesTime = true;
};

// Set in SetUp before the wrapper exists and cleared in TearDown after it is gone, because the
// callback dereferences it on every call other than a version query.
RecordingHost* host = nullptr;

// The version query returns 2400 before anything touches host, so it is the one opcode answered
// even while host is null.
std::intptr_t recordingCallback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void*,
                                float opt)
{
    if (opcode == audioMasterVersion)
        return 2400;
    host->calls.push_back({opcode, index, value, opt});
    if (opcode == audioMasterGetTime)
        return host->givesTime ? reinterpret_cast<std::intptr_t>(&host->time) : 0;
    return 0;
}

// Keeps the type of every event the observed core raises, so a test can count one kind, such as
// program changes, after a series of calls.
struct EventCounter : Observer {
    void observableChanged(Observable&, Event event) override { types.push_back(event.getType()); }
    int count(int type) const { return static_cast<int>(std::count(types.begin(), types.end(), type)); }
    std::vector<int> types;
};

class WrapperHost : public ::testing::Test {
protected:
    // host must point at the recorder before createEffect, since the wrapper can call back while
    // it is built; the calls made during construction are then cleared so each test sees only its
    // own.
    void SetUp() override
    {
        host = &recorder;
        wrapper.reset(static_cast<VST24PlugInWrapper*>(VST24PlugInWrapper::createEffect(&recordingCallback)));
        ASSERT_NE(wrapper, nullptr);
        core = wrapper->getCore();
        handler = core->getHostHandler();
        ASSERT_NE(handler, nullptr);
        recorder.calls.clear();
    }
    // The wrapper goes first, while host is still valid, so any callback made on destruction still
    // has a recorder to write to.
    void TearDown() override
    {
        wrapper.reset();
        host = nullptr;
    }

    // Filters the recorded calls by opcode, keeping their order, so a test can count one kind of
    // call among the others.
    std::vector<HostCall> callsOf(std::int32_t opcode) const
    {
        std::vector<HostCall> found;
        for (const HostCall& call : recorder.calls)
            if (call.opcode == opcode)
                found.push_back(call);
        return found;
    }

    RecordingHost recorder;
    std::unique_ptr<VST24PlugInWrapper> wrapper;
    AudioApplicationCore* core = nullptr;
    AudioApplicationHostHandler* handler = nullptr;
};

// The first five fields are put into the host's time record; the rest are what TimeInfo and
// TempoInfo must read back from it.
struct TimeCase {
    const char* name;
    double samplePos;
    std::int32_t flags;
    std::int32_t smpteFrameRate;
    std::int32_t smpteOffset;
    // Expected.
    int64_t samplePosition;
    double tempo;
    int numerator, denominator;
    int frameRateCode;
    double smpteSeconds;
    bool playing, recording, cycleActive;
    double ppq, barStart, cycleStart, cycleEnd;
};

class TimeInfoFilling : public WrapperHost, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeInfoFilling, FromTheHostRecord)
{
    const TimeCase& c = GetParam();
    // The fields set here and not taken from the case are only expected back when the case's flags
    // mark them valid; otherwise the defaults in the case apply, for example tempo 0 and 4/4.
    VstTimeInfo& time = recorder.time;
    time.samplePos = c.samplePos;
    // A rate of 500 keeps the expected seconds simple: a sample position of 1000 reads as 1000 /
    // 500 = 2 seconds.
    time.sampleRate = 500.0;
    time.tempo = 120.0;
    time.timeSigNumerator = 3;
    time.timeSigDenominator = 4;
    time.ppqPos = 12.5;
    time.barStartPos = 12.0;
    time.cycleStartPos = 8.0;
    time.cycleEndPos = 16.0;
    time.smpteFrameRate = c.smpteFrameRate;
    time.smpteOffset = c.smpteOffset;
    time.flags = c.flags;

    TimeInfo info;
    ASSERT_TRUE(handler->getTimeInfo(info));
    // Exactly one host query per getTimeInfo call, with the same request value that getTempoInfo
    // must use below.
    ASSERT_EQ(callsOf(audioMasterGetTime).size(), 1u);
    EXPECT_EQ(callsOf(audioMasterGetTime)[0].value, 0xfe00);
    EXPECT_EQ(info.samplePosition, c.samplePosition);
    EXPECT_DOUBLE_EQ(info.seconds, c.samplePos / 500.0);
    EXPECT_EQ(info.tempo, c.tempo);
    EXPECT_EQ(info.timeSignatureNumerator, c.numerator);
    EXPECT_EQ(info.timeSignatureDenominator, c.denominator);
    EXPECT_EQ(info.smpteFrameRate, c.frameRateCode);
    // The expected SMPTE seconds follow offset / (80 x frame rate): 4000 at 25 fps gives 2.0, 2397
    // at 29.97 fps gives 2397 / 2397.6, and 9600 at 60 fps gives 2.0.
    EXPECT_NEAR(info.smpteSeconds, c.smpteSeconds, 1e-12);
    EXPECT_EQ(info.playing, c.playing);
    EXPECT_EQ(info.recording, c.recording);
    EXPECT_EQ(info.cycleActive, c.cycleActive);
    EXPECT_EQ(info.ppqPosition, c.ppq);
    EXPECT_EQ(info.barStartPosition, c.barStart);
    EXPECT_EQ(info.cycleStart, c.cycleStart);
    EXPECT_EQ(info.cycleEnd, c.cycleEnd);

    TempoInfo tempo;
    ASSERT_TRUE(handler->getTempoInfo(tempo));
    EXPECT_EQ(callsOf(audioMasterGetTime).back().value, 0xfe00);
    EXPECT_EQ(tempo.tempo, c.tempo);
    EXPECT_EQ(tempo.timeSignatureNumerator, c.numerator);
    EXPECT_EQ(tempo.timeSignatureDenominator, c.denominator);
}

constexpr std::int32_t kTempoAndSignature = kVstTempoValid | kVstTimeSigValid;

// Position cases: 1000.4 reads as 1000, 1000.5 as 1001 and infinity as 0. Recording also sets
// playing, and cycle bounds are read only when kVstCyclePosValid comes with the cycle flag.
// Frame-rate indices with no code, such as 13, 14 and -3, give 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeInfoFilling,
    ::testing::Values(
        TimeCase{"Tempo120In3_4WithoutSmpte", 1000.0, kTempoAndSignature, 1, 4000, 1000, 120.0, 3, 4, 99, 0.0, false,
                 false, false, 0.0, 0.0, 0.0, 0.0},
        TimeCase{"NothingValidGivesTheDefaults", 0.0, 0, 0, 0, 0, 0.0, 4, 4, 99, 0.0, false, false, false, 0.0, 0.0,
                 0.0, 0.0},
        TimeCase{"Smpte25WithOffset4000Is2Seconds", 0.0, kVstSmpteValid, 1, 4000, 0, 0.0, 4, 4, 1, 2.0, false, false,
                 false, 0.0, 0.0, 0.0, 0.0},
        TimeCase{"Smpte2997Drop", 0.0, kVstSmpteValid, 4, 2397, 0, 0.0, 4, 4, 4, 2397.0 / 2397.6, false, false, false,
                 0.0, 0.0, 0.0, 0.0},
        TimeCase{"Smpte60HasNoCodeOfItsOwn", 0.0, kVstSmpteValid, 13, 9600, 0, 0.0, 4, 4, 99, 2.0, false, false, false,
                 0.0, 0.0, 0.0, 0.0},
        TimeCase{"SmpteIndexAbove13", 0.0, kVstSmpteValid, 14, 160, 0, 0.0, 4, 4, 99, 2.0, false, false, false, 0.0,
                 0.0, 0.0, 0.0},
        TimeCase{"SmpteNegativeIndex", 0.0, kVstSmpteValid, -3, 160, 0, 0.0, 4, 4, 99, 2.0, false, false, false, 0.0,
                 0.0, 0.0, 0.0},
        TimeCase{"PositionRoundsDown", 1000.4, 0, 0, 0, 1000, 0.0, 4, 4, 99, 0.0, false, false, false, 0.0, 0.0, 0.0,
                 0.0},
        TimeCase{"PositionRoundsHalfUp", 1000.5, 0, 0, 0, 1001, 0.0, 4, 4, 99, 0.0, false, false, false, 0.0, 0.0, 0.0,
                 0.0},
        TimeCase{"NonFinitePositionReadsAsZero", INFINITY, 0, 0, 0, 0, 0.0, 4, 4, 99, 0.0, false, false, false, 0.0,
                 0.0, 0.0, 0.0},
        TimeCase{"Playing", 0.0, kVstTransportPlaying, 0, 0, 0, 0.0, 4, 4, 99, 0.0, true, false, false, 0.0, 0.0, 0.0,
                 0.0},
        TimeCase{"RecordingIsAlsoPlaying", 0.0, kVstTransportRecording, 0, 0, 0, 0.0, 4, 4, 99, 0.0, true, true, false,
                 0.0, 0.0, 0.0, 0.0},
        TimeCase{"CycleWithPositions", 0.0, kVstTransportCycleActive | kVstCyclePosValid, 0, 0, 0, 0.0, 4, 4, 99, 0.0,
                 false, false, true, 0.0, 0.0, 8.0, 16.0},
        TimeCase{"CycleWithoutPositions", 0.0, kVstTransportCycleActive, 0, 0, 0, 0.0, 4, 4, 99, 0.0, false, false,
                 true, 0.0, 0.0, 0.0, 0.0},
        TimeCase{"MusicalPositionAndBar", 0.0, kVstPpqPosValid | kVstBarsValid, 0, 0, 0, 0.0, 4, 4, 99, 0.0, false,
                 false, false, 12.5, 12.0, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

// Both refusals must leave the caller's records untouched: a null time record, and a sample rate
// of zero, a negative one or NaN even when tempo and signature are flagged valid.
TEST_F(WrapperHost, NoTimeFromTheHostLeavesTheRecordsAlone)
{
    TimeInfo info;
    info.samplePosition = 77;
    info.tempo = 99.0;
    TempoInfo tempo;
    tempo.tempo = 99.0;
    tempo.timeSignatureNumerator = 7;

    // Flipping givesTime from here on changes only what the next getTimeInfo or getTempoInfo call
    // receives.
    recorder.givesTime = false;
    EXPECT_FALSE(handler->getTimeInfo(info));
    EXPECT_FALSE(handler->getTempoInfo(tempo));

    recorder.givesTime = true;
    recorder.time.flags = kTempoAndSignature;
    recorder.time.tempo = 140.0;
    for (double rate : {0.0, -48000.0, double(NAN)}) {
        recorder.time.sampleRate = rate;
        EXPECT_FALSE(handler->getTimeInfo(info)) << rate;
        EXPECT_FALSE(handler->getTempoInfo(tempo)) << rate;
    }
    EXPECT_EQ(info.samplePosition, 77);
    EXPECT_EQ(info.tempo, 99.0);
    EXPECT_EQ(tempo.tempo, 99.0);
    EXPECT_EQ(tempo.timeSignatureNumerator, 7);
}

// A gesture made through the core reaches the host as begin, automate and end, in that order and
// under the same index, and the automated value is also what the wrapper reports as stored.
TEST_F(WrapperHost, GesturesAndAutomationReachTheHostUnderHostIndices)
{
    core->beginParameterEdit(1);
    ASSERT_TRUE(core->setParameterValueAndAutomate(1, 0.3f).isOK());
    core->endParameterEdit(1);
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(recorder.calls[0].index, 1);
    EXPECT_EQ(recorder.calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(recorder.calls[1].index, 1);
    EXPECT_EQ(recorder.calls[1].opt, 0.3f);
    EXPECT_EQ(recorder.calls[2].opcode, audioMasterEndEdit);
    EXPECT_EQ(recorder.calls[2].index, 1);
    EXPECT_EQ(wrapper->getParameter(1), 0.3f);

    // Indices without a host index are not announced.
    recorder.calls.clear();
    // Index 40, index -1 and the reserved index have no host index here, so none of them may reach
    // the recorder.
    handler->beginEdit(40);
    handler->automate(-1, 0.5f);
    handler->endEdit(wrapper->getReservedIndex());
    EXPECT_TRUE(recorder.calls.empty());
}

// A latency change is written to initialDelay and announced with one IOChanged call; a nonzero
// tail clears effFlagsNoSoundInStop and a zero tail sets it again.
TEST_F(WrapperHost, LatencyAndTailReachTheRecord)
{
    AEffect* effect = wrapper->getAeffect();
    core->setLatency(64);
    EXPECT_EQ(effect->initialDelay, 64);
    ASSERT_EQ(callsOf(audioMasterIOChanged).size(), 1u);

    core->setTailSize(512);
    EXPECT_FALSE(effect->flags & effFlagsNoSoundInStop);
    EXPECT_EQ(effect->dispatcher(effect, effGetTailSize, 0, 0, nullptr, 0.0f), 512);
    core->setTailSize(0);
    EXPECT_TRUE(effect->flags & effFlagsNoSoundInStop);
}

// The reserved parameter is index 12, after the twelve others. For each stored value, 200
// stateChanged calls must give exactly 400 host calls, as an UpdateDisplay and then an Automate on
// that index each time.
TEST_F(WrapperHost, StateChangedSignalNeverSendsTheStoredValue)
{
    const int reserved = wrapper->getReservedIndex();
    ASSERT_EQ(reserved, 12);
    for (float stored : {0.0f, 0.5f, 1.0f}) {
        wrapper->setParameter(reserved, stored);
        recorder.calls.clear();
        std::set<float> sent;
        for (int i = 0; i < 200; ++i)
            handler->stateChanged();
        ASSERT_EQ(recorder.calls.size(), 400u);
        for (std::size_t i = 0; i < recorder.calls.size(); i += 2) {
            EXPECT_EQ(recorder.calls[i].opcode, audioMasterUpdateDisplay);
            const HostCall& automate = recorder.calls[i + 1];
            ASSERT_EQ(automate.opcode, audioMasterAutomate);
            EXPECT_EQ(automate.index, reserved);
            // The value sent lies in [0, 1] and differs from the stored one. More than 190
            // distinct values out of 200 show it changes nearly every call, while getParameter
            // still returns the stored value.
            EXPECT_NE(automate.opt, stored);
            EXPECT_GE(automate.opt, 0.0f);
            EXPECT_LE(automate.opt, 1.0f);
            sent.insert(automate.opt);
        }
        EXPECT_GT(sent.size(), 190u) << "a fresh value each time";
        EXPECT_EQ(wrapper->getParameter(reserved), stored) << "the stored value is not changed by the signal";
    }
}

// addProgram with false leaves program 0 current. Selecting -1 or 2 (outside a bank of two) or 0
// (the current one) changes nothing and raises no programChangedEvent; selecting 1 raises exactly
// one and applies its value and name.
TEST_F(WrapperHost, ProgramChangesOutsideTheBankOrToTheCurrentOneApplyNothing)
{
    Program second(core->getCurrentProgram());
    second.setName("Second");
    second.setValue(1, 0.9f);
    core->addProgram(second, false);
    ASSERT_EQ(core->getProgramBank().getNumPrograms(), 2);

    EventCounter events;
    core->addObserver(&events);
    for (int program : {-1, 2, 0}) {
        wrapper->setProgram(program);
        EXPECT_EQ(wrapper->getProgram(), 0) << program;
    }
    EXPECT_EQ(events.count(AudioApplicationCore::programChangedEvent), 0);

    wrapper->setProgram(1);
    EXPECT_EQ(wrapper->getProgram(), 1);
    EXPECT_EQ(core->getProgramBank().getCurrentProgramIndex(), 1);
    EXPECT_EQ(events.count(AudioApplicationCore::programChangedEvent), 1);
    EXPECT_EQ(wrapper->getParameter(1), 0.9f);
    char name[32];
    wrapper->getProgramName(name);
    EXPECT_STREQ(name, "Second");
    core->removeObserver(&events);
}

// addProgram with true makes the new program current, so the bank chunk saved here records program
// 1 as the one selected.
TEST_F(WrapperHost, BankChunkRestoresTheCurrentProgramAndNullDataIsRefused)
{
    Program second(core->getCurrentProgram());
    second.setName("Second");
    second.setValue(5, 0.1f);
    core->addProgram(second, true);
    ASSERT_EQ(wrapper->getProgram(), 1);
    void* data = nullptr;
    const int size = wrapper->getChunk(&data, false);
    ASSERT_GT(size, 0);
    // The bytes are copied now, so the setChunk below reads the test's own buffer rather than the
    // pointer getChunk returned.
    const std::vector<char> bank(static_cast<char*>(data), static_cast<char*>(data) + size);

    wrapper->setProgram(0);
    ASSERT_EQ(wrapper->getProgram(), 0);
    // Loading a whole bank returns its size and restores program 1 with its value, even though
    // program 0 was selected just before.
    EXPECT_EQ(wrapper->setChunk(const_cast<char*>(bank.data()), size, false), size);
    EXPECT_EQ(wrapper->getProgram(), 1);
    EXPECT_EQ(wrapper->getParameter(5), 0.1f);

    // Null data is refused with 0 whether the size is nonzero or zero, and for a bank or a preset
    // alike, and the current program stays at 1.
    EXPECT_EQ(wrapper->setChunk(nullptr, size, false), 0);
    EXPECT_EQ(wrapper->setChunk(nullptr, 0, true), 0);
    EXPECT_EQ(wrapper->getProgram(), 1);
}

} // namespace
