/*
 * Tests ProgramBank, a named list of Programs tied to an AudioApplicationDescriptor, with a
 * separate default program and a current program index. The fixture builds a two-parameter
 * descriptor and helper banks from which the tests start. Writing is checked by comparing whole
 * JSON texts. Reading goes from parsed Variant trees into fromJSON: fixed malformed inputs must
 * fail with their own message and leave the bank unchanged, invalid program elements are skipped,
 * and thousands of random trees must never break the reader.
 */
#include "core/JSON.h"
#include "framework/AudioApplicationDescriptor.h"
#include "presets/ProgramBank.h"
#include "tests/presets/RandomVariant.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tarvex {
namespace {

// Turns a String into std::string so GoogleTest can compare it and print it on failure.
std::string text(const String& s) { return s.toStdString(); }

// Writes any JSON::Convertible into an object Variant and then into text, so one string comparison
// covers names, values, order and metadata at once.
std::string toText(const JSON::Convertible& item)
{
    Variant out(Variant::TypeObject);
    item.toJSON(out);
    return text(JSON::toText(out));
}

// A literal that does not parse fails the test here, naming the text, so a broken case cannot pass
// for a reader result.
Variant parsed(const std::string& json)
{
    Variant v;
    const Result r = JSON::parse(String(json.c_str()), v);
    EXPECT_TRUE(r.isOK()) << r.getMessage() << " in " << json;
    return v;
}

// Tarvex by Corvane Rudu, version 1000, with the parameters Gain and Power.
class ProgramBankTest : public ::testing::Test
{
protected:
    ProgramBankTest()
    {
        descriptor.setName("Tarvex");
        descriptor.setVendor("Corvane Rudu");
        // The bank writes this number in its Application object as "1.0.0", as
        // WritesTheBankFileLineAndTheProgramState checks.
        descriptor.setVersion(1000);
        descriptor.setNumParameters(2);
    }

    // As the application core leaves a new bank once it has installed
    // Gain (default 0.5) and Power (default 1.0).
    ProgramBank makeBank()
    {
        ProgramBank bank("Default", descriptor);
        bank.setParameterName(0, "Gain");
        bank.setParameterName(1, "Power");
        // Program 0 of a new bank is a separate copy of the default program, so Power must be set
        // on both to leave them alike.
        bank.getDefaultProgram().setValue(1, 1.0f);
        bank.getProgram(0)->setValue(1, 1.0f);
        return bank;
    }

    // Three programs "A", "B", "C" with Gain 0.1, 0.2, 0.3; "B" carries metadata.
    ProgramBank makeBankOfThree()
    {
        ProgramBank bank = makeBank();
        // The copy of the default program is removed so the bank holds exactly the three programs
        // built below.
        bank.getPrograms().clear();
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            // Each program starts as a copy of the default, so it has its records, names and Power
            // 1.0; Gain is then 0.1, 0.2 and 0.3 for i = 0, 1, 2.
            Program p = bank.getDefaultProgram();
            p.setName(names[i]);
            p.setValue(0, 0.1f * static_cast<float>(i + 1));
            if (i == 1)
                p.putMetadata("Skin", Variant("Dark"));
            bank.addOrReplaceProgram(p);
        }
        // Index 2 ("C") differs from a new bank's 0, so tests can tell a kept or restored index
        // from a reset one.
        bank.setCurrentProgramIndex(2);
        return bank;
    }

    // The bank refers to this object rather than to a copy (the address check in
    // NewBankHoldsOneCopyOfTheDefaultProgram), so it must outlive every bank built from it.
    AudioApplicationDescriptor descriptor;
};

// The JSON of makeBank's program 0: each parameter is a one-member object in index order, with six
// decimals.
const char* const workedExampleProgram =
    R"({ "Model" : "Tarvex", "Name" : "Default", "Parameters" : [ { "Gain" : 0.500000 }, { "Power" : 1.000000 } ] })";

