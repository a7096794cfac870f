/*
 * Tests AudioApplicationCore through TestCore and bare descriptors. It covers placeholder and
 * installed parameters, and how a parameter or metadata value passes the core's hook before
 * reaching the program, the observers and the host handler. It also covers bank and single-program
 * state text round trips and refused texts that must change nothing. Program selection, adding,
 * removing, storing and pasting are tested, along with routing modes, latency and tail reports,
 * state text detection and conversion buffer sizing. EventRecorder logs observer events by numeric
 * type and RecordingHostHandler logs host calls as text, which the tests compare whole.
 */
#include "framework/AudioApplication.h"
#include "framework/AudioApplicationCore.h"
#include "tests/framework/ApplicationCoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarvex {
namespace {

using test::applyStateText;
using test::EventRecorder;
using test::RecordingHostHandler;
using test::stateText;
using test::TestCore;
using test::text;

using Calls = std::vector<std::pair<int, float>>;
using Types = std::vector<int>;

// Replaces the first match only; a missing pattern fails the running test and returns the text
// unchanged.
std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// A core with the given programs (copies of the current one under these
// names), the last one current.
void addNamedPrograms(AudioApplicationCore& core, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // Each copy is of the current program, which after the previous addProgram is the one just
        // added.
        Program p(core.getCurrentProgram());
        p.setName(name.c_str());
        core.addProgram(p, true);
    }
}

std::vector<std::string> programNames(const AudioApplicationCore& core)
{
    std::vector<std::string> names;
    for (int i = 0; i < core.getProgramBank().getNumPrograms(); ++i)
        names.push_back(text(core.getProgramBank().getProgram(i)->getName()));
    return names;
}

