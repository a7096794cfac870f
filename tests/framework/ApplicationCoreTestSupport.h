/*
 * Shared fixtures for the core tests. Two helpers move a core's state to and from a std::string,
 * and a single descriptor describes a product with two inputs, two outputs and four parameters.
 * TestCore subclasses the double-precision core and records each hook it receives.
 * RecordingHostHandler turns each host callback into a line of text, and EventRecorder keeps each
 * observed event with its payload. A test builds a TestCore, attaches a handler or recorder,
 * drives the core, and then compares the recorded vectors with the sequence it expects.
 */
#pragma once

#include "core/Event.h"
#include "core/HeapBlock.h"
#include "core/Observer.h"
#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationDescriptor.h"
#include "framework/AudioApplicationHostHandler.h"
#include "framework/AudioApplicationParameter.h"
#include "framework/SpecializedAudioApplicationCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tarvex::test {

inline std::string text(const String& s) { return s.toStdString(); }

inline std::string stateText(AudioApplicationCore& core, bool currentProgramOnly)
{
    HeapBlock<char> bytes;
    core.getState(bytes, currentProgramOnly);
    // When getState leaves the block with no data, an empty literal replaces the null pointer so
    // the string is still built from a valid address; the explicit size keeps any embedded zero
    // bytes.
    return std::string(bytes.getData() != nullptr ? bytes.getData() : "", static_cast<size_t>(bytes.getSize()));
}

inline Result applyStateText(AudioApplicationCore& core, const std::string& state, bool currentProgramOnly)
{
    // The block is sized exactly to the text with no terminator added, and the copy is skipped for
    // an empty state so a zero-sized block's data pointer is never written.
    HeapBlock<char> bytes(static_cast<int64_t>(state.size()));
    if (!state.empty())
        std::copy(state.begin(), state.end(), bytes.getData());
    return core.setState(bytes, currentProgramOnly);
}

// Two inputs, two outputs, four parameters.
inline const AudioApplicationDescriptor& testDescriptor()
{
    // The lambda runs only on the first call and the object is never deleted, so every TestCore
    // shares one descriptor whose reference stays valid.
    static AudioApplicationDescriptor* descriptor = [] {
        auto* d = new AudioApplicationDescriptor();
        d->setName("Tester");
        d->setVendor("Corvane Rudu");
        d->setVersion(1000);
        d->setNumInputs(2);
        d->setNumOutputs(2);
        d->setNumParameters(4);
        return d;
    }();
    return *descriptor;
}

// A small product core: a numeric "Gain" that refuses values above 0.9, a
// labelled "Mode" that drives the routing, a "Power" switch and an internal
// "Hidden" parameter; the metadata entry "Skin" refuses "Forbidden".
class TestCore : public SpecializedAudioApplicationCore<double>
{
public:
    // These indices match the order in which the constructor installs the parameters and stay
    // within the descriptor's four parameters.
    static constexpr int gain = 0, mode = 1, power = 2, hidden = 3;

    TestCore() : SpecializedAudioApplicationCore<double>(testDescriptor(), 44100.0f)
    {
        addSupportedRoutingMode(RoutingType::MonoToStereo, "Mono", true);
        addSupportedRoutingMode(RoutingType::StereoToStereo, "Stereo", false);
        install(gain, new AudioApplicationParameter("Gain", ParameterRange(0.0f, 10.0f), "dB", "%.1f", 0, 0.25f));
        Array<String> labels;
        labels.add("Mono");
        labels.add("Stereo");
        install(mode, new AudioApplicationParameter("Mode", labels, 0, 0.0f));
        install(power, AudioApplicationParameter::createSwitch("Power", 0, 1.0f));
        install(hidden, new AudioApplicationParameter("Hidden", ParameterRange(), "", "%.2f",
                                                      AudioApplicationParameter::flagHostNotNotified
                                                          | AudioApplicationParameter::flagInternal,
                                                      0.5f));
        installMetadata("Skin", Variant("Dark"));
        // Any hook calls produced by applying the current program are discarded by clearLog, so a
        // test's logs hold only what the test itself triggered.
        applyCurrentProgram();
        clearLog();
    }

    std::vector<std::pair<int, float>> parameterCalls;
    std::vector<std::pair<std::string, Variant>> metadataCalls;
    std::vector<std::string> programCalls;
    int suspends = 0;
    int resumes = 0;
    int blockSizeHookCapacity = -1;

    // Only the three call logs are emptied; the suspend and resume counters and
    // blockSizeHookCapacity keep their values.
    void clearLog()
    {
        parameterCalls.clear();
        metadataCalls.clear();
        programCalls.clear();
    }