TEST_F(ProgramBankTest, NewBankHoldsOneCopyOfTheDefaultProgram)
{
    const ProgramBank bank("Default", descriptor);
    ASSERT_EQ(bank.getNumPrograms(), 1);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 0);
    EXPECT_EQ(text(bank.getName()), "Default");
    EXPECT_EQ(&bank.getDescriptor(), &descriptor);
    const Program& defaults = bank.getDefaultProgram();
    EXPECT_EQ(text(defaults.getName()), "Default");
    EXPECT_EQ(text(defaults.getModel()), "Tarvex");
    EXPECT_EQ(defaults.getNumParameters(), 2);
    EXPECT_EQ(toText(*bank.getProgram(0)), toText(defaults));
    // Equal text but a different address: the bank owns its own copy of the default program.
    EXPECT_NE(bank.getProgram(0), &defaults);
    // Indices outside the list give nullptr instead of failing.
    EXPECT_EQ(bank.getProgram(1), nullptr);
    EXPECT_EQ(bank.getProgram(-1), nullptr);
}

TEST_F(ProgramBankTest, WritesTheBankFileLineAndTheProgramState)
{
    const ProgramBank bank = makeBank();
    // The bank's "Default Program" member holds the current program index, 0 here.
    EXPECT_EQ(toText(bank), std::string(R"({ "Name" : "Default", "Application" : { "Name" : "Tarvex", )"
                                        R"("Vendor" : "Corvane Rudu", "Version" : "1.0.0" }, "Programs" : [ )")
                                + workedExampleProgram + R"( ], "Default Program" : 0 })");
    EXPECT_EQ(toText(*bank.getProgram(0)), workedExampleProgram);
}

TEST_F(ProgramBankTest, ParameterNamesReachEveryProgramAndTheDefault)
{
    ProgramBank bank = makeBankOfThree();
    bank.setParameterName(1, "Level");
    // Index 5 is past the two records and is ignored; no record is added, as the count check below
    // shows.
    bank.setParameterName(5, "Nothing");
    EXPECT_EQ(text(bank.getDefaultProgram().getParameter(1)->name), "Level");
    for (int i = 0; i < bank.getNumPrograms(); ++i)
    {
        EXPECT_EQ(text(bank.getProgram(i)->getParameter(0)->name), "Gain");
        EXPECT_EQ(text(bank.getProgram(i)->getParameter(1)->name), "Level");
        EXPECT_EQ(bank.getProgram(i)->getNumParameters(), 2);
    }
}

TEST_F(ProgramBankTest, RoundTripRestoresProgramsMetadataAndCurrentIndex)
{
    const ProgramBank source = makeBankOfThree();
    ProgramBank read = makeBank();
    // Reading starts each program from a copy of the default program, so "A" and "C" take this
    // "Plain" while "B"'s written "Dark" replaces it.
    read.getDefaultProgram().putMetadata("Skin", Variant("Plain"));
    const Result r = read.fromJSON(parsed(toText(source)));
    ASSERT_TRUE(r.isOK()) << r.getMessage();
    EXPECT_EQ(text(r.getMessage()), "OK");
    ASSERT_EQ(read.getNumPrograms(), 3);
    EXPECT_EQ(read.getCurrentProgramIndex(), 2);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(text(read.getProgram(i)->getName()), text(source.getProgram(i)->getName()));
        EXPECT_EQ(read.getProgram(i)->getValue(0), source.getProgram(i)->getValue(0));
        // Read values become stored values, so no read program counts as modified.
        EXPECT_FALSE(read.getProgram(i)->isModified());
    }
    // Keys come from the default program; "B" wrote its value for it.
    EXPECT_EQ(text(read.getProgram(1)->getMetadataValue("Skin").getString()), "Dark");
    EXPECT_EQ(text(read.getProgram(0)->getMetadataValue("Skin").getString()), "Plain");
}