TEST(ApplicationCore, PlaceholdersFillEveryPlaceUntilReplaced)
{
    AudioApplicationDescriptor d;
    d.setName("Bare");
    // Three parameter places with nothing installed, so each holds a placeholder.
    d.setNumParameters(3);
    AudioApplicationCore core(d, 48000.0f);

    ASSERT_EQ(core.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const AudioApplicationParameter* p = core.getParameter(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(text(p->getName()), "Param " + std::to_string(i));
        EXPECT_EQ(p->getNormalisedValue(), 0.5f);
        // The placeholder shows its value with two decimals and no label.
        EXPECT_EQ(text(p->getTextWithLabel()), "0.50");
        EXPECT_EQ(p->getFlags(), 0);
        EXPECT_EQ(core.getCurrentProgram().getValue(i), 0.5f);
        EXPECT_EQ(text(core.getCurrentProgram().getParameter(i)->name), "Param " + std::to_string(i));
    }
    // One past the last index and negative indices both give null.
    EXPECT_EQ(core.getParameter(3), nullptr);
    EXPECT_EQ(core.getParameter(-1), nullptr);
    EXPECT_EQ(text(core.getProgramBank().getName()), "Default");
    EXPECT_EQ(core.getProgramBank().getNumPrograms(), 1);
    EXPECT_EQ(core.getCurrentProgramIndex(), 0);
    EXPECT_EQ(core.getLatency(), 0);
    EXPECT_EQ(core.getTailSize(), 0);
    EXPECT_EQ(core.getHostHandler(), nullptr);
    EXPECT_EQ(core.getRoutingModes().size(), 0);
    EXPECT_FALSE(core.isParameterHooksFiltered());
}

// The bank text carries the installed parameters' names and defaults, and a
// fresh core's program is unmodified with its defaults as stored values.
TEST(ApplicationCore, InstalledParametersNameAndSeedThePrograms)
{
    TestCore core;
    EXPECT_EQ(stateText(core, false),
              "{ \"Name\" : \"Default\", \"Application\" : { \"Name\" : \"Tester\", \"Vendor\" : \"Corvane Rudu\", "
              "\"Version\" : \"1.0.0\" }, \"Programs\" : [ { \"Model\" : \"Tester\", \"Name\" : \"Default\", "
              "\"Parameters\" : [ { \"Gain\" : 0.250000 }, { \"Mode\" : 0 }, { \"Power\" : 1.000000 }, "
              "{ \"Hidden\" : 0.500000 } ], \"Metadata\" : { \"Skin\" : \"Dark\" } } ], \"Default Program\" : 0 }");
    // Power is index 2 in the order gain, mode, power, hidden that the bank text shows.
    EXPECT_EQ(text(core.getProgramBank().getDefaultProgram().getParameter(2)->name), "Power");
    EXPECT_EQ(core.getProgramBank().getDefaultProgram().getValue(0), 0.25f);
    EXPECT_FALSE(core.getCurrentProgram().isModified());
    EXPECT_EQ(core.getCurrentProgram().getStoredValue(2), 1.0f);

    // Programs added before a parameter is installed take its name too.
    AudioApplicationDescriptor d;
    d.setName("Bare");
    d.setNumParameters(1);
    AudioApplicationCore bare(d, 44100.0f);
    Program second(bare.getCurrentProgram());
    second.setName("Second");
    bare.addProgram(second, false);
    // Installed only after the second program exists, which must still pick up the name.
    ScopedPointer<AudioApplicationParameter> drive(
        new AudioApplicationParameter("Drive", ParameterRange(), "", "%.2f", 0, 0.75f));
    bare.installParameter(0, drive);
    // installParameter takes the parameter, leaving the scoped pointer null.
    EXPECT_EQ(drive.get(), nullptr);
    EXPECT_EQ(text(bare.getProgramBank().getProgram(1)->getParameter(0)->name), "Drive");
    EXPECT_EQ(text(bare.getParameter(0)->getName()), "Drive");
}

TEST(ApplicationCore, ParameterValuesReachProgramParameterHookEventAndHost)
{
    TestCore core;
    EventRecorder events;
    RecordingHostHandler host;
    core.addObserver(&events);
    core.setHostHandler(&host);

    // One call fills the program, runs TestCore's hook, emits event type 0 and asks the host to
    // automate.
    EXPECT_TRUE(core.setParameterValueAndAutomate(TestCore::gain, 0.5f).isOK());
    EXPECT_EQ(core.getCurrentProgram().getValue(TestCore::gain), 0.5f);
    EXPECT_TRUE(core.getCurrentProgram().isModified());
    // TestCore's own display text for gain at 0.5.
    EXPECT_EQ(text(core.getParameter(TestCore::gain)->getTextWithLabel()), "5.0 dB");
    EXPECT_EQ(core.parameterCalls, (Calls{{TestCore::gain, 0.5f}}));
    ASSERT_EQ(events.types(), (Types{0}));
    EXPECT_EQ(events.events[0].index, TestCore::gain);
    EXPECT_EQ(events.events[0].value, 0.5f);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"automate 0 0.500000"}));

    // A refused value changes nothing and reaches no one.
    core.clearLog();
    events.events.clear();
    host.calls.clear();
    // TestCore's hook refuses 0.95 with its message, and the checks below show the refusal comes
    // before the program, parameter, observers or host are touched.
    const Result refused = core.setParameterValueAndAutomate(TestCore::gain, 0.95f);
    EXPECT_FALSE(refused.isOK());
    EXPECT_EQ(text(refused.getMessage()), "Too loud.");
    EXPECT_EQ(core.getCurrentProgram().getValue(TestCore::gain), 0.5f);
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.5f);
    EXPECT_TRUE(core.parameterCalls.empty());
    EXPECT_TRUE(events.events.empty());
    EXPECT_TRUE(host.calls.empty());

    // The host hears nothing of a parameter flagged host-not-notified.
    EXPECT_TRUE(core.setParameterValueAndAutomate(TestCore::hidden, 0.1f).isOK());
    core.beginParameterEdit(TestCore::hidden);
    core.endParameterEdit(TestCore::hidden);
    core.beginParameterEdit(TestCore::power);
    core.endParameterEdit(TestCore::power);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"beginEdit 2", "endEdit 2"}));

    // Indices outside the table are refused without touching anything.
    EXPECT_FALSE(core.setParameterValue(4, 0.5f).isOK());
    EXPECT_FALSE(core.setParameterValueAndAutomate(-1, 0.5f).isOK());
    // An edit out of range adds nothing to the two host calls already logged.
    core.beginParameterEdit(99);
    EXPECT_EQ(host.calls.size(), 2u);
}

