/*
 * Checks ProgrammableComponent, which keeps a working program that the setters edit and a
 * reference program that changes only on store; revert and load copy values back into the working
 * program and fire the change hooks again. RecordingComponent logs every hook call and refuses
 * some values, so each test can check both the resulting state and the exact order of hooks. Later
 * sections test ParametricComponent directly (revert notification, name-addressed setters, deep
 * copies) and the processor form, which derives from both a processor and a component.
 * Parameterised cases convert plain values through several range curves and check clamping at the
 * range ends.
 */
#include "framework/ProgrammableComponent.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"
#include "presets/ParametricComponent.h"
#include "presets/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

// Converts the project String to std::string, so gtest can compare and print it.
std::string text(const String& s) { return s.toStdString(); }

// Records every hook call; refuses Gain values above 0.9 and the metadata
// value "Forbidden".
class RecordingComponent : public ProgrammableComponent
{
public:
    // Built with model "Tester" and three parameter places, which the addParameter calls fill.
    // Default normalised values are 0.5, 0.5 and 1.0.
    RecordingComponent() : ProgrammableComponent("Tester", 3)
    {
        addParameter(0, "Gain", ParameterRange(0.0f, 10.0f), 0.5f);
        addParameter(1, "Bass", ParameterRange(-12.0f, 12.0f, CurveSteepMiddle), 0.5f);
        addParameter(2, "Power", ParameterRange(), 1.0f);
        // Skin is the only metadata key. Setting any other key fails (see
        // UnknownIndicesAndKeysAreRefused).
        addMetadata("Skin", Variant("Dark"));
    }

    // One (index, normalised value) entry per onParameterValueChanged call, in call order.
    std::vector<std::pair<int, float>> values;
    // One entry per onStoredValueChanged call.
    std::vector<std::pair<int, float>> storedValues;
    // metadataKeys and metadataValues grow together, one entry each per metadata hook call.
    std::vector<std::string> metadataKeys;
    std::vector<Variant> metadataValues;
    int rangeChanges = 0;
    int stores = 0;

    // Empties the four logs but leaves rangeChanges and stores as they are. Tests call it after
    // setup, so only the calls made by the step under test remain.
    void clearLog()
    {
        values.clear();
        storedValues.clear();
        metadataKeys.clear();
        metadataValues.clear();
    }

protected:
    // All three setters consult this check: setParameterValue, setParameterStoredValue and
    // setParameterPlainValue. They return its failure message unchanged.
    Result validateParameterValue(int index, float value) override
    {
        // Only Gain is limited, and the comparison is strict, so 0.9 itself passes.
        return index == 0 && value > 0.9f ? Result::fail("Too loud.") : Result::ok();
    }
    Result validateMetadataValue(const String&, const Variant& value) override
    {
        // The key is ignored: "Forbidden" is refused for any key.
        return value == Variant("Forbidden") ? Result::fail("Not allowed.") : Result::ok();
    }
    // Runs even when the new value equals the old one, so tests can count calls without regard to
    // change.
    void onParameterValueChanged(int index, float value) override { values.emplace_back(index, value); }
    void onStoredValueChanged(int index, float value) override { storedValues.emplace_back(index, value); }
    void onRangeChanged(int, const ParameterRange&) override { ++rangeChanges; }
    void onStored() override { ++stores; }
    void onMetadataValueChanged(const String& key, const Variant& value) override
    {
        metadataKeys.push_back(text(key));
        metadataValues.push_back(value);
    }
};

using Calls = std::vector<std::pair<int, float>>;

// A fresh component names its program "Default" and takes its model from the constructor. Its
// working and reference programs both hold the added parameters, values and metadata.
TEST(ProgrammableComponent, StartsWithEqualProgramsAndNothingModified)
{
    const RecordingComponent c;
    EXPECT_EQ(c.getNumParameters(), 3);
    EXPECT_FALSE(c.isModified());
    EXPECT_FALSE(c.hasBeenStored());
    EXPECT_EQ(text(c.getWorkingProgram().getName()), "Default");
    EXPECT_EQ(text(c.getWorkingProgram().getModel()), "Tester");
    EXPECT_EQ(text(c.getParameter(2)->name), "Power");
    EXPECT_EQ(c.getValue(2), 1.0f);
    EXPECT_EQ(c.getStoredValue(2), 1.0f);
    EXPECT_EQ(c.getReferenceProgram().getValue(2), 1.0f);
    EXPECT_EQ(text(c.getReferenceProgram().getParameter(0)->name), "Gain");
    EXPECT_TRUE(c.getRange(0).equals(ParameterRange(0.0f, 10.0f)));
    EXPECT_EQ(c.getMetadataValue("Skin"), Variant("Dark"));
    EXPECT_EQ(c.getMetadata().size(), 1);
}