TEST_F(ProgramBankTest, CopiesAreDeep)
{
    const ProgramBank source = makeBankOfThree();
    ProgramBank copy(source);
    ProgramBank assigned = makeBank();
    assigned = source;
    // The copy constructor and the assignment are checked alike; both changes below must leave
    // source at 0.1 and 0.5.
    for (ProgramBank* bank : {&copy, &assigned})
    {
        EXPECT_EQ(toText(*bank), toText(source));
        EXPECT_EQ(bank->getCurrentProgramIndex(), 2);
        EXPECT_NE(bank->getProgram(0), source.getProgram(0));
        bank->getProgram(0)->setValue(0, 0.9f);
        bank->getDefaultProgram().setValue(0, 0.9f);
    }
    EXPECT_FLOAT_EQ(source.getProgram(0)->getValue(0), 0.1f);
    EXPECT_FLOAT_EQ(source.getDefaultProgram().getValue(0), 0.5f);

    ProgramBank& self = assigned;
    // Self-assignment through a reference must keep the three programs.
    assigned = self;
    EXPECT_EQ(assigned.getNumPrograms(), 3);
}

TEST_F(ProgramBankTest, AddOrReplaceProgramKeepsPlaceOfTheSameName)
{
    ProgramBank bank = makeBankOfThree();
    Program replacement = bank.getDefaultProgram();
    replacement.setName("B");
    replacement.setValue(0, 0.9f);
    // A program named like an existing one replaces it in place and returns that index, 1 here;
    // the bank stores a copy, not the argument.
    EXPECT_EQ(bank.addOrReplaceProgram(replacement), 1);
    ASSERT_EQ(bank.getNumPrograms(), 3);
    EXPECT_EQ(text(bank.getProgram(1)->getName()), "B");
    EXPECT_EQ(bank.getProgram(1)->getValue(0), 0.9f);
    EXPECT_NE(bank.getProgram(1), &replacement);
    EXPECT_EQ(text(bank.getProgram(2)->getName()), "C");

    // A program of the bank given back under its own name replaces itself.
    EXPECT_EQ(bank.addOrReplaceProgram(*bank.getProgram(2)), 2);
    EXPECT_EQ(text(bank.getProgram(2)->getName()), "C");

    replacement.setName("D");
    // A new name is appended, so "D" gets index 3.
    EXPECT_EQ(bank.addOrReplaceProgram(replacement), 3);
    EXPECT_EQ(text(bank.getProgram(3)->getName()), "D");
}

struct BankReadCase
{
    const char* what;
    std::string json;
    const char* message;
};

void PrintTo(const BankReadCase& c, std::ostream* os) { *os << c.what; }

class ProgramBankRead : public ProgramBankTest, public ::testing::WithParamInterface<BankReadCase>
{
};

// Builds bank JSON text, leaving out each member whose argument is empty; arguments go in as raw
// JSON, so a case can pass null, a number or a string; "Default Program" is always 0.
std::string bankWith(const std::string& name, const std::string& application, const std::string& programs)
{
    std::string json = "{ ";
    if (!name.empty())
        json += R"("Name" : )" + name + ", ";
    if (!application.empty())
        json += R"("Application" : )" + application + ", ";
    if (!programs.empty())
        json += R"("Programs" : )" + programs + ", ";
    return json + R"("Default Program" : 0 })";
}

// Vendor and version differ from the descriptor, yet the cases using this object fail on other
// members, so neither is what makes them fail.
const std::string app = R"({ "Name" : "Tarvex", "Vendor" : "Elsewhere", "Version" : "9" })";

