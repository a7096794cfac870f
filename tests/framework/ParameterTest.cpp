/*
 * Checks how parameters turn a stored normalised value into a plain value and display text. The
 * areas covered are curve shaping of a position, numeric ranges with formats and unit labels,
 * labelled choices split into equal slices, the switch factory, host flags, and parameters built
 * from several range slices. Each test builds an AudioApplicationParameter or a slice directly,
 * sets or reads a normalised value, and compares getValue, getText or getTextWithLabel with
 * expected numbers or strings. The parameterised suites take their cases from tables through
 * GetParam, and PrintTo gives each case a readable description in failure output.
 */
#include "framework/AudioApplicationParameter.h"
#include "framework/GenericParameter.h"
#include "framework/ParameterRangeSlice.h"
#include "presets/ParameterCurve.h"
#include "presets/ParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace tarvex {
namespace {

// Converting to std::string lets EXPECT_EQ compare against string literals and print readable
// differences.
std::string text(const String& s)
{
    return s.toStdString();
}

// Labels are added in the given order, and the parameters below turn label i into slice i, so the
// order decides which value range shows which text.
Array<String> labelsOf(std::initializer_list<const char*> texts)
{
    Array<String> labels;
    for (const char* t : texts)
        labels.add(String(t));
    return labels;
}

// ---- Curves --------------------------------------------------------------

struct CurveCase
{
    // A curve id; the table also uses ids outside the named curves, such as 7 and -1.
    int32_t curve;
    // Normalised position in 0..1 that is fed to the curve.
    float t;
    float expected;
};

// gtest calls this to describe a failing case instead of dumping the struct's bytes.
void PrintTo(const CurveCase& c, std::ostream* os)
{
    *os << "curve " << c.curve << " at " << c.t;
}

class ParameterCurveTest : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(ParameterCurveTest, ShapesPositionWithinRange)
{
    const CurveCase& c = GetParam();
    // A tolerance of 1e-6 absorbs float rounding in the curve formulas while still telling apart
    // values such as 0.1 and 0.1001.
    EXPECT_NEAR(shapeByParameterCurve(c.curve, c.t), c.expected, 1e-6f) << "curve " << c.curve << " at " << c.t;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, ParameterCurveTest,
    ::testing::Values(CurveCase{CurveLinear, 0.3f, 0.3f}, CurveCase{CurveSlowStart, 0.5f, 0.1f},
                      CurveCase{CurveFastStart, 0.5f, 0.9f}, CurveCase{CurveSteepMiddle, 0.5f, 0.5f},
                      CurveCase{CurveSteepMiddle, 0.25f, 0.05f}, CurveCase{CurveSteepMiddle, 0.75f, 0.95f},
                      CurveCase{CurveFlatMiddle, 0.5f, 0.5f}, CurveCase{CurveFlatMiddle, 0.25f, 0.45f},
                      CurveCase{CurveFlatMiddle, 0.75f, 0.55f}, CurveCase{7, 0.3f, 0.3f}, CurveCase{-1, 0.8f, 0.8f}));

// Checks the exact endpoints and then requires the output never to decrease over 1000 equal steps;
// ASSERT stops the loop at the first step that turns back.
TEST(ParameterCurve, EveryCurveRunsFromZeroToOneWithoutTurningBack)
{
    for (int32_t curve : {CurveLinear, CurveSlowStart, CurveFastStart, CurveSteepMiddle, CurveFlatMiddle})
    {
        EXPECT_FLOAT_EQ(shapeByParameterCurve(curve, 0.0f), 0.0f) << curve;
        EXPECT_FLOAT_EQ(shapeByParameterCurve(curve, 1.0f), 1.0f) << curve;
        // Starting at 0 matches the value already checked at t = 0, so step 1 is compared against
        // it.
        float previous = 0.0f;
        for (int i = 1; i <= 1000; ++i)
        {
            const float shaped = shapeByParameterCurve(curve, static_cast<float>(i) / 1000.0f);
            ASSERT_GE(shaped, previous) << "curve " << curve << " at step " << i;
            previous = shaped;
        }
    }
}

TEST(ParameterCurve, CurvedRangesMapTheMiddleOfZeroToHundred)
{
    // Constructor arguments are name, range, unit label, printf-style format, flags and default
    // normalised value. A default of 0.5 on 0..100 becomes 0.1 × 100 = 10 under SlowStart and 0.9
    // × 100 = 90 under FastStart.
    const AudioApplicationParameter slow("Slow", ParameterRange(0.0f, 100.0f, CurveSlowStart), "", "%.1f", 0, 0.5f);
    const AudioApplicationParameter fast("Fast", ParameterRange(0.0f, 100.0f, CurveFastStart), "", "%.1f", 0, 0.5f);
    EXPECT_FLOAT_EQ(slow.getValue(), 10.0f);
    EXPECT_FLOAT_EQ(fast.getValue(), 90.0f);
    EXPECT_EQ(text(slow.getText()), "10.0");
    EXPECT_EQ(text(fast.getText()), "90.0");
}

// ---- Numeric parameters --------------------------------------------------

TEST(NumericParameter, ShowsFormattedPlainValueWithoutLabel)
{
    // The range is 0..10 and the default is 0.5, so the text is 5.00. An empty unit label adds no
    // trailing space.
    AudioApplicationParameter gain("Gain", ParameterRange(0.0f, 10.0f), "", "%.2f", 0, 0.5f);
    EXPECT_EQ(text(gain.getTextWithLabel()), "5.00");
    EXPECT_EQ(text(gain.getTextWithLabel(1.0f)), "10.00");
    // Zero still follows the format, so a knob at its minimum reads like the others.
    EXPECT_EQ(text(gain.getTextWithLabel(0.0f)), "0.00");
    // setValue takes a normalised value, and 0.25 of 0..10 is 2.5. getValue and getPlainValue
    // agree here.
    gain.setValue(0.25f);
    EXPECT_FLOAT_EQ(gain.getValue(), 2.5f);
    EXPECT_FLOAT_EQ(gain.getPlainValue(), 2.5f);
    EXPECT_FALSE(gain.isDiscrete());
    // A plain numeric parameter is a single slice, and that slice is marked as the last one.
    EXPECT_EQ(gain.getNumSlices(), 1);
    EXPECT_TRUE(gain.getSlice(0)->isLastSlice());
}

TEST(NumericParameter, UnitLabelFollowsTheNumberAfterOneSpace)
{
    const AudioApplicationParameter level("Input level", ParameterRange(0.0f, 2.0f), "x", "%.2f", 0, 0.5f);
    EXPECT_EQ(text(level.getLabel()), "x");
    EXPECT_EQ(text(level.getText()), "1.00");
    // getText omits the unit, while getTextWithLabel appends it after one space.
    EXPECT_EQ(text(level.getTextWithLabel()), "1.00 x");
    EXPECT_EQ(text(level.getTextWithLabel(1.0f)), "2.00 x");
}

TEST(NumericParameter, TextOfAnotherValueLeavesTheStoredValueAlone)
{
    AudioApplicationParameter volume("Volume", ParameterRange(0.0f, 10.0f), "", "%.2f", 0, 0.5f);
    volume.setValue(0.3f);
    EXPECT_EQ(text(volume.getText()), "3.00");
    // Passing a value formats that value only; the checks below confirm that the stored value and
    // the default are unchanged.
    EXPECT_EQ(text(volume.getText(0.8f)), "8.00");
    EXPECT_FLOAT_EQ(volume.getNormalisedValue(), 0.3f);
    EXPECT_FLOAT_EQ(volume.getDefaultValue(), 0.5f);
}

TEST(NumericParameter, NormalisedValuesAreStoredExactlyAndMapLinearly)
{
    AudioApplicationParameter level("Output level", ParameterRange(0.0f, 2.0f), "x", "%.2f", 0, 0.5f);
    for (float v : {0.0f, 0.1f, 0.25f, 1.0f / 3.0f, 0.5f, 0.999f, 1.0f})
    {
        level.setValue(v);
        // EXPECT_EQ on floats demands bit-exact storage, so setValue must not round or reshape the
        // normalised value.
        EXPECT_EQ(level.getNormalisedValue(), v);
        EXPECT_NEAR(level.getValue(), 2.0f * v, 1e-6f) << v;
    }
}

TEST(NumericParameter, ValuesOutsideTheRangeAreStoredButShownAtTheNearestEnd)
{
    AudioApplicationParameter gain("Gain", ParameterRange(0.0f, 10.0f), "", "%.2f", 0, 0.5f);
    // 1.5 is kept as given, but the plain value and text are clamped to the upper end, 10.
    gain.setValue(1.5f);
    EXPECT_EQ(gain.getNormalisedValue(), 1.5f);
    EXPECT_FLOAT_EQ(gain.getValue(), 10.0f);
    EXPECT_EQ(text(gain.getText()), "10.00");
    gain.setValue(-0.5f);
    EXPECT_FLOAT_EQ(gain.getValue(), 0.0f);
    // NaN is shown at the lower end, 0.
    gain.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(gain.getValue(), 0.0f);
    EXPECT_EQ(text(gain.getTextWithLabel()), "0.00");
}

// ---- Labelled parameters -------------------------------------------------

struct LabelCase
{
    float value;
    const char* expected;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.value << " -> " << c.expected;
}

class OversamplingLabelTest : public ::testing::TestWithParam<LabelCase>
{
protected:
    // Three labels give slices of one third each; the default of 0.5 falls in the middle slice, so
    // it shows "4x".
    AudioApplicationParameter oversampling{"Oversampling", labelsOf({"2x", "4x", "8x"}), 0, 0.5f};
};

TEST_P(OversamplingLabelTest, ValueSelectsItsThird)
{
    const LabelCase& c = GetParam();
    EXPECT_EQ(text(oversampling.getTextWithLabel(c.value)), c.expected) << c.value;
    EXPECT_EQ(text(oversampling.getText(c.value)), c.expected) << c.value;
}

// The largest float below 1/3 still shows "2x", while 1/3 itself shows "4x", so each slice start
// belongs to that slice. The float sum of two thirds already falls in the last slice.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, OversamplingLabelTest,
    ::testing::Values(LabelCase{0.0f, "2x"}, LabelCase{0.33f, "2x"},
                      LabelCase{std::nextafter(1.0f / 3.0f, 0.0f), "2x"}, LabelCase{1.0f / 3.0f, "4x"},
                      LabelCase{0.34f, "4x"}, LabelCase{0.5f, "4x"}, LabelCase{0.66f, "4x"},
                      LabelCase{1.0f / 3.0f + 1.0f / 3.0f, "8x"}, LabelCase{0.67f, "8x"}, LabelCase{1.0f, "8x"}));