// The hook fires on every successful set. isModified becomes true only when the new value differs
// from the current one, so re-setting the default 0.5 leaves it false.
TEST(ProgrammableComponent, UnchangedValueLeavesModifiedButStillCallsTheHook)
{
    RecordingComponent c;
    EXPECT_TRUE(c.setParameterValue(0, 0.5f).isOK());
    EXPECT_FALSE(c.isModified());
    EXPECT_EQ(c.values, (Calls{{0, 0.5f}}));

    const Result r = c.setParameterValue(0, 0.25f);
    EXPECT_TRUE(r.isOK());
    // A successful Result carries the message "OK".
    EXPECT_EQ(text(r.getMessage()), "OK");
    EXPECT_TRUE(c.isModified());
    EXPECT_EQ(c.getValue(0), 0.25f);
    EXPECT_EQ(c.getReferenceProgram().getValue(0), 0.5f) << "changes reach the working program only";
    EXPECT_EQ(c.values, (Calls{{0, 0.5f}, {0, 0.25f}}));
}

// NaN compares unequal to every value, including the old 1.0, so setting it marks the program
// modified.
TEST(ProgrammableComponent, NaNCountsAsAChange)
{
    RecordingComponent c;
    EXPECT_TRUE(c.setParameterValue(2, std::numeric_limits<float>::quiet_NaN()).isOK());
    EXPECT_TRUE(c.isModified());
    EXPECT_TRUE(std::isnan(c.getValue(2)));
}

// Validation runs before anything is written. A refused value therefore changes neither the
// working value, the stored value nor the metadata, and fires no hook.
TEST(ProgrammableComponent, FailedValidationChangesNothingAndCallsNoHook)
{
    RecordingComponent c;
    const Result r = c.setParameterValue(0, 0.95f);
    EXPECT_FALSE(r.isOK());
    EXPECT_EQ(text(r.getMessage()), "Too loud.");
    EXPECT_EQ(text(c.setParameterStoredValue(0, 0.95f).getMessage()), "Too loud.");
    // 9.9 on the 0..10 linear range normalises to 0.99, above 0.9. So plain values are validated
    // after normalising.
    EXPECT_EQ(text(c.setParameterPlainValue(0, 9.9f).getMessage()), "Too loud.");
    EXPECT_EQ(text(c.setMetadataValue("Skin", Variant("Forbidden")).getMessage()), "Not allowed.");
    EXPECT_EQ(c.getValue(0), 0.5f);
    EXPECT_EQ(c.getStoredValue(0), 0.5f);
    EXPECT_EQ(c.getMetadataValue("Skin"), Variant("Dark"));
    EXPECT_FALSE(c.isModified());
    EXPECT_TRUE(c.values.empty());
    EXPECT_TRUE(c.storedValues.empty());
    EXPECT_TRUE(c.metadataKeys.empty());
}

// Covers a negative index, the first index past the end (3) and a very large one. Setters fail,
// while getters return nullptr, 0 or a default ParameterRange.
TEST(ProgrammableComponent, UnknownIndicesAndKeysAreRefused)
{
    RecordingComponent c;
    for (int index : {-1, 3, 1 << 30})
    {
        EXPECT_EQ(text(c.setParameterValue(index, 0.1f).getMessage()), "Parameter index out of range.");
        EXPECT_FALSE(c.setParameterPlainValue(index, 1.0f).isOK());
        EXPECT_FALSE(c.setParameterStoredValue(index, 0.1f).isOK());
        // setParameterRange returns nothing and ignores a bad index silently; rangeChanges staying
        // 0 below proves no hook ran.
        c.setParameterRange(index, ParameterRange(0.0f, 2.0f));
        EXPECT_EQ(c.getParameter(index), nullptr);
        EXPECT_EQ(c.getValue(index), 0.0f);
        EXPECT_EQ(c.getStoredValue(index), 0.0f);
        EXPECT_EQ(c.getPlainValue(index), 0.0f);
        EXPECT_TRUE(c.getRange(index).equals(ParameterRange()));
    }
    const Result r = c.setMetadataValue("Colour", Variant("Red"));
    EXPECT_FALSE(r.isOK());
    EXPECT_EQ(text(r.getMessage()), "Metadata key not found.");
    EXPECT_TRUE(c.getMetadataValue("Colour").isNull());
    EXPECT_FALSE(c.isModified());
    EXPECT_TRUE(c.values.empty());
    EXPECT_TRUE(c.metadataKeys.empty());
    EXPECT_EQ(c.rangeChanges, 0);
}