// Every failure leaves the bank exactly as it was.
TEST_P(ProgramBankRead, FailsWithItsMessageAndChangesNothing)
{
    const BankReadCase& c = GetParam();
    ProgramBank bank = makeBankOfThree();
    const std::string before = toText(bank);
    const Result r = bank.fromJSON(parsed(c.json));
    EXPECT_FALSE(r.isOK());
    EXPECT_EQ(text(r.getMessage()), c.message);
    EXPECT_EQ(toText(bank), before);
    // A failed read also keeps the current index.
    EXPECT_EQ(bank.getCurrentProgramIndex(), 2);
}

// Names are case numbers because the labels hold spaces, which GoogleTest does not accept in test
// names; the name match is case-sensitive ("tarvex" fails).
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramBankRead,
    ::testing::Values(
        BankReadCase{"root is an array", "[ { } ]", "JSON root is not an Object."},
        BankReadCase{"no name", bankWith("", app, "[ ]"), "Program Bank Name not valid."},
        BankReadCase{"name is null", bankWith("null", app, "[ ]"), "Program Bank Name not valid."},
        BankReadCase{"no application", bankWith("\"B\"", "", "[ ]"), "Application object not present."},
        BankReadCase{"application is a string", bankWith("\"B\"", "\"Tarvex\"", "[ ]"),
                     "Application object not present."},
        BankReadCase{"application without name", bankWith("\"B\"", R"({ "Vendor" : "Corvane Rudu" })", "[ ]"),
                     "Application name not valid."},
        BankReadCase{"application name is a number", bankWith("\"B\"", R"({ "Name" : 1 })", "[ ]"),
                     "Application name not valid."},
        BankReadCase{"application name in other letter case", bankWith("\"B\"", R"({ "Name" : "tarvex" })", "[ ]"),
                     "Application name doesn't match."},
        BankReadCase{"another application", bankWith("\"B\"", R"({ "Name" : "Tarvex2" })", "[ ]"),
                     "Application name doesn't match."},
        BankReadCase{"no programs", bankWith("\"B\"", app, ""), "Programs not found."},
        BankReadCase{"programs is an object", bankWith("\"B\"", app, "{ }"), "Programs not found."}),
    [](const ::testing::TestParamInfo<BankReadCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ProgramBankTest, InvalidProgramElementsAreSkipped)
{
    ProgramBank bank = makeBankOfThree();
    // Each element breaks a program rule: not an object, no name, a non-string name, no
    // parameters, or metadata that is not an object.
    const Result r = bank.fromJSON(parsed(
        R"({ "Name" : "Loaded", "Application" : { "Name" : "Tarvex" }, "Programs" : [ 1, "P", null, [ ], { }, )"
        R"({ "Parameters" : [ ] }, { "Name" : 5, "Parameters" : [ ] }, { "Name" : "NoValues" }, )"
        R"({ "Name" : "BadMeta", "Parameters" : [ ], "Metadata" : 1 } ], "Default Program" : 3 })"));
    // Skipped elements do not fail the read: the bank takes the new name and ends with no
    // programs.
    ASSERT_TRUE(r.isOK()) << r.getMessage();
    EXPECT_EQ(text(bank.getName()), "Loaded");
    EXPECT_EQ(bank.getNumPrograms(), 0);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 3) << "the index is taken as written";
    EXPECT_EQ(bank.getProgram(3), nullptr);
}