TEST_F(OversamplingLabelTest, SlicesTileTheRangeAndOnlyTheLastIncludesItsEnd)
{
    ASSERT_EQ(oversampling.getNumSlices(), 3);
    EXPECT_TRUE(oversampling.isDiscrete());
    // A labelled parameter has no unit label; its text comes from the slices.
    EXPECT_TRUE(oversampling.getLabel().isEmpty());
    EXPECT_EQ(oversampling.getSlice(0)->getStart(), 0.0f);
    // Each slice starts exactly where the previous one ends, so the slices cover 0..1 with no gap
    // or overlap.
    for (int32_t i = 1; i < 3; ++i)
        EXPECT_EQ(oversampling.getSlice(i)->getStart(), oversampling.getSlice(i - 1)->getEnd()) << i;
    EXPECT_EQ(oversampling.getSlice(2)->getEnd(), 1.0f);
    EXPECT_FALSE(oversampling.getSlice(0)->isLastSlice());
    EXPECT_FALSE(oversampling.getSlice(1)->isLastSlice());
    EXPECT_TRUE(oversampling.getSlice(2)->isLastSlice());
    EXPECT_EQ(text(oversampling.getTextWithLabel()), "4x");
}

TEST_F(OversamplingLabelTest, SliceTextsListEveryLabelWhateverTheValue)
{
    oversampling.setValue(0.0f);
    EXPECT_EQ(text(oversampling.getSliceText(0)), "2x");
    EXPECT_EQ(text(oversampling.getSliceText(1)), "4x");
    EXPECT_EQ(text(oversampling.getSliceText(2)), "8x");
    // A slice index outside 0..2 yields empty text rather than failing.
    EXPECT_TRUE(oversampling.getSliceText(3).isEmpty());
    EXPECT_TRUE(oversampling.getSliceText(-1).isEmpty());
}