// store copies the working program into the reference and fires onStored once. revert copies it
// back.
TEST(ProgrammableComponent, StoreThenRevertGoesBackToTheStoredValue)
{
    RecordingComponent c;
    c.setParameterValue(0, 0.7f);
    c.store();
    EXPECT_FALSE(c.isModified());
    EXPECT_TRUE(c.hasBeenStored());
    EXPECT_EQ(c.stores, 1);
    EXPECT_EQ(c.getStoredValue(0), 0.7f);
    EXPECT_EQ(c.getReferenceProgram().getValue(0), 0.7f);

    c.setParameterValue(0, 0.2f);
    EXPECT_TRUE(c.isModified());
    c.clearLog();
    c.revert();
    EXPECT_EQ(c.getValue(0), 0.7f);
    EXPECT_FALSE(c.isModified());
    // revert fires the value hook for every parameter in index order and the metadata hook for
    // every key, not only for the ones that changed.
    EXPECT_EQ(c.values, (Calls{{0, 0.7f}, {1, 0.5f}, {2, 1.0f}}));
    EXPECT_EQ(c.metadataKeys, (std::vector<std::string>{"Skin"}));
}

// store copies metadata as well as values, and clears the working program's modified flag.
TEST(ProgrammableComponent, StoreCopiesTheWorkingProgramIntoTheReference)
{
    RecordingComponent c;
    c.setMetadataValue("Skin", Variant("Light"));
    c.setParameterValue(1, 0.25f);
    c.store();
    EXPECT_EQ(c.getReferenceProgram().getMetadataValue("Skin"), Variant("Light"));
    EXPECT_EQ(c.getReferenceProgram().getValue(1), 0.25f);
    EXPECT_FALSE(c.getWorkingProgram().isModified());

    c.setMetadataValue("Skin", Variant("Red"));
    c.revert();
    EXPECT_EQ(c.getMetadataValue("Skin"), Variant("Light"));
}

// Loading the component's own working program copies nothing but still fires every hook. The
// modified flag is therefore left as it was.
TEST(ProgrammableComponent, LoadOfTheOwnWorkingProgramOnlyReapplies)
{
    RecordingComponent c;
    c.setParameterValue(1, 0.25f);
    c.clearLog();
    c.load(c.getWorkingProgram());
    EXPECT_TRUE(c.isModified()) << "nothing was copied, so nothing was cleared";
    EXPECT_EQ(c.getValue(1), 0.25f);
    EXPECT_EQ(c.values, (Calls{{0, 0.5f}, {1, 0.25f}, {2, 1.0f}}));
    EXPECT_EQ(c.metadataValues, (std::vector<Variant>{Variant("Dark")}));
}

// load copies values, name, model and metadata into the working program and clears its modified
// flag. The reference program is left untouched.
TEST(ProgrammableComponent, LoadTakesValuesNameAndModel)
{
    RecordingComponent c;
    c.setParameterValue(0, 0.1f);
    Program preset = c.getWorkingProgram();
    preset.setName("Lead");
    preset.setModel("Other");
    preset.setValue(0, 0.8f);
    preset.setValue(2, 0.0f);
    preset.setMetadataValue("Skin", Variant("Red"));
    c.clearLog();

    c.load(preset);
    EXPECT_FALSE(c.isModified());
    EXPECT_EQ(text(c.getWorkingProgram().getName()), "Lead");
    EXPECT_EQ(text(c.getWorkingProgram().getModel()), "Other");
    // Bass keeps the preset's copy of the working value, 0.5. The 0.1 set earlier on Gain is
    // replaced by the preset's 0.8.
    EXPECT_EQ(c.values, (Calls{{0, 0.8f}, {1, 0.5f}, {2, 0.0f}}));
    EXPECT_EQ(c.metadataValues, (std::vector<Variant>{Variant("Red")}));
    EXPECT_EQ(text(c.getReferenceProgram().getName()), "Default") << "the reference changes only on store";
}