TEST(ApplicationCore, FilteredHooksReachOnlyInternalParameters)
{
    TestCore core;
    EventRecorder events;
    core.addObserver(&events);
    // Filtering skips gain's hook but still calls hidden's; both values are stored and both events
    // still fire.
    core.setParameterHooksFiltered(true);

    EXPECT_TRUE(core.setParameterValue(TestCore::gain, 0.75f).isOK());
    EXPECT_TRUE(core.setParameterValue(TestCore::hidden, 0.25f).isOK());
    EXPECT_EQ(core.getCurrentProgram().getValue(TestCore::gain), 0.75f);
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.75f);
    EXPECT_EQ(core.parameterCalls, (Calls{{TestCore::hidden, 0.25f}}));
    EXPECT_EQ(events.types(), (Types{0, 0}));

    // Applying a program ignores the filter.
    core.clearLog();
    // Applying the program calls the hook for all four parameters despite the filter.
    core.applyCurrentProgram();
    EXPECT_EQ(core.parameterCalls.size(), 4u);
}

TEST(ApplicationCore, MetadataValuesAreValidatedStoredAndAnnounced)
{
    TestCore core;
    EventRecorder events;
    RecordingHostHandler host;
    core.addObserver(&events);
    core.setHostHandler(&host);

    // A metadata value goes through the hook, into the program, to observers as event type 3 and
    // to the host as a state change.
    EXPECT_TRUE(core.setMetadataValueAndNotifyHost("Skin", Variant("Light")).isOK());
    EXPECT_TRUE(core.getCurrentProgram().getMetadataValue("Skin") == Variant("Light"));
    ASSERT_EQ(core.metadataCalls.size(), 1u);
    EXPECT_EQ(core.metadataCalls[0].first, "Skin");
    ASSERT_EQ(events.types(), (Types{3}));
    EXPECT_EQ(events.events[0].key, "Skin");
    EXPECT_TRUE(events.events[0].metadataValue == Variant("Light"));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stateChanged"}));

    // A refused value keeps Light and adds no event or host call.
    const Result refused = core.setMetadataValueAndNotifyHost("Skin", Variant("Forbidden"));
    EXPECT_EQ(text(refused.getMessage()), "Not allowed.");
    EXPECT_TRUE(core.getCurrentProgram().getMetadataValue("Skin") == Variant("Light"));
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(host.calls.size(), 1u);
}

// A core changed in every respect the bank text carries.
void prepareChangedCore(TestCore& core)
{
    // Default gets gain 0.75 and Skin Light; Second copies it, so it has Light too, then sets gain
    // 0.125 and mode 1 and becomes current.
    core.setParameterValue(TestCore::gain, 0.75f);
    core.setMetadataValue("Skin", Variant("Light"));
    Program second(core.getCurrentProgram());
    second.setName("Second");
    second.setValue(TestCore::gain, 0.125f);
    second.setValue(TestCore::mode, 1.0f);
    core.addProgram(second, true);
    core.setBankName("Live set");
}