TEST(LabelledParameter, TwoLabelsSplitAtOneHalf)
{
    // With two labels the split is at 0.5, and 0.5 itself selects the second label. The values
    // -0.1 and 1.1 clamp to the first and last labels.
    const AudioApplicationParameter mode("Mode", labelsOf({"Mono", "Stereo"}), 0, 0.0f);
    EXPECT_EQ(text(mode.getTextWithLabel(0.49f)), "Mono");
    EXPECT_EQ(text(mode.getTextWithLabel(0.5f)), "Stereo");
    EXPECT_EQ(text(mode.getTextWithLabel(1.0f)), "Stereo");
    EXPECT_EQ(text(mode.getTextWithLabel(-0.1f)), "Mono");
    EXPECT_EQ(text(mode.getTextWithLabel(1.1f)), "Stereo");
}

// ---- Switch factory and the product's kinds of parameter ------------------

TEST(SwitchParameter, IsALabelledOffOnParameter)
{
    // createSwitch returns a newly allocated parameter that the unique_ptr owns. It has two slices
    // labelled Off and On, and its flags and default are passed through.
    const std::unique_ptr<AudioApplicationParameter> power(AudioApplicationParameter::createSwitch("Power", 0, 1.0f));
    EXPECT_EQ(text(power->getName()), "Power");
    EXPECT_EQ(power->getFlags(), 0);
    EXPECT_TRUE(power->isDiscrete());
    ASSERT_EQ(power->getNumSlices(), 2);
    EXPECT_EQ(text(power->getSlice(0)->getLabel()), "Off");
    EXPECT_EQ(text(power->getSlice(1)->getLabel()), "On");
    EXPECT_FLOAT_EQ(power->getDefaultValue(), 1.0f);
    EXPECT_EQ(text(power->getTextWithLabel()), "On");
    EXPECT_EQ(text(power->getTextWithLabel(0.49f)), "Off");
    EXPECT_EQ(text(power->getTextWithLabel(0.5f)), "On");

    const std::unique_ptr<AudioApplicationParameter> hidden(AudioApplicationParameter::createSwitch("Hidden", 6, 0.0f));
    // Flags are kept exactly as given, here 6.
    EXPECT_EQ(hidden->getFlags(), 6);
    EXPECT_EQ(text(hidden->getTextWithLabel()), "Off");
}

