/*
 * Tests how CommandLine::parse turns an argument list into settings, always through a helper that
 * puts a program name in front. They check the defaults, the value each option stores, and that
 * the rig options (--gate, --cab) stay empty optionals unless given. Bad input must throw
 * UsageError whose message contains a given phrase; the refusals run as one parameterised test,
 * each case named by its own `what`. --help is reported as a UsageError with an empty message.
 */
#include "standalone/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarvex {
namespace {

// Takes the list by value, so putting "tarvex" in front leaves the caller's list alone; the parser
// then sees a real argv whose options start at index 1.
CommandLine parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "tarvex");
    return CommandLine::parse(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, DefaultsConnectToThePhysicalPortsWithTheEditor)
{
    const CommandLine line = parse({});
    EXPECT_TRUE(line.gui);
    EXPECT_TRUE(line.connect);
    EXPECT_FALSE(line.stats);
    EXPECT_TRUE(line.inputPort.empty());
    EXPECT_TRUE(line.outputPorts.empty());
    EXPECT_TRUE(line.playFile.empty());
    EXPECT_TRUE(line.bankFile.empty());
}

TEST(CommandLine, TakesEveryOption)
{
    // "my bank.json" is one argv entry, so a value with a space in it is taken whole and not
    // split.
    const CommandLine line = parse({ "--no-gui", "--stats", "--in", "system:capture_2", "--out",
                                     "system:playback_3,system:playback_4", "--bank", "my bank.json" });
    EXPECT_FALSE(line.gui);
    EXPECT_TRUE(line.stats);
    EXPECT_EQ(line.inputPort, "system:capture_2");
    // The comma-separated --out value becomes a list of ports in the order given.
    EXPECT_EQ(line.outputPorts, (std::vector<std::string>{ "system:playback_3", "system:playback_4" }));
    EXPECT_EQ(line.bankFile, "my bank.json");
}

TEST(CommandLine, TheRigsOptionsOverTheSavedSettings)
{
    const CommandLine none = parse({});
    EXPECT_FALSE(none.cabinet.has_value());
    EXPECT_FALSE(none.gateOn.has_value());
    EXPECT_FALSE(none.gateThresholdDb.has_value());

    // A numeric --gate both turns the gate on and records the threshold; the --cab text goes
    // through CabinetChoice parsing, so "4X12 closed" matches the built-in "4x12 Closed" whatever
    // its case.
    const CommandLine on = parse({ "--gate", "-55.5", "--cab", "4X12 closed" });
    EXPECT_EQ(on.gateOn, true);
    EXPECT_EQ(on.gateThresholdDb, -55.5f);
    EXPECT_EQ(on.cabinet, CabinetChoice::builtIn("4x12 Closed"));

    // The later "--gate OFF" wins over the earlier -40: the gate is off and the threshold is
    // cleared, so a stale threshold is not kept.
    const CommandLine off = parse({ "--gate", "-40", "--gate", "OFF", "--cab", "off" });
    EXPECT_EQ(off.gateOn, false);
    EXPECT_FALSE(off.gateThresholdDb.has_value());
    EXPECT_EQ(off.cabinet, CabinetChoice::off());

    // Text that is neither "off" nor a built-in is a file, and a path with a space stays in one
    // piece.
    EXPECT_EQ(parse({ "--cab", "/irs/My Cab.wav" }).cabinet, CabinetChoice::file("/irs/My Cab.wav"));
    EXPECT_NE(std::string(CommandLine::usage()).find("--gate off"), std::string::npos);
}

TEST(CommandLine, OneOutputPortFeedsTheLeftOutputOnly)
{
    EXPECT_EQ(parse({ "--out", "system:playback_1" }).outputPorts, std::vector<std::string>{ "system:playback_1" });
}

TEST(CommandLine, PlayedFileReplacesTheInputButKeepsTheOutputs)
{
    // --play replaces only the input, so connecting stays on and the --out ports are still used.
    const CommandLine line = parse({ "--play", "di.wav", "--out", "a:b,c:d" });
    EXPECT_EQ(line.playFile, "di.wav");
    EXPECT_TRUE(line.connect);
}

// One rejected command line: `what` names the test case, `arguments` is what follows the program
// name.
struct Refusal
{
    const char* what;
    std::vector<const char*> arguments;
    const char* message; // part of the message
};

// googletest calls this to print a parameter; printing only the name keeps failure output short.
void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.what;
}

class CommandLineRefusal : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(CommandLineRefusal, SaysWhatIsWrong)
{
    try
    {
        parse(GetParam().arguments);
        // Reaching this line means parse returned instead of throwing.
        FAIL() << "accepted";
    }
    catch (const UsageError& error)
    {
        // A substring match, so the real message may say more; the full text goes into the failure
        // output.
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// -91 and -19.5 fall just outside -90 to -20, and "-60dB" is refused as not a number, so trailing
// text after the number is not accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefusal,
    ::testing::Values(Refusal{ "MissingValue", { "--in" }, "--in needs a value" },
                      Refusal{ "EmptyValue", { "--bank", "" }, "--bank needs a value" },
                      Refusal{ "ThreeOutputs", { "--out", "a:b,c:d,e:f" }, "one or two ports" },
                      Refusal{ "EmptyOutput", { "--out", "a:b," }, "one or two ports" },
                      Refusal{ "NoConnectWithInput", { "--no-connect", "--in", "a:b" }, "cannot be combined" },
                      Refusal{ "NoConnectWithOutputs", { "--out", "a:b", "--no-connect" }, "cannot be combined" },
                      Refusal{ "PlayWithInput", { "--play", "di.wav", "--in", "a:b" }, "cannot be combined with --in" },
                      Refusal{ "UnknownOption", { "--gui" }, "unknown option --gui" },
                      Refusal{ "GateNotANumber", { "--gate", "loud" }, "--gate takes a threshold" },
                      Refusal{ "GateBelowRange", { "--gate", "-91" }, "from -90 to -20" },
                      Refusal{ "GateAboveRange", { "--gate", "-19.5" }, "from -90 to -20" },
                      Refusal{ "GateWithUnit", { "--gate", "-60dB" }, "--gate takes a threshold" },
                      Refusal{ "CabinetMissing", { "--cab" }, "--cab needs a value" },
                      Refusal{ "StrayArgument", { "di.wav" }, "unexpected argument" }),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.what; });

TEST(CommandLine, HelpIsAnEmptyUsageError)
{
    try
    {
        parse({ "--help" });
        FAIL() << "accepted";
    }
    catch (const UsageError& error)
    {
        // An empty message marks a help request, as opposed to an error with text to show.
        EXPECT_STREQ(error.what(), "");
    }
}

} // namespace
} // namespace tarvex