TEST(ApplicationCore, BankStateRoundTripRestoresProgramsCurrentProgramAndValues)
{
    TestCore source;
    prepareChangedCore(source);
    const std::string bank = stateText(source, false);

    TestCore target;
    EventRecorder events;
    target.addObserver(&events);
    // The target starts as a fresh TestCore, so every difference from the defaults must come from
    // the text.
    const Result r = applyStateText(target, bank, false);
    ASSERT_TRUE(r.isOK()) << r;

    EXPECT_EQ(stateText(target, false), bank);
    EXPECT_EQ(programNames(target), (std::vector<std::string>{"Default", "Second"}));
    EXPECT_EQ(target.getCurrentProgramIndex(), 1);
    EXPECT_EQ(target.getProgramBank().getCurrentProgramIndex(), 1);
    EXPECT_EQ(text(target.getProgramBank().getName()), "Live set");
    EXPECT_EQ(target.getParameter(TestCore::gain)->getNormalisedValue(), 0.125f);
    // Second's mode value of 1 leaves the routing at stereo to stereo.
    EXPECT_EQ(target.getRouting(), RoutingType::StereoToStereo);
    // Second's values are applied in index order: gain 0.125, mode 1, power 1 and hidden 0.5,
    // copied from the defaults.
    EXPECT_EQ(target.parameterCalls, (Calls{{0, 0.125f}, {1, 1.0f}, {2, 1.0f}, {3, 0.5f}}));
    ASSERT_EQ(target.metadataCalls.size(), 1u);
    EXPECT_TRUE(target.metadataCalls[0].second == Variant("Light"));
    EXPECT_EQ(target.programCalls, (std::vector<std::string>{"Second"}));
    // Mode's hook switches the routing before its own parameter event.
    EXPECT_EQ(events.types(), (Types{0, 8, 0, 0, 0, 3, 9}));
    // The program event that closes the sequence (type 9) names the applied program.
    EXPECT_EQ(events.events.back().programName, "Second");
}

TEST(ApplicationCore, ProgramStateRoundTripReplacesOnlyTheCurrentProgram)
{
    TestCore source;
    prepareChangedCore(source);
    // A program's text leaves out the program list.
    const std::string program = stateText(source, true);
    EXPECT_EQ(program.find("\"Programs\""), std::string::npos);

    TestCore target;
    // The target holds Default and Other with Other current, so the text must replace Other
    // instead of adding a program.
    addNamedPrograms(target, {"Other"});
    EventRecorder events;
    target.addObserver(&events);
    ASSERT_TRUE(applyStateText(target, program, true).isOK());

    EXPECT_EQ(programNames(target), (std::vector<std::string>{"Default", "Second"}));
    EXPECT_EQ(target.getCurrentProgramIndex(), 1);
    EXPECT_EQ(stateText(target, true), program);
    EXPECT_EQ(target.getParameter(TestCore::gain)->getNormalisedValue(), 0.125f);
    // The same sequence of events as a full bank load: values, routing, metadata, then the
    // program.
    EXPECT_EQ(events.types(), (Types{0, 8, 0, 0, 0, 3, 9}));
}

struct RefusedState
{
    const char* name;
    std::string text;
    bool currentProgramOnly;
    const char* message; // null: the parser's own message
};

class RefusedStateTest : public ::testing::TestWithParam<RefusedState>
{
};

TEST_P(RefusedStateTest, ChangesNothing)
{
    TestCore core;
    prepareChangedCore(core);
    // prepareChangedCore leaves Second current with gain 0.125, so the gain check below also shows
    // that no value slipped through.
    const std::string before = stateText(core, false);
    // The log is cleared and the recorder added only now, so only what the refused text causes is
    // seen.
    core.clearLog();
    EventRecorder events;
    core.addObserver(&events);

    const Result r = applyStateText(core, GetParam().text, GetParam().currentProgramOnly);
    EXPECT_FALSE(r.isOK());
    if (GetParam().message != nullptr)
    {
        EXPECT_EQ(text(r.getMessage()), GetParam().message);
    }
    // Even where the parser's message is not fixed, a message must be present.
    EXPECT_FALSE(r.getMessage().isEmpty());
    EXPECT_EQ(stateText(core, false), before);
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.125f);
    EXPECT_TRUE(core.parameterCalls.empty());
    EXPECT_TRUE(events.events.empty());
}

std::string freshBank()
{
    TestCore core;
    return stateText(core, false);
}

std::string freshProgram()
{
    TestCore core;
    return stateText(core, true);
}