struct DefaultTextCase
{
    const char* name;
    // Returns a new parameter that the loop below takes ownership of.
    std::function<AudioApplicationParameter*()> make;
    const char* expected;
};

TEST(ProductParameters, DefaultTextsWithLabels)
{
    // Mixes the constructor and the switch factory, and each expected string is the text of the
    // parameter's default value.
    const DefaultTextCase cases[] = {
        {"Input level", [] { return new AudioApplicationParameter("Input level", ParameterRange(0.0f, 2.0f), "x", "%.2f", 0, 0.5f); }, "1.00 x"},
        {"Gain", [] { return new AudioApplicationParameter("Gain", ParameterRange(0.0f, 10.0f), "", "%.2f", 0, 0.5f); }, "5.00"},
        {"Shape", [] { return AudioApplicationParameter::createSwitch("Shape", 0, 0.0f); }, "Off"},
        {"Oversampling", [] { return new AudioApplicationParameter("Oversampling", labelsOf({"2x", "4x", "8x"}), 0, 0.5f); }, "4x"},
        {"Mode", [] { return new AudioApplicationParameter("Mode", labelsOf({"Mono", "Stereo"}), 0, 0.0f); }, "Mono"},
        {"Power", [] { return AudioApplicationParameter::createSwitch("Power", 0, 1.0f); }, "On"},
    };
    for (const DefaultTextCase& c : cases)
    {
        const std::unique_ptr<AudioApplicationParameter> parameter(c.make());
        EXPECT_EQ(text(parameter->getName()), c.name);
        EXPECT_EQ(text(parameter->getTextWithLabel()), c.expected) << c.name;
    }
}

TEST(AudioApplicationParameterFlags, HostTreatment)
{
    const struct
    {
        int32_t flags;
        bool hostNotified;
        bool internal;
    } cases[] = {{0, true, false}, {2, false, false}, {4, true, false}, {6, false, true}};
    for (const auto& c : cases)
    {
        const AudioApplicationParameter p("P", ParameterRange(0.0f, 1.0f), "", "%.2f", c.flags, 0.5f);
        EXPECT_EQ(p.isHostNotified(), c.hostNotified) << c.flags;
        EXPECT_EQ(p.isInternal(), c.internal) << c.flags;
    }
}

// ---- Parameters made of several slices ------------------------------------