// A program from another model or an older file may have fewer records or
// other keys: the component keeps its own parameters and reads none beyond
// the program's records.
TEST(ProgrammableComponent, LoadOfAShorterProgramKeepsTheComponentsParameters)
{
    RecordingComponent c;
    c.setParameterValue(2, 0.0f);
    // A program with one record. Loading it sets only Gain. Bass keeps 0.5 and Power keeps the 0.0
    // set above, yet all three hooks still fire.
    Program shorter("Short", 1, "Tester");
    shorter.setValue(0, 0.3f);
    shorter.putMetadata("Extra", Variant(1));
    c.clearLog();

    c.load(shorter);
    EXPECT_EQ(c.getNumParameters(), 3);
    EXPECT_EQ(c.values, (Calls{{0, 0.3f}, {1, 0.5f}, {2, 0.0f}}));
    EXPECT_EQ(text(c.getParameter(0)->name), "Gain");
    EXPECT_TRUE(c.getRange(0).equals(ParameterRange(0.0f, 10.0f)));
    EXPECT_EQ(c.getMetadataValue("Skin"), Variant("Dark"));
    // Keys the component lacks are not adopted from the loaded program.
    EXPECT_FALSE(c.getWorkingProgram().hasMetadata("Extra"));
    EXPECT_TRUE(c.setParameterValue(2, 0.5f).isOK());

    // A program with no records changes no value: Gain keeps the 0.3 from the previous load.
    Program empty("Empty", 0, "Tester");
    c.load(empty);
    EXPECT_EQ(c.getNumParameters(), 3);
    EXPECT_EQ(c.getValue(0), 0.3f);
}

// As with values, an equal metadata value fires the hook without setting the modified flag.
TEST(ProgrammableComponent, EqualMetadataLeavesModifiedButCallsTheHook)
{
    RecordingComponent c;
    EXPECT_TRUE(c.setMetadataValue("Skin", Variant("Dark")).isOK());
    EXPECT_FALSE(c.isModified());
    EXPECT_TRUE(c.setMetadataValue("Skin", Variant("Light")).isOK());
    EXPECT_TRUE(c.isModified());
    EXPECT_EQ(c.getMetadataValue("Skin"), Variant("Light"));
    EXPECT_EQ(c.metadataKeys, (std::vector<std::string>{"Skin", "Skin"}));
}

TEST(ProgrammableComponent, StoredValueAndRangeChangesReachTheirHooks)
{
    RecordingComponent c;
    // The stored value reaches only the reference program. The working value and the modified flag
    // stay as they were.
    EXPECT_TRUE(c.setParameterStoredValue(1, 0.2f).isOK());
    EXPECT_EQ(c.getStoredValue(1), 0.2f);
    EXPECT_EQ(c.getValue(1), 0.5f);
    EXPECT_EQ(c.storedValues, (Calls{{1, 0.2f}}));
    EXPECT_FALSE(c.isModified());

    c.setParameterRange(0, ParameterRange(100.0f, 200.0f));
    EXPECT_EQ(c.rangeChanges, 1);
    // The normalised value 0.5 is kept across a range change, so its plain value moves: 100 + 0.5
    // × (200 − 100) = 150.
    EXPECT_EQ(c.getPlainValue(0), 150.0f);
    EXPECT_TRUE(c.getReferenceProgram().getRange(0).equals(ParameterRange(100.0f, 200.0f)));
}

// addParameter on an existing index replaces the name, range and value in both programs. It fires
// no hook and leaves the program unmodified. Index 3 on a three-place component is ignored.
TEST(ProgrammableComponent, AddParameterReplacesOnlyExistingPlaces)
{
    RecordingComponent c;
    c.addParameter(1, "Treble", ParameterRange(0.0f, 5.0f), 0.25f);
    c.addParameter(3, "Beyond", ParameterRange(), 0.1f);
    EXPECT_EQ(c.getNumParameters(), 3);
    EXPECT_EQ(text(c.getParameter(1)->name), "Treble");
    EXPECT_EQ(c.getValue(1), 0.25f);
    EXPECT_EQ(c.getStoredValue(1), 0.25f);
    EXPECT_EQ(text(c.getReferenceProgram().getParameter(1)->name), "Treble");
    EXPECT_FALSE(c.isModified());
    EXPECT_TRUE(c.values.empty());

    class Bare : public ProgrammableComponent
    {
    public:
        Bare() : ProgrammableComponent("Bare", 0) {}
    } bare;
    // On a component with no places, the parameter is appended at index 0 whatever index is given.
    bare.addParameter(4, "Only", ParameterRange(), 0.75f);
    ASSERT_EQ(bare.getNumParameters(), 1);
    EXPECT_EQ(text(bare.getParameter(0)->name), "Only");
    EXPECT_EQ(bare.getReferenceProgram().getNumParameters(), 1);
}