// TruncatedJSON keeps the first 40 characters of a fresh bank. NoPrograms and OnlyInvalidPrograms
// keep everything before the Programs key and end it with an empty list or with entries that are
// not programs. ProgramWithBadMetadata also raises gain from 0.25 to 0.9, so a partial apply would
// show.
INSTANTIATE_TEST_SUITE_P(
    ApplicationCore, RefusedStateTest,
    ::testing::Values(
        RefusedState{"NotJSON", "this is not JSON", false, nullptr},
        RefusedState{"TruncatedJSON", freshBank().substr(0, 40), false, nullptr},
        RefusedState{"EmptyText", "", false, "JSON root is not an Object."},
        RefusedState{"ArrayRoot", "[ 1, 2 ]", false, "JSON root is not an Object."},
        RefusedState{"OtherApplication", replaced(freshBank(), "\"Tester\"", "\"tester\""), false,
                     "Application name doesn't match."},
        RefusedState{"NoPrograms", freshBank().substr(0, freshBank().find("\"Programs\"")) + "\"Programs\" : [ ] }",
                     false, "The bank holds no programs."},
        RefusedState{"OnlyInvalidPrograms",
                     freshBank().substr(0, freshBank().find("\"Programs\"")) + "\"Programs\" : [ 1, { \"x\" : 2 } ] }",
                     false, "The bank holds no programs."},
        RefusedState{"ProgramWithoutParameters", "{ \"Name\" : \"P\" }", true, "Parameters array not valid."},
        // Fails after its parameter values were read: the current program must not see them.
        RefusedState{"ProgramWithBadMetadata",
                     replaced(replaced(freshProgram(), "0.250000", "0.900000"), "{ \"Skin\" : \"Dark\" }", "[ ]"),
                     true, "Metadata object not valid."}),
    [](const ::testing::TestParamInfo<RefusedState>& info) { return std::string(info.param.name); });

TEST(ApplicationCore, CurrentIndexOutsideTheLoadedProgramsSelectsTheFirst)
{
    // 5 and 2 are past the two programs and -1 is negative; each falls back to index 0.
    for (const char* index : {"5", "2", "-1"})
    {
        TestCore source;
        addNamedPrograms(source, {"Second"});
        const std::string bank = replaced(stateText(source, false), "\"Default Program\" : 1", std::string("\"Default Program\" : ") + index);

        TestCore target;
        ASSERT_TRUE(applyStateText(target, bank, false).isOK()) << index;
        EXPECT_EQ(target.getCurrentProgramIndex(), 0) << index;
        EXPECT_EQ(target.getProgramBank().getCurrentProgramIndex(), 0) << index;
        EXPECT_EQ(text(target.getCurrentProgram().getName()), "Default") << index;
        // The fallback program is applied once, not the one stored as current.
        EXPECT_EQ(target.programCalls, (std::vector<std::string>{"Default"})) << index;
    }
}

TEST(ApplicationCore, RemoveProgramKeepsTheCurrentProgramCurrent)
{
    TestCore core;
    addNamedPrograms(core, {"A", "B", "C"}); // Default, A, B, C; C current
    core.selectProgram(2, false);             // B

    // Removing the current program (B at 2) is refused, as are indices 4 and -1.
    EXPECT_FALSE(core.removeProgram(2));
    EXPECT_FALSE(core.removeProgram(4));
    EXPECT_FALSE(core.removeProgram(-1));
    EXPECT_EQ(programNames(core), (std::vector<std::string>{"Default", "A", "B", "C"}));

    core.clearLog();
    EXPECT_TRUE(core.removeProgram(3)); // after the current one
    EXPECT_EQ(core.getCurrentProgramIndex(), 2);
    EXPECT_TRUE(core.removeProgram(0)); // before it
    EXPECT_EQ(programNames(core), (std::vector<std::string>{"A", "B"}));
    // Removing Default shifts B from 2 to 1, and the current index follows it.
    EXPECT_EQ(core.getCurrentProgramIndex(), 1);
    EXPECT_EQ(core.getProgramBank().getCurrentProgramIndex(), 1);
    EXPECT_EQ(text(core.getCurrentProgram().getName()), "B");
    // The saved text records the new index.
    EXPECT_NE(stateText(core, false).find("\"Default Program\" : 1 }"), std::string::npos);
    EXPECT_TRUE(core.programCalls.empty()); // nothing is re-applied
}