TEST_F(ProgramBankTest, ProgramsStartFromTheDefaultProgram)
{
    ProgramBank bank = makeBank();
    // Model "Base" exists only on the default program, so a program read without "Model" shows
    // that it started from the default.
    bank.getDefaultProgram().setModel("Base");
    const Result r = bank.fromJSON(parsed(
        R"({ "Name" : "B", "Application" : { "Name" : "Tarvex" }, "Programs" : [ )"
        R"({ "Name" : "One", "Parameters" : [ { "Gain" : 0.2 } ] }, )"
        R"({ "Name" : "Two", "Model" : "Other", "Parameters" : [ { "Power" : 0 }, { "Input" : 1 } ] } ] })"));
    ASSERT_TRUE(r.isOK());
    ASSERT_EQ(bank.getNumPrograms(), 2);
    const Program& one = *bank.getProgram(0);
    const Program& two = *bank.getProgram(1);
    EXPECT_EQ(text(one.getName()), "One");
    EXPECT_EQ(text(one.getModel()), "Base");
    EXPECT_FLOAT_EQ(one.getValue(0), 0.2f);
    EXPECT_EQ(one.getValue(1), 1.0f);
    EXPECT_EQ(text(two.getModel()), "Other");
    // "Two" sets only Power, so Gain keeps the default's 0.5, and the unknown "Input" adds no
    // third record.
    EXPECT_EQ(two.getValue(0), 0.5f);
    EXPECT_EQ(two.getValue(1), 0.0f);
    EXPECT_EQ(two.getNumParameters(), 2);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 0) << "no \"Default Program\" gives 0";
}

TEST_F(ProgramBankTest, CurrentIndexIsReadOnlyFromAnInteger)
{
    struct Case
    {
        const char* value;
        int32_t expected;
    };
    // Only JSON integers set the index; 2.0, "1", true and null give 0, while -7 and 99 are kept
    // although Programs is empty.
    for (const Case& c : {Case{"1", 1}, Case{"2.0", 0}, Case{"\"1\"", 0}, Case{"true", 0}, Case{"null", 0},
                          Case{"-7", -7}, Case{"99", 99}})
    {
        ProgramBank bank = makeBankOfThree();
        const Result r = bank.fromJSON(parsed(std::string(R"({ "Name" : "B", "Application" : { "Name" : "Tarvex" }, )")
                                              + R"("Programs" : [ ], "Default Program" : )" + c.value + " }"));
        ASSERT_TRUE(r.isOK()) << c.value;
        EXPECT_EQ(bank.getCurrentProgramIndex(), c.expected) << c.value;
    }
}

// Trees no writer makes, from users' files and host projects: every reading
// ends in a Result, a failure leaves the bank as it was, and every program
// read keeps the default program's records.
TEST_F(ProgramBankTest, ArbitraryTreesNeverBreakTheReader)
{
    // A fixed seed makes every run read the same trees; every third tree is arbitrary, the rest
    // are bank-shaped.
    testing_support::RandomVariant random(77u);
    for (int i = 0; i < 3000; ++i)
    {
        const Variant tree = i % 3 == 0 ? random.make(4) : random.makeBankLike(3);
        ProgramBank bank = makeBankOfThree();
        const std::string before = toText(bank);
        const Result r = bank.fromJSON(tree);
        if (!r.isOK())
        {
            // A failure must leave the bank's text exactly as before.
            ASSERT_EQ(toText(bank), before) << r.getMessage();
            continue;
        }
        for (int k = 0; k < bank.getNumPrograms(); ++k)
        {
            ASSERT_EQ(bank.getProgram(k)->getNumParameters(), 2);
            // makeBankOfThree's default program has no metadata keys and reading adds none, so
            // every read program has zero.
            ASSERT_EQ(bank.getProgram(k)->getMetadata().size(), 0);
            ASSERT_FALSE(bank.getProgram(k)->isModified());
        }
    }

    // A large list of elements that are all skipped.
    Variant large = parsed(R"({ "Name" : "B", "Application" : { "Name" : "Tarvex" }, "Programs" : [ ] })");
    // 200000 elements alternating integers and empty objects, all of which must be skipped,
    // leaving no programs.
    Variant many(Variant::TypeArray);
    for (int i = 0; i < 200000; ++i)
        many.getArray().add(i % 2 == 0 ? Variant(i) : Variant(Variant::TypeObject));
    large.setMember("Programs", many);
    ProgramBank bank = makeBank();
    EXPECT_TRUE(bank.fromJSON(large).isOK());
    EXPECT_EQ(bank.getNumPrograms(), 0);
}

} // namespace
} // namespace tarvex