TEST(SlicedParameter, EachSliceMapsItsOwnPartAndTheLastIncludesOne)
{
    Array<ParameterRangeSlice<float>*> slices;
    // The slices divide the range as follows: 0..0.5 maps linearly to 0..1 ms, 0.5..0.9 maps to
    // 1..100 ms on SlowStart, and 0.9..1.0 shows "Sync". All three are built with the last-slice
    // flag false.
    slices.add(new NumericParameterRangeSlice<float>(0.0f, 0.5f, false, ParameterRange(0.0f, 1.0f), "ms", "%.1f"));
    slices.add(new NumericParameterRangeSlice<float>(0.5f, 0.9f, false, ParameterRange(1.0f, 100.0f, CurveSlowStart),
                                                     "ms", "%.0f"));
    slices.add(new LabeledParameterRangeSlice<float>(0.9f, 1.0f, false, "Sync"));
    AudioApplicationParameter time("Time", slices, 0, 0.25f);

    EXPECT_TRUE(time.getLabel().isEmpty());
    // Numeric and labelled slices are mixed, so the parameter is not discrete and has no overall
    // unit label.
    EXPECT_FALSE(time.isDiscrete());
    EXPECT_FALSE(time.getSlice(1)->isLastSlice());
    // The third slice was built with the flag false but reports itself as last, so the parameter
    // marks its final slice.
    EXPECT_TRUE(time.getSlice(2)->isLastSlice());

    // The default of 0.25 lies halfway into the first slice: 0.5 of 0..1 is 0.5, shown as "0.5
    // ms".
    EXPECT_FLOAT_EQ(time.getValue(), 0.5f);
    EXPECT_EQ(text(time.getTextWithLabel()), "0.5 ms");
    EXPECT_EQ(text(time.getTextWithLabel(0.5f)), "1 ms"); // a shared bound belongs to the next slice
    // 0.7 lies halfway into 0.5..0.9. SlowStart at 0.5 gives 0.1, so the value is 1 + 99 × 0.1 =
    // 10.9, which "%.0f" shows as "11 ms".
    EXPECT_EQ(text(time.getTextWithLabel(0.7f)), "11 ms");
    EXPECT_EQ(text(time.getTextWithLabel(0.9f)), "Sync");
    EXPECT_EQ(text(time.getTextWithLabel(1.0f)), "Sync");
    time.setValue(0.7f);
    EXPECT_NEAR(time.getValue(), 1.0f + 99.0f * 0.1f, 1e-4f);
}

TEST(RangeSlice, ComparesBoundsAndRangeButNotLabel)
{
    const NumericParameterRangeSlice<float> a(0.0f, 1.0f, true, ParameterRange(0.0f, 10.0f), "dB", "%.2f");
    const NumericParameterRangeSlice<float> b(0.0f, 1.0f, true, ParameterRange(0.0f, 10.0f), "Hz", "%.1f");
    const LabeledParameterRangeSlice<float> labelled(0.0f, 1.0f, true, "On");
    const NumericParameterRangeSlice<float> unitRange(0.0f, 1.0f, true, ParameterRange(0.0f, 1.0f), "", "%.2f");
    // Slices that differ only in unit label and format still compare equal.
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.differs(b));
    // A labelled slice compares equal to a numeric slice on a linear 0..1 range with the same
    // bounds.
    EXPECT_TRUE(labelled.equals(unitRange));

    const NumericParameterRangeSlice<float> curved(0.0f, 1.0f, true, ParameterRange(0.0f, 10.0f, CurveFastStart), "dB",
                                                   "%.2f");
    const NumericParameterRangeSlice<float> notLast(0.0f, 1.0f, false, ParameterRange(0.0f, 10.0f), "dB", "%.2f");
    const NumericParameterRangeSlice<float> flagged(0.0f, 1.0f, true, ParameterRange(0.0f, 10.0f, CurveLinear, false),
                                                    "dB", "%.2f");
    // Changing the curve, the last-slice flag or the fourth ParameterRange argument makes slices
    // differ.
    EXPECT_TRUE(a.differs(curved));
    EXPECT_TRUE(a.differs(notLast));
    EXPECT_TRUE(a.differs(flagged));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NumericParameterRangeSlice<float> broken(0.0f, 1.0f, true, ParameterRange(nan, 10.0f), "", "%.2f");
    // A NaN bound makes a slice unequal to itself, which shows that bounds are compared with plain
    // float equality.
    EXPECT_FALSE(broken.equals(broken));
}

} // namespace
} // namespace tarvex