TEST(ApplicationCore, ProgramSelectionAppliesOnlyOnChangeOrForce)
{
    TestCore core;
    addNamedPrograms(core, {"A"});
    core.clearLog();

    // Program 1 (A) is already current, so nothing is applied; 5 and -1 are ignored even with
    // force.
    core.selectProgram(1, false);
    core.selectProgram(5, true);
    core.selectProgram(-1, true);
    EXPECT_TRUE(core.programCalls.empty());

    // Forcing re-applies the current A, and moving to 0 applies Default.
    core.selectProgram(1, true);
    core.selectProgram(0, false);
    EXPECT_EQ(core.programCalls, (std::vector<std::string>{"A", "Default"}));
    EXPECT_EQ(core.getProgramBank().getCurrentProgramIndex(), 0);
}

TEST(ApplicationCore, AddProgramSelectsTheCopyWhereverItLands)
{
    TestCore core;
    addNamedPrograms(core, {"A", "B"});
    core.selectProgram(0, false);
    core.clearLog();

    // Named A like the program at index 1, so adding it replaces that one instead of appending.
    Program a(core.getCurrentProgram());
    a.setName("A");
    a.setValue(TestCore::gain, 0.5f);
    core.addProgram(a, true); // replaces "A" at index 1
    EXPECT_EQ(programNames(core), (std::vector<std::string>{"Default", "A", "B"}));
    EXPECT_EQ(core.getCurrentProgramIndex(), 1);
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.5f);

    // Replacing the current program without selecting re-applies it; adding
    // another one without selecting changes nothing that plays.
    core.clearLog();
    a.setValue(TestCore::gain, 0.25f);
    core.addProgram(a, false);
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.25f);
    Program d(core.getCurrentProgram());
    d.setName("D");
    d.setValue(TestCore::gain, 0.75f);
    core.addProgram(d, false);
    // Only the re-applied A reached the hook; D was appended as index 3.
    EXPECT_EQ(core.programCalls, (std::vector<std::string>{"A"}));
    EXPECT_EQ(core.getCurrentProgramIndex(), 1);
    EXPECT_EQ(programNames(core), (std::vector<std::string>{"Default", "A", "B", "D"}));
}

TEST(ApplicationCore, StoreRevertAndPasteWorkOnTheCurrentProgram)
{
    TestCore core;
    core.setParameterValue(TestCore::gain, 0.5f);
    core.clearLog();
    // Revert brings back the stored 0.25 and applies the program once.
    core.revertProgram();
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.25f);
    EXPECT_FALSE(core.getCurrentProgram().isModified());
    EXPECT_EQ(core.programCalls.size(), 1u);

    core.setParameterValue(TestCore::gain, 0.5f);
    // Storing makes 0.5 the stored value, which the next revert restores.
    core.storeProgram();
    EXPECT_FALSE(core.getCurrentProgram().isModified());
    core.revertProgram();
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.5f);

    // A shorter source pastes the values both programs have.
    Program source("Clip", 2, "Tester");
    source.setValue(0, 0.125f);
    source.setValue(1, 1.0f);
    core.pasteIntoProgram(source);
    EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.125f);
    // Mode 1 from the source gives stereo-to-stereo routing; power, index 2, is beyond the source
    // and keeps its value.
    EXPECT_EQ(core.getRouting(), RoutingType::StereoToStereo);
    EXPECT_EQ(core.getParameter(TestCore::power)->getNormalisedValue(), 1.0f);
    // The name stays the current program's, and the paste marks it modified.
    EXPECT_EQ(text(core.getCurrentProgram().getName()), "Default");
    EXPECT_TRUE(core.getCurrentProgram().isModified());

    core.setProgramName("Renamed");
    EXPECT_EQ(text(core.getCurrentProgram().getName()), "Renamed");
}