    using BaseSpecializedAudioApplicationCore<double>::getInputBuffers;
    using BaseSpecializedAudioApplicationCore<double>::getOutputBuffers;

protected:
    Result validateParameterValue(int index, float value) override
    {
        // Only Gain is checked, and the comparison is strict: 0.95 on Gain fails with "Too loud.",
        // 0.9 passes, and 0.95 on Mode passes.
        return index == gain && value > 0.9f ? Result::fail("Too loud.") : Result::ok();
    }
    Result validateMetadataValue(const String&, const Variant& value) override
    {
        return value == Variant("Forbidden") ? Result::fail("Not allowed.") : Result::ok();
    }
    void onParameterChanged(int index, float value) override
    {
        // The call is logged before the routing is updated, and Mode values go on to
        // setRoutingFromNormalised so that the routing follows that parameter.
        parameterCalls.emplace_back(index, value);
        if (index == mode)
            setRoutingFromNormalised(value);
    }
    void onMetadataChanged(const String& key, const Variant& value) override
    {
        metadataCalls.emplace_back(text(key), value);
    }
    void onProgramChanged(Program& program) override { programCalls.push_back(text(program.getName())); }
    void onSuspend() override { ++suspends; }
    void onResume() override { ++resumes; }
    // Records the buffer capacity as seen inside the hook, so a test can check what capacity the
    // core had already set when the hook ran.
    void onBlockSizeChanged(int) override { blockSizeHookCapacity = getBufferCapacity(); }

private:
    void install(int index, AudioApplicationParameter* parameter)
    {
        // The raw pointer is owned by a ScopedPointer before installParameter receives it by
        // reference.
        ScopedPointer<AudioApplicationParameter> owned(parameter);
        installParameter(index, owned);
    }
};

// Every call the core makes to its host, as text.
class RecordingHostHandler : public AudioApplicationHostHandler
{
public:
    std::vector<std::string> calls;

    // Returning false reports that no time or tempo information is available.
    bool getTimeInfo(TimeInfo&) override { return false; }
    bool getTempoInfo(TempoInfo&) override { return false; }
    void beginEdit(int index) override { calls.push_back("beginEdit " + std::to_string(index)); }
    void automate(int index, float value) override
    {
        // std::to_string prints six decimals, so automate(0, 0.5f) is recorded as "automate 0
        // 0.500000".
        calls.push_back("automate " + std::to_string(index) + " " + std::to_string(value));
    }
    void endEdit(int index) override { calls.push_back("endEdit " + std::to_string(index)); }
    void latencyChanged(int samples) override { calls.push_back("latency " + std::to_string(samples)); }
    void tailSizeChanged(int samples) override { calls.push_back("tail " + std::to_string(samples)); }
    void stateChanged() override { calls.push_back("stateChanged"); }
};

// The core's events with their payloads, in order.
class EventRecorder : public Observer
{
public:
    struct Record
    {
        // The -1 defaults mark fields that the event's type does not fill.
        int type = -1;
        int index = -1;
        float value = 0.0f;
        std::string key;
        Variant metadataValue;
        RoutingType routing = RoutingType::MonoToMono;
        std::string programName;
    };

    std::vector<Record> events;

    void observableChanged(Observable&, Event event) override
    {
        Record r;
        r.type = event.getType();
        // Every event must come from the core's source, checked both as text and against the
        // core's own constant.
        EXPECT_STREQ(event.getSourceName(), "AudioApplicationCoreEvent");
        EXPECT_EQ(event.getSourceName(), AudioApplicationCore::eventSourceName);
        switch (event.getType())
        {
            case AudioApplicationCore::parameterChangedEvent:
                r.index = event.getData<AudioApplicationCore::ParameterChange>().index;
                r.value = event.getData<AudioApplicationCore::ParameterChange>().value;
                break;
            case AudioApplicationCore::metadataChangedEvent:
                r.key = text(event.getData<AudioApplicationCore::MetadataChange>().key);
                r.metadataValue = event.getData<AudioApplicationCore::MetadataChange>().value;
                break;
            case AudioApplicationCore::routingChangedEvent: r.routing = event.getData<RoutingType>(); break;
            case AudioApplicationCore::programChangedEvent:
                r.programName = text(event.getData<Program>().getName());
                break;
            // An unexpected type fails the test but is still appended, with only its type set.
            default: ADD_FAILURE() << "unexpected event type " << event.getType();
        }
        events.push_back(r);
    }

    // Returns the event types in arrival order, so a whole sequence can be compared at once.
    std::vector<int> types() const
    {
        std::vector<int> t;
        for (const Record& r : events)
            t.push_back(r.type);
        return t;
    }
};

} // namespace tarvex::test
