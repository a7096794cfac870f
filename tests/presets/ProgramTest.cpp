/*
 * Tests Program: a name, a model, a fixed list of parameter records (name, value, stored value,
 * range) and metadata keys with stored values. Setters mark the program modified only on a real
 * change; store makes the current values the stored ones and revert brings them back. fromJSON
 * reads values by parameter name into existing records and existing metadata keys only, clamping
 * them to 0 to 1, and toJSON writes six-decimal values. Fixed cases pin down the order in which
 * reading checks and applies each member, and random trees check that reading never crashes, grows
 * the program or leaves a value outside 0 to 1.
 */
#include "core/JSON.h"
#include "presets/Program.h"
#include "tests/presets/RandomVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace tarvex {
namespace {

// Turns a String into std::string so GoogleTest can compare it and print it on failure.
std::string text(const String& s) { return s.toStdString(); }

// Serialises the whole program to text so tests compare every member in one string.
std::string toText(const Program& program)
{
    Variant out(Variant::TypeObject);
    program.toJSON(out);
    return text(JSON::toText(out));
}

// A literal that does not parse fails the test here, naming the text, so a broken case cannot pass
// for a reader result.
Variant parsed(const char* json)
{
    Variant v;
    const Result r = JSON::parse(String(json), v);
    EXPECT_TRUE(r.isOK()) << r.getMessage() << " in " << json;
    return v;
}

// Gain 0.25, Power 0.75, metadata "Skin" = "Dark", model "Old", name "Start".
Program makeProgram()
{
    Program p("Start", 2, "Old");
    p.setParameterName(0, "Gain");
    p.setParameterName(1, "Power");
    p.setValue(0, 0.25f);
    p.setValue(1, 0.75f);
    p.putMetadata("Skin", Variant("Dark"));
    // Storing last makes these values and "Dark" the stored ones, so the program starts unmodified
    // and revert returns to them.
    p.store();
    return p;
}

TEST(Program, NewProgramHasNumberedRecordsAtHalf)
{
    const Program p("Init", 3, "Tarvex");
    ASSERT_EQ(p.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const ParametricComponent::Parameter* record = p.getParameter(i);
        ASSERT_NE(record, nullptr);
        // A new record is named "Parameter " plus its index, e.g. "Parameter 2", with value and
        // stored value 0.5 and a linear 0 to 1 range.
        EXPECT_EQ(text(record->name), "Parameter " + std::to_string(i));
        EXPECT_EQ(record->value, 0.5f);
        EXPECT_EQ(record->storedValue, 0.5f);
        EXPECT_TRUE(record->range.equals(ParameterRange(0.0f, 1.0f, CurveLinear, true, true)));
    }
    EXPECT_TRUE(p.getMetadata().isEmpty());
    EXPECT_EQ(p.getMetadata().getBucketCount(), 16);
    EXPECT_EQ(text(p.getName()), "Init");
    EXPECT_EQ(text(p.getModel()), "Tarvex");
    EXPECT_FALSE(p.isModified());
}

TEST(Program, ValueSettersSetModifiedOnlyOnRealChange)
{
    Program p = makeProgram();
    // Setting an equal value, or a parameter name or metadata key the program lacks, is not a
    // change.
    p.setValue(0, 0.25f);
    p.setMetadataValue("Skin", Variant("Dark"));
    p.setValue("Nobody", 0.1f);
    p.setMetadataValue("Nobody", Variant(1));
    EXPECT_FALSE(p.isModified());

    p.setValue("Power", 0.1f);
    EXPECT_TRUE(p.isModified());
    EXPECT_EQ(p.getValue(1), 0.1f);

    p.store();
    EXPECT_FALSE(p.isModified());
    // NaN never compares equal to the old value, so it is always counted as a change.
    p.setValue(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(p.isModified()) << "a NaN always counts as a change";

    p.store();
    p.setMetadataValue("Skin", Variant("Light"));
    EXPECT_TRUE(p.isModified());
    // setMetadataValue only changes existing keys; only putMetadata adds one.
    EXPECT_FALSE(p.hasMetadata("Nobody")) << "setting never adds keys";
}

TEST(Program, RevertRestoresStoredValuesAndClearsModified)
{
    // Revert must restore both values and metadata whether or not it notifies.
    for (bool notify : {false, true})
    {
        Program p = makeProgram();
        p.setValue(0, 0.9f);
        p.setMetadataValue("Skin", Variant("Light"));
        p.revert(notify);
        EXPECT_EQ(p.getValue(0), 0.25f) << notify;
        EXPECT_EQ(text(p.getMetadataValue("Skin").getString()), "Dark") << notify;
        EXPECT_FALSE(p.isModified()) << notify;
    }
}

TEST(Program, CopiesAreDeepAndNotModified)
{
    Program source = makeProgram();
    source.setValue(0, 0.5f);
    ASSERT_TRUE(source.isModified());

    Program copy(source);
    // A copy of a modified source is itself unmodified, though its text equals the source's.
    EXPECT_FALSE(copy.isModified());
    EXPECT_EQ(toText(copy), toText(source));

    Program assigned("Other", 5, "Else");
    assigned.setValue(4, 0.0f);
    // Assignment replaces all five records with the source's two.
    assigned = source;
    EXPECT_FALSE(assigned.isModified());
    EXPECT_EQ(assigned.getNumParameters(), 2);
    EXPECT_EQ(toText(assigned), toText(source));

    // Changing the copy's value and metadata must leave the source untouched.
    copy.setValue(0, 0.125f);
    copy.setMetadataValue("Skin", Variant("Red"));
    EXPECT_EQ(source.getValue(0), 0.5f);
    EXPECT_EQ(text(source.getMetadataValue("Skin").getString()), "Dark");

    Program& self = assigned;
    // Self-assignment must keep the program as it was.
    assigned = self;
    EXPECT_EQ(toText(assigned), toText(source));
}

TEST(Program, IndicesOutsideTheRecordsAreIgnored)
{
    Program p = makeProgram();
    const std::string before = toText(p);
    // -1, 2 (equal to the record count) and 1000 are all outside the records; each setter must do
    // nothing and each getter return 0 or nullptr.
    for (int index : {-1, 2, 1000})
    {
        p.setValue(index, 0.1f);
        p.setStoredValue(index, 0.1f);
        p.setRange(index, ParameterRange(0.0f, 10.0f));
        p.setPlainValue(index, 3.0f);
        p.setParameterName(index, "X");
        p.replaceParameter(index, "X", 0.1f, ParameterRange());
        EXPECT_EQ(p.getParameter(index), nullptr);
        EXPECT_EQ(p.getValue(index), 0.0f);
        EXPECT_EQ(p.getPlainValue(index), 0.0f);
    }
    EXPECT_EQ(toText(p), before);
    EXPECT_FALSE(p.isModified());
    // A missing metadata key reads as a null Variant.
    EXPECT_TRUE(p.getMetadataValue("Nobody").isNull());
}

TEST(Program, TakeValuesFromKeepsOwnRecordsAndKeys)
{
    Program target = makeProgram();
    target.setRange(1, ParameterRange(-10.0f, 10.0f));
    target.setValue(0, 0.9f);

    Program shorter("Loaded", 1, "Another");
    shorter.setValue(0, 0.125f);
    shorter.putMetadata("Skin", Variant("Blue"));
    shorter.putMetadata("Extra", Variant(7));

    // Values pass by index: the source's "Parameter 0" gives 0.125 to "Gain"; index 1, which the
    // source lacks, keeps 0.75.
    target.takeValuesFrom(shorter);
    EXPECT_EQ(target.getNumParameters(), 2);
    EXPECT_EQ(target.getValue(0), 0.125f);
    EXPECT_EQ(target.getValue(1), 0.75f) << "a record the source lacks keeps its value";
    EXPECT_EQ(text(target.getParameter(0)->name), "Gain");
    // The target keeps its own names and ranges; only values, metadata of keys it already has,
    // name and model come from the source.
    EXPECT_EQ(target.getRange(1).minimum, -10.0f);
    EXPECT_EQ(text(target.getMetadataValue("Skin").getString()), "Blue");
    EXPECT_FALSE(target.hasMetadata("Extra"));
    EXPECT_EQ(text(target.getName()), "Loaded");
    EXPECT_EQ(text(target.getModel()), "Another");
    // Taken values become stored values, so the target is not modified.
    EXPECT_FALSE(target.isModified());
}

// ---- JSON form -------------------------------------------------------------

TEST(ProgramJSON, WritesModelNameParametersAndMetadataOnlyWhenPresent)
{
    Program p("Lead", 2, "Tarvex");
    p.setParameterName(0, "Gain");
    p.setParameterName(1, "Power");
    p.setValue(1, 1.0f);
    EXPECT_EQ(toText(p),
              R"({ "Model" : "Tarvex", "Name" : "Lead", "Parameters" : [ { "Gain" : 0.500000 }, { "Power" : 1.000000 } ] })");

    p.setValue(0, 0.0f);
    p.putMetadata("Skin", Variant("Dark"));
    // Zero is written as 0, not 0.000000; "Metadata" appears only once a key exists.
    EXPECT_EQ(toText(p), R"({ "Model" : "Tarvex", "Name" : "Lead", "Parameters" : [ { "Gain" : 0 }, )"
                         R"({ "Power" : 1.000000 } ], "Metadata" : { "Skin" : "Dark" } })");

    const Program unnamed(String(), 0, String());
    // Empty name and model are written as null, and no records as an empty array.
    EXPECT_EQ(toText(unnamed), R"({ "Model" : null, "Name" : null, "Parameters" : [  ] })");
}

// One reading case: its input, the expected Result message and the values expected afterwards.
struct ReadCase
{
    const char* what;
    const char* json;
    const char* message; // "OK" for success
    float gain;
    float power;
    const char* name;
    const char* model;
    const char* skin;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ProgramRead : public ::testing::TestWithParam<ReadCase>
{
};

// Starting from makeProgram(): Gain 0.25, Power 0.75, "Start", "Old", Skin "Dark".
TEST_P(ProgramRead, FollowsTheReadingRules)
{
    const ReadCase& c = GetParam();
    Program p = makeProgram();
    const Result r = p.fromJSON(parsed(c.json));
    EXPECT_EQ(r.isOK(), std::string(c.message) == "OK");
    EXPECT_EQ(text(r.getMessage()), c.message);
    EXPECT_FLOAT_EQ(p.getValue(0), c.gain);
    EXPECT_FLOAT_EQ(p.getValue(1), c.power);
    EXPECT_EQ(text(p.getName()), c.name);
    EXPECT_EQ(text(p.getModel()), c.model);
    EXPECT_EQ(text(p.getMetadataValue("Skin").getString()), c.skin);
    EXPECT_EQ(p.getNumParameters(), 2);
    // Reading never adds or removes metadata keys, so makeProgram's single key remains.
    EXPECT_EQ(p.getMetadata().size(), 1) << "reading never adds keys";
    if (r.isOK())
    {
        EXPECT_FALSE(p.isModified());
        // A read value is also the stored value.
        EXPECT_FLOAT_EQ(p.getStoredValue(0), c.gain);
    }
}

// Reading checks the root, then the name, then the parameters array; the model is taken before the
// parameters check, while the name is taken only after it. A metadata failure comes after the
// parameters and the name were applied. Values are clamped to 0 to 1, a later duplicate wins, only
// an element's first member counts, and non-numeric values or unknown names are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRead,
    ::testing::Values(
        ReadCase{"root is an array", "[ 1 ]", "JSON root is not an Object.", 0.25f, 0.75f, "Start", "Old", "Dark"},
        ReadCase{"no name", R"({ "Model" : "M", "Parameters" : [ ] })", "Program Name not valid.", 0.25f, 0.75f,
                 "Start", "Old", "Dark"},
        ReadCase{"name is a number", R"({ "Name" : 3, "Parameters" : [ ] })", "Program Name not valid.", 0.25f,
                 0.75f, "Start", "Old", "Dark"},
        ReadCase{"no parameters: model taken, name not", R"({ "Name" : "N", "Model" : "M" })",
                 "Parameters array not valid.", 0.25f, 0.75f, "Start", "M", "Dark"},
        ReadCase{"parameters is an object", R"({ "Name" : "N", "Parameters" : { "Gain" : 1 } })",
                 "Parameters array not valid.", 0.25f, 0.75f, "Start", "Old", "Dark"},
        ReadCase{"model not a string is kept", R"({ "Name" : "N", "Model" : 5, "Parameters" : [ ] })", "OK", 0.25f,
                 0.75f, "N", "Old", "Dark"},
        ReadCase{"values by name, in any order", R"({ "Name" : "N", "Model" : "M", "Parameters" : [ { "Power" : 0.1 }, { "Gain" : 0.9 } ] })",
                 "OK", 0.9f, 0.1f, "N", "M", "Dark"},
        ReadCase{"a name given twice takes the later value",
                 R"({ "Name" : "N", "Parameters" : [ { "Gain" : 0.1 }, { "Gain" : 0.6 } ] })", "OK", 0.6f, 0.75f,
                 "N", "Old", "Dark"},
        ReadCase{"an element with two members uses the first",
                 R"({ "Name" : "N", "Parameters" : [ { "Gain" : 0.1, "Power" : 0.2 } ] })", "OK", 0.1f, 0.75f, "N",
                 "Old", "Dark"},
        ReadCase{"non-numeric values are ignored",
                 R"({ "Name" : "N", "Parameters" : [ { "Gain" : "0.1" }, { "Gain" : true }, { "Power" : null }, { "Power" : [ 1 ] }, { "Power" : { } } ] })",
                 "OK", 0.25f, 0.75f, "N", "Old", "Dark"},
        ReadCase{"non-objects and unknown keys are skipped",
                 R"({ "Name" : "N", "Parameters" : [ 1, "Gain", null, [ 0.1 ], { "Volume" : 0.1 }, { "Power" : 0.2 } ] })",
                 "OK", 0.25f, 0.2f, "N", "Old", "Dark"},
        ReadCase{"integers are values", R"({ "Name" : "N", "Parameters" : [ { "Gain" : 0 }, { "Power" : 1 } ] })",
                 "OK", 0.0f, 1.0f, "N", "Old", "Dark"},
        ReadCase{"values outside 0 to 1 are clamped",
                 R"({ "Name" : "N", "Parameters" : [ { "Gain" : -3 }, { "Power" : 1.0e300 } ] })", "OK", 0.0f, 1.0f,
                 "N", "Old", "Dark"},
        ReadCase{"metadata null is accepted", R"({ "Name" : "N", "Parameters" : [ { "Gain" : 0.1 } ], "Metadata" : null })",
                 "OK", 0.1f, 0.75f, "N", "Old", "Dark"},
        ReadCase{"metadata array fails after the parameters were applied",
                 R"({ "Name" : "N", "Parameters" : [ { "Gain" : 0.1 } ], "Metadata" : [ ] })",
                 "Metadata object not valid.", 0.1f, 0.75f, "N", "Old", "Dark"},
        ReadCase{"metadata string fails", R"({ "Name" : "N", "Parameters" : [ ], "Metadata" : "Skin" })",
                 "Metadata object not valid.", 0.25f, 0.75f, "N", "Old", "Dark"},
        ReadCase{"metadata of known keys only",
                 R"({ "Name" : "N", "Parameters" : [ ], "Metadata" : { "Skin" : "Light", "Extra" : 1 } })", "OK",
                 0.25f, 0.75f, "N", "Old", "Light"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ProgramJSON, SuccessfulReadClearsModifiedAndStoresMetadata)
{
    Program p = makeProgram();
    p.setValue(1, 0.5f);
    ASSERT_TRUE(p.isModified());
    ASSERT_TRUE(p.fromJSON(parsed(R"({ "Name" : "N", "Parameters" : [ ], "Metadata" : { "Skin" : 4 } })")).isOK());
    EXPECT_FALSE(p.isModified());
    p.revert(false);
    // The read value 4 for "Skin" survives revert, so it became the stored value although it is
    // not a string.
    EXPECT_EQ(p.getMetadataValue("Skin"), Variant(4)) << "a read metadata value is also its stored value";
}

TEST(ProgramJSON, ValuesRoundTripThroughSixDecimals)
{
    Program p("P", 1, "M");
    p.setValue(0, 0.7f);
    // 0.7 is written with six decimals.
    EXPECT_NE(toText(p).find("{ \"Parameter 0\" : 0.700000 }"), std::string::npos) << toText(p);

    p.setValue(0, 5e-07f);
    // Small values such as 5e-07 are written in exponent form.
    EXPECT_NE(toText(p).find("{ \"Parameter 0\" : 5.000000e-07 }"), std::string::npos) << toText(p);

    // Every float on a fine grid comes back within half a unit of the sixth decimal.
    for (int i = 0; i <= 2000; ++i)
    {
        // The grid is i / 1999 for i below 2000, plus 5e-07 at i = 2000; the tolerance 5e-7 is
        // half of the sixth decimal's unit.
        const float value = i == 2000 ? 5e-07f : static_cast<float>(i) / 1999.0f;
        Program source("P", 1, "M");
        source.setValue(0, value);
        Variant tree;
        ASSERT_TRUE(JSON::parse(String(toText(source).c_str()), tree).isOK());
        Program read("P", 1, "M");
        ASSERT_TRUE(read.fromJSON(tree).isOK());
        EXPECT_NEAR(read.getValue(0), value, 5e-7f) << value;
        // These four values must come back exactly.
        if (value == 0.7f || value == 5e-07f || value == 0.0f || value == 1.0f)
        {
            EXPECT_EQ(read.getValue(0), value);
        }
    }
    Program read("P", 1, "M");
    // Text written by hand with six decimals reads back to the same float as 0.7f.
    ASSERT_TRUE(read.fromJSON(parsed(R"({ "Name" : "P", "Parameters" : [ { "Parameter 0" : 0.700000 } ] })")).isOK());
    EXPECT_EQ(read.getValue(0), 0.7f);
}

TEST(ProgramJSON, NonFiniteValuesAreWrittenAsReadableNumbers)
{
    Program p("P", 3, "M");
    p.setValue(0, std::numeric_limits<float>::quiet_NaN());
    p.setValue(1, std::numeric_limits<float>::infinity());
    p.setValue(2, -std::numeric_limits<float>::infinity());
    // NaN and minus infinity are written as 0 and plus infinity as 1.000000, all readable numbers.
    EXPECT_EQ(toText(p), R"({ "Model" : "M", "Name" : "P", "Parameters" : [ { "Parameter 0" : 0 }, )"
                         R"({ "Parameter 1" : 1.000000 }, { "Parameter 2" : 0 } ] })");
}

// Trees no writer makes: every reading must end in a Result, without a crash
// and without growing the program.
TEST(ProgramJSON, ArbitraryTreesNeverBreakTheReader)
{
    Program p = makeProgram();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    Variant odd(Variant::TypeObject);
    odd.setMember("Name", Variant("N"));
    Variant values(Variant::TypeArray);
    // Every Gain element is read in turn, so the value left is the last one's.
    for (double d : {nan, inf, -inf, 1e300, -1e300, 5e-324})
    {
        Variant element(Variant::TypeObject);
        element.getObject().add(NamedVariant("Gain", Variant(d)));
        values.getArray().add(element);
    }
    Variant unnamed(Variant::TypeObject);
    // Members with a null or empty name match no record, and an object without members is skipped.
    unnamed.getObject().add(NamedVariant(String(), Variant(0.1)));
    values.getArray().add(unnamed);
    Variant emptyName(Variant::TypeObject);
    emptyName.getObject().add(NamedVariant(String(""), Variant(0.1)));
    values.getArray().add(emptyName);
    values.getArray().add(Variant(Variant::TypeObject)); // no members at all
    odd.setMember("Parameters", values);
    Variant metadata(Variant::TypeObject);
    // A metadata member with a null name is not a key of the program, so the count stays 1.
    metadata.getObject().add(NamedVariant(String(), Variant(1)));
    odd.setMember("Metadata", metadata);
    ASSERT_TRUE(p.fromJSON(odd).isOK());
    EXPECT_EQ(p.getValue(0), 0.0f) << "the last finite value, 5e-324, narrows to 0";
    EXPECT_EQ(p.getMetadata().size(), 1);

    // A large array of elements that are all skipped.
    Variant large(Variant::TypeObject);
    large.setMember("Name", Variant("N"));
    Variant many(Variant::TypeArray);
    // 200000 integers, none of them an object, so every element is skipped and the read still
    // succeeds.
    for (int i = 0; i < 200000; ++i)
        many.getArray().add(Variant(i));
    large.setMember("Parameters", many);
    EXPECT_TRUE(p.fromJSON(large).isOK());

    testing_support::RandomVariant random(20240611u);
    for (int i = 0; i < 3000; ++i)
    {
        const Variant tree = i % 2 == 0 ? random.makeProgramLike(3) : random.make(4);
        Program target = makeProgram();
        const Result r = target.fromJSON(tree);
        // A failure must carry a message, and neither outcome may change the record count, the
        // metadata count or the 0 to 1 range of any value.
        EXPECT_TRUE(r.isOK() || r.getMessage().hasText());
        ASSERT_EQ(target.getNumParameters(), 2);
        ASSERT_EQ(target.getMetadata().size(), 1);
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(target.getValue(k) >= 0.0f && target.getValue(k) <= 1.0f) << "value " << target.getValue(k);
    }
}

} // namespace
} // namespace tarvex