TEST(ApplicationCore, RoutingModesFollowTheChannelCounts)
{
    AudioApplicationDescriptor d;
    d.setName("Mono in");
    d.setNumInputs(1);
    d.setNumOutputs(2);
    AudioApplicationCore core(d, 44100.0f);
    EventRecorder events;
    core.addObserver(&events);

    // With one input, this mode is not added and nothing is announced.
    core.addSupportedRoutingMode(RoutingType::StereoToStereo, "Stereo", true);
    EXPECT_EQ(core.getRoutingModes().size(), 0);
    EXPECT_TRUE(events.events.empty());

    core.addSupportedRoutingMode(RoutingType::MonoToMono, "Mono", false); // the only one: current
    core.addSupportedRoutingMode(RoutingType::MonoToStereo, "Wide", false);
    // A second MonoToStereo is ignored even when asked to become current: the list keeps Wide and
    // the routing stays MonoToMono.
    core.addSupportedRoutingMode(RoutingType::MonoToStereo, "Again", true);
    ASSERT_EQ(core.getRoutingModes().size(), 2);
    EXPECT_EQ(text(core.getRoutingModes()[1].name), "Wide");
    EXPECT_EQ(core.getRouting(), RoutingType::MonoToMono);
    ASSERT_EQ(events.types(), (Types{8}));
    EXPECT_EQ(events.events[0].routing, RoutingType::MonoToMono);
}

struct NormalisedRouting
{
    float value;
    RoutingType expected;
};

TEST(ApplicationCore, NormalisedRoutingSplitsTheRangeEvenly)
{
    // TestCore's two modes split 0 to 1 at 0.5: below it picks MonoToStereo, 0.5 and above
    // StereoToStereo. Values out of range go to the nearer end, NaN to the first and infinity to
    // the second.
    const NormalisedRouting cases[] = {
        {0.0f, RoutingType::MonoToStereo},    {0.49f, RoutingType::MonoToStereo},
        {0.5f, RoutingType::StereoToStereo},  {1.0f, RoutingType::StereoToStereo},
        {-0.5f, RoutingType::MonoToStereo},   {2.0f, RoutingType::StereoToStereo},
        {std::numeric_limits<float>::quiet_NaN(), RoutingType::MonoToStereo},
        {std::numeric_limits<float>::infinity(), RoutingType::StereoToStereo},
    };
    TestCore core;
    for (const NormalisedRouting& c : cases)
    {
        EventRecorder events;
        // A recorder for each case, removed again, so each case sees only its own two events.
        core.addObserver(&events);
        core.setRoutingFromNormalised(c.value);
        core.setRoutingFromNormalised(c.value); // unchanged, announced again
        core.removeObserver(&events);
        EXPECT_EQ(core.getRouting(), c.expected) << c.value;
        ASSERT_EQ(events.types(), (Types{8, 8})) << c.value;
        EXPECT_EQ(events.events[1].routing, c.expected) << c.value;
    }

    AudioApplicationDescriptor d;
    AudioApplicationCore bare(d, 44100.0f);
    bare.setRoutingFromNormalised(0.7f); // no modes: nothing to choose
    // MonoToMono is what a core with no modes reports.
    EXPECT_EQ(bare.getRouting(), RoutingType::MonoToMono);
}