// A curve id for ParameterRange and a plain value inside the −20..20 range used by the test.
struct PlainCase
{
    int32_t curve;
    float plain;
};

class PlainValues : public ::testing::TestWithParam<PlainCase>
{
};

// Plain to normalised undoes the curve, so the plain value comes back.
TEST_P(PlainValues, RoundTripThroughTheRange)
{
    const PlainCase& p = GetParam();
    RecordingComponent c;
    c.setParameterRange(1, ParameterRange(-20.0f, 20.0f, p.curve));
    // Resetting to 0 first makes the plain set start from the same place for every case.
    ASSERT_TRUE(c.setParameterValue(1, 0.0f).isOK());
    ASSERT_TRUE(c.setParameterPlainValue(1, p.plain).isOK());
    // The tolerance allows for float error in the curve and its inverse.
    EXPECT_NEAR(c.getPlainValue(1), p.plain, 1e-4f);
    EXPECT_GE(c.getValue(1), 0.0f);
    EXPECT_LE(c.getValue(1), 1.0f);
}

// Each curve is tried at values near both ends and near the middle of −20..20.
INSTANTIATE_TEST_SUITE_P(Curves, PlainValues,
                         ::testing::Values(PlainCase{CurveLinear, 5.0f}, PlainCase{CurveSlowStart, -16.0f},
                                           PlainCase{CurveSlowStart, 13.0f}, PlainCase{CurveFastStart, -3.0f},
                                           PlainCase{CurveFastStart, 17.5f}, PlainCase{CurveSteepMiddle, -19.0f},
                                           PlainCase{CurveSteepMiddle, 0.0f}, PlainCase{CurveSteepMiddle, 11.0f},
                                           PlainCase{CurveFlatMiddle, -7.0f}, PlainCase{CurveFlatMiddle, 19.5f},
                                           PlainCase{9, 4.0f}));

// Bass runs from −12 to 12, so 12 is its upper end. Anything above, infinity included, gives
// normalised 1.
TEST(ProgrammableComponent, PlainValuesOutsideTheRangeClampToItsEnds)
{
    RecordingComponent c;
    for (float plain : {12.0f, 13.0f, 1e30f, std::numeric_limits<float>::infinity()})
    {
        ASSERT_TRUE(c.setParameterPlainValue(1, plain).isOK());
        EXPECT_EQ(c.getValue(1), 1.0f) << plain;
    }
    for (float plain : {0.0f, -1.0f, -std::numeric_limits<float>::infinity()})
    {
        // On Power's default range, 0 and anything lower give normalised 0.
        ASSERT_TRUE(c.setParameterPlainValue(2, plain).isOK());
        EXPECT_EQ(c.getValue(2), 0.0f) << plain;
    }
    // A range without width gives one of its ends, never a division by zero.
    c.setParameterRange(2, ParameterRange(3.0f, 3.0f));
    // With low equal to high, the plain value 3 maps to the upper end, 1.
    ASSERT_TRUE(c.setParameterPlainValue(2, 3.0f).isOK());
    EXPECT_EQ(c.getValue(2), 1.0f);
}

// ---- ParametricComponent on its own ------------------------------------------

class CountingComponent : public ParametricComponent
{
public:
    // Logs each call to the two virtual setters and then forwards it, so the base class behaves as
    // usual.
    explicit CountingComponent(int n) : ParametricComponent(n) {}

    // Overriding one setValue would hide the base class's other setValue overloads. The
    // using-declaration below brings them back, so setValue("Gain", …) compiles. The name form
    // still reaches this override, as NameFormsAddressTheFirstParameterOfThatName shows.
    void setValue(int index, float value) override
    {
        calls.emplace_back(index, value);
        ParametricComponent::setValue(index, value);
    }
    using ParametricComponent::setValue;

    void setMetadataValue(const String& key, const Variant& value) override
    {
        keys.push_back(text(key));
        ParametricComponent::setMetadataValue(key, value);
    }

    Calls calls;
    std::vector<std::string> keys;
};

// revert(false) restores values and metadata without calling the setters. revert(true) calls
// setValue once per parameter in index order, and setMetadataValue once per key: two keys here.
TEST(ParametricComponent, RevertWithNotifyCallsSetValueOncePerParameterInOrder)
{
    CountingComponent c(3);
    c.putMetadata("Skin", Variant("Dark"));
    c.putMetadata("Size", Variant(2));
    c.setValue(0, 0.1f);
    c.setValue(1, 0.2f);
    c.setValue(2, 0.3f);
    c.store();
    c.setValue(1, 0.9f);
    c.setMetadataValue("Skin", Variant("Light"));
    c.calls.clear();
    c.keys.clear();

    c.revert(false);
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(c.getValue(1), 0.2f);
    EXPECT_EQ(c.getMetadataValue("Skin"), Variant("Dark"));

    c.revert(true);
    EXPECT_EQ(c.calls, (Calls{{0, 0.1f}, {1, 0.2f}, {2, 0.3f}}));
    EXPECT_EQ(c.keys.size(), 2u);
}

// Every name form acts on the first index with that name, here 0. Index 2 keeps its default value
// 0.5 and its default range.
TEST(ParametricComponent, NameFormsAddressTheFirstParameterOfThatName)
{
    CountingComponent c(3);
    c.setParameterName(0, "Gain");
    c.setParameterName(2, "Gain");
    c.setValue("Gain", 0.3f);
    c.setStoredValue("Gain", 0.4f);
    c.setRange("Gain", ParameterRange(0.0f, 100.0f));
    c.setPlainValue("Gain", 25.0f);
    c.setValue("Missing", 0.9f);
    // setPlainValue goes through setValue: 25 on 0..100 is logged as 0.25. setStoredValue and
    // setRange do not go through it, and a missing name calls nothing.
    EXPECT_EQ(c.calls, (Calls{{0, 0.3f}, {0, 0.25f}}));
    EXPECT_EQ(c.getStoredValue(0), 0.4f);
    EXPECT_EQ(c.getPlainValue(0), 25.0f);
    EXPECT_EQ(c.getValue(2), 0.5f);
    EXPECT_TRUE(c.getRange(2).equals(ParameterRange()));
    EXPECT_EQ(c.indexOf("Missing"), -1);
}

// Copy construction and assignment give independent values, metadata and parameter objects.
// Assigning a two-parameter component to a five-parameter one leaves two.
TEST(ParametricComponent, CopiesAreDeep)
{
    ParametricComponent a(2);
    a.putMetadata("Skin", Variant("Dark"));
    ParametricComponent b(a);
    ParametricComponent c(5);
    c = a;
    b.setValue(0, 0.1f);
    b.setMetadataValue("Skin", Variant("Light"));
    c.setParameterName(1, "Renamed");
    EXPECT_EQ(a.getValue(0), 0.5f);
    EXPECT_EQ(a.getMetadataValue("Skin"), Variant("Dark"));
    EXPECT_EQ(text(a.getParameter(1)->name), "Parameter 1");
    EXPECT_EQ(c.getNumParameters(), 2);
    EXPECT_NE(a.getParameter(0), b.getParameter(0));
}

// ---- The processor form ------------------------------------------------------

TEST(ProgrammableSpecializedAudioProcessor, BuildsTheProcessorAndTheComponent)
{
    // Arguments: model name, parameter count, input count, output count and sample rate.
    ProgrammableSpecializedAudioProcessor<double> p("Tarvex", 8, 1, 1, 44100.0f);
    EXPECT_EQ(p.getSampleRate(), 44100.0f);
    EXPECT_EQ(p.getNumInputs(), 1);
    EXPECT_EQ(p.getNumOutputs(), 1);
    EXPECT_EQ(p.getNumParameters(), 8);
    EXPECT_EQ(text(p.getWorkingProgram().getModel()), "Tarvex");
    EXPECT_TRUE(p.setParameterValue(7, 0.25f).isOK());
    EXPECT_EQ(p.getValue(7), 0.25f);

    SpecializedAudioProcessor<double>& processor = p;
    ProgrammableComponent& component = p;
    // Comparing the two base addresses as void* checks that the processor base lies at the lower
    // address.
    EXPECT_LT(static_cast<void*>(&processor), static_cast<void*>(&component)) << "processor part first";
}

} // namespace
} // namespace tarvex