TEST(ApplicationCore, LatencyOnlyOnChangeTailAlways)
{
    TestCore core;
    // Before a host is set, the values are only stored.
    core.setLatency(5); // no host yet
    core.setTailSize(7);
    RecordingHostHandler host;
    core.setHostHandler(&host);

    // Latency 5 repeats the stored value and is not sent; tail 7 is sent even though unchanged.
    core.setLatency(5);
    core.setTailSize(7);
    core.setLatency(64);
    core.setTailSize(0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tail 7", "latency 64", "tail 0"}));
    EXPECT_EQ(core.getLatency(), 64);
    EXPECT_EQ(core.getTailSize(), 0);

    TestCore fresh;
    RecordingHostHandler freshHost;
    fresh.setHostHandler(&freshHost);
    // A fresh core's latency is already 0, so only the tail is reported.
    fresh.setLatency(0);
    fresh.setTailSize(0);
    EXPECT_EQ(freshHost.calls, (std::vector<std::string>{"tail 0"}));

    fresh.suspend();
    fresh.resume();
    // Each call reaches TestCore once.
    EXPECT_EQ(fresh.suspends, 1);
    EXPECT_EQ(fresh.resumes, 1);
}

TEST(ApplicationCore, StateTextCheckLooksPastSpacesAndTabsOnly)
{
    // Up to 63 leading spaces or tabs are skipped before { or [. No is the answer for 64 spaces
    // with nothing after, line breaks, a byte order mark, an empty block, another character or a
    // NUL first.
    const std::pair<std::string, bool> cases[] = {
        {"{", true},
        {"[", true},
        {" \t \t{ \"Name\"", true},
        {std::string(63, ' ') + "{", true},
        {std::string(64, ' '), false},
        {"\n{", false},
        {"\r\n{", false},
        {"\xEF\xBB\xBF{", false},
        {"", false},
        {"x{", false},
        {std::string("\0{", 2), false},
    };
    TestCore core;
    for (const auto& c : cases)
    {
        // The block is exactly the text's size, with no terminator after it.
        HeapBlock<char> head(static_cast<int64_t>(c.first.size()));
        std::copy(c.first.begin(), c.first.end(), head.getData());
        EXPECT_EQ(core.isStateText(head), c.second) << '"' << c.first << '"';
    }
}

TEST(ApplicationCore, ConversionBuffersGrowToPowersOfTwoBeforeTheHook)
{
    TestCore core;
    // No buffers exist until a block size is set; zero and negative sizes are ignored.
    EXPECT_EQ(core.getBufferCapacity(), 0);
    core.setBlockSize(0);
    core.setBlockSize(-5);
    EXPECT_EQ(core.getBlockSize(), 0);

    core.setBlockSize(100);
    // 100 rounds up to 128, and the hook sees that capacity.
    EXPECT_EQ(core.getBufferCapacity(), 128);
    EXPECT_EQ(core.blockSizeHookCapacity, 128);
    for (int c = 0; c < 2; ++c)
    {
        for (double* buffer : {core.getInputBuffers()[c], core.getOutputBuffers()[c]})
        {
            ASSERT_NE(buffer, nullptr);
            // The input and output buffers of both channels are 16-byte aligned and zeroed over
            // the whole capacity.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ(buffer[i], 0.0);
        }
    }

    core.setBlockSize(50);
    // A smaller block keeps the 128 capacity; 129 then grows it to 256.
    EXPECT_EQ(core.getBufferCapacity(), 128);
    EXPECT_EQ(core.getBlockSize(), 50);
    core.setBlockSize(129);
    EXPECT_EQ(core.getBufferCapacity(), 256);
}

class CountedCore : public AudioApplicationCore
{
public:
    explicit CountedCore(int& deletions) : AudioApplicationCore(test::testDescriptor(), 44100.0f), deletions(deletions) {}
    // Counts its destruction in the caller's counter, which must outlive it.
    ~CountedCore() override { ++deletions; }

private:
    int& deletions;
};

TEST(ApplicationCore, ApplicationWithoutEditorOwnsOnlyTheCore)
{
    int deletions = 0;
    {
        ScopedPointer<AudioApplicationCore> core(new CountedCore(deletions));
        AudioApplicationCore* raw = core.get();
        // The application takes the core, leaving the scoped pointer null.
        AudioApplication application(core);
        EXPECT_EQ(core.get(), nullptr);
        EXPECT_EQ(application.getCore(), raw);
        EXPECT_EQ(application.getEditor(), nullptr);
    }
    // The core was deleted exactly once, at the end of the scope.
    EXPECT_EQ(deletions, 1);
}

} // namespace
} // namespace tarvex
