// tarvex-render end to end with the real plug-in, Tarvex.so, on generated files.

#include "RenderFolders.h"
#include "tests/support/SoundFile.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tarvex::test {
namespace {

// Used by tone() for the phase.
constexpr double kPi = 3.14159265358979323846;
// 48 kHz is the rate of every tone written here; kRate / 4 is 12000 frames, a quarter second.
constexpr int kRate = 48000;

// A sine starting at phase zero, with frames samples at kRate; for example tone(1000, 0.2, 12000)
// is 0.25 s peaking at 0.2.
std::vector<double> tone(double frequency, double amplitude, int frames)
{
    std::vector<double> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * kPi * frequency * i / kRate);
    return samples;
}

// RMS of one channel from `skip` frames on, past the resamplers' settling.
double rms(const Audio& audio, int channel, long skip)
{
    // Samples are interleaved, so frame i of the channel is at i * channels + channel; when skip
    // reaches past the last frame, count stays 0 and the result is 0 instead of a division by
    // zero.
    double sum = 0.0;
    long count = 0;
    for (long i = skip; i < audio.info.frames; ++i, ++count) {
        double s = audio.samples[static_cast<std::size_t>(i * audio.info.channels + channel)];
        sum += s * s;
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// Every render in these tests uses the real plug-in through the base fixture's --plugin.
class TarvexRender : public RenderFolders {
protected:
    ProgramRun render(const std::vector<std::string>& arguments) const
    {
        return RenderFolders::render(arguments, TARVEX_PLUGIN);
    }
};

TEST_F(TarvexRender, DIComesOutFiniteOfTheSameLengthAndShaped)
{
    // One second of generated DI is the input for both precisions below.
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("di.wav"), "--seconds", "1"}).exitCode, 0);
    const Audio in = readSound(path("di.wav"));
    ASSERT_GT(in.info.frames, 0);

    // The same render is done once with float processing (no flag) and once with --double; the
    // trace names the pass that fails.
    for (const char* precision : {"", "--double"}) {
        SCOPED_TRACE(*precision ? precision : "float");
        std::vector<std::string> arguments{path("di.wav"), path("out.wav"), "--set", "Gain=8", "--block", "700"};
        if (*precision)
            arguments.push_back(precision);
        ProgramRun result = render(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Audio out = readSound(path("out.wav"));
        ASSERT_EQ(out.info.frames, in.info.frames);
        ASSERT_EQ(out.info.channels, 2);
        double difference = 0.0;
        for (long i = 0; i < out.info.frames; ++i) {
            const double left = out.samples[static_cast<std::size_t>(2 * i)];
            ASSERT_TRUE(std::isfinite(left)) << i;
            // Compared exactly, not within a tolerance.
            ASSERT_EQ(left, out.samples[static_cast<std::size_t>(2 * i + 1)]) << "mono routing: both outputs alike";
            // The largest difference is taken against in.samples[i], indexed as a single channel.
            difference = std::max(difference, std::fabs(left - in.samples[static_cast<std::size_t>(i)]));
        }
        EXPECT_GT(difference, 0.05) << "the preamp changes the sound";
    }
}

struct BypassCase {
    double frequency;
    double inputLevel, outputLevel;
};

TEST_F(TarvexRender, PowerOffPassesToneBelow10kHzAtTheTwoLevelFactors)
{
    const BypassCase cases[] = {
        {1000.0, 1.0, 1.0}, {220.0, 1.5, 0.5}, {5000.0, 2.0, 1.25}, {9000.0, 0.5, 1.0},
    };
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, levels " + std::to_string(c.inputLevel) + " and "
                     + std::to_string(c.outputLevel));
        // tone.wav is rewritten for each case: a quarter second at amplitude 0.2.
        ASSERT_TRUE(writeSound(path("tone.wav"), kRate, 1, tone(c.frequency, 0.2, kRate / 4))) << sf_strerror(nullptr);
        // Each case is checked at both the lowest and the highest oversampling choice.
        for (const char* oversampling : {"2x", "8x"}) {
            ProgramRun result = render({path("tone.wav"), path("out.wav"), "--set", "Power=Off", "--set",
                                 "Input level=" + std::to_string(c.inputLevel), "--set",
                                 "Output level=" + std::to_string(c.outputLevel), "--set",
                                 std::string("Oversampling=") + oversampling});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const Audio in = readSound(path("tone.wav"));
            const Audio out = readSound(path("out.wav"));
            ASSERT_EQ(out.info.frames, in.info.frames);
            const double expected = 20.0 * std::log10(c.inputLevel * c.outputLevel);
            // The RMS ratio skips the first 2000 frames on both sides and must land within 0.1 dB
            // of the product.
            const double measured = 20.0 * std::log10(rms(out, 0, 2000) / rms(in, 0, 2000));
            EXPECT_NEAR(measured, expected, 0.1) << oversampling;
        }
    }
}

TEST_F(TarvexRender, SavedBankRestoresTheSameSound)
{
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("di.wav"), "--seconds", "0.5"}).exitCode, 0);
    // --save-bank writes the plug-in's state after the --set values have been applied.
    ProgramRun result = render({path("di.wav"), path("set.wav"), "--set", "Gain=9", "--set", "Treble=7", "--set", "Shape=On",
                         "--save-bank", path("bank.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string bank = readBytes(path("bank.json"));
    ASSERT_FALSE(bank.empty());
    // The bank must be a JSON object that names Treble.
    EXPECT_EQ(bank.front(), '{');
    EXPECT_NE(bank.find("\"Treble\""), std::string::npos) << bank;

    result = render({path("di.wav"), path("loaded.wav"), "--bank", path("bank.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(render({path("di.wav"), path("default.wav")}).exitCode, 0);
    const Audio set = readSound(path("set.wav"));
    // Loading the bank must reproduce the set render sample for sample. A render with default
    // settings must differ, which shows the bank carried settings that matter.
    EXPECT_EQ(readSound(path("loaded.wav")).samples, set.samples);
    EXPECT_NE(readSound(path("default.wav")).samples, set.samples);
}

TEST_F(TarvexRender, ListShowsTheFullNamesAndRanges)
{
    ProgramRun result = run(TARVEX_RENDER, {"--list", "--plugin", TARVEX_PLUGIN});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& list = result.out;
    for (const char* expected : {"Input level", "1.00 x", "0 to 2 x", "Oversampling", "2x | 4x | 8x", "Output level",
                                 "0 to 10", "Mono | Stereo", "Off | On", "Reserved"})
        EXPECT_NE(list.find(expected), std::string::npos) << expected << " in\n" << list;
    // Exactly 14 newlines are allowed in the listing.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 14) << list;
}

// The rig on the preamp's outputs in its mono routing, as re-amping uses it.
TEST_F(TarvexRender, RigWorksOnWhatThePreampGivesInMonoRouting)
{
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("di.wav"), "--seconds", "0.5"}).exitCode, 0);
    // The second argument is an empty slot that renderWith fills with the output path; options go
    // after the preamp settings.
    const std::vector<std::string> preamp{path("di.wav"), "", "--set", "Gain=8", "--block", "500"};
    // EXPECT rather than ASSERT inside, because a lambda that returns Audio cannot use gtest's
    // ASSERT macros.
    auto renderWith = [&](const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> arguments = preamp;
        arguments[1] = path(name);
        arguments.insert(arguments.end(), options.begin(), options.end());
        ProgramRun result = render(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readSound(path(name));
    };
    const Audio dry = renderWith("dry.wav", {});
    // The same preamp render with a closed 4x12 cabinet and a gate at −60 added.
    const Audio rig = renderWith("rig.wav", {"--cab", "4x12 Closed", "--gate", "-60"});
    const Audio mono = renderWith("mono.wav", {"--cab", "4x12 Closed", "--gate", "-60", "--mono-out"});
    ASSERT_EQ(rig.info.frames, dry.info.frames);
    ASSERT_EQ(rig.info.channels, 2);
    ASSERT_EQ(mono.info.channels, 1);
    ASSERT_EQ(mono.info.frames, dry.info.frames);
    double difference = 0.0;
    for (long i = 0; i < rig.info.frames; ++i) {
        ASSERT_TRUE(std::isfinite(rig.at(i, 0))) << i;
        ASSERT_EQ(rig.at(i, 0), rig.at(i, 1)) << "a mono cabinet keeps the routing's two outputs alike";
        // The two rig channels are equal, so their mean must equal the left one exactly.
        ASSERT_EQ(mono.at(i, 0), rig.at(i, 0)) << "--mono-out is their mean";
        difference = std::max(difference, std::fabs(rig.at(i, 0) - dry.at(i, 0)));
    }
    EXPECT_GT(difference, 0.05) << "the cabinet changes the sound";
    // The level is measured past the first 2400 frames and must stay within ±3 dB of the dry
    // render.
    const double change = 20.0 * std::log10(rms(rig, 0, 2400) / rms(dry, 0, 2400));
    EXPECT_NEAR(change, 0.0, 3.0) << "the cabinet keeps the preamp's level within a few dB";
}

TEST_F(TarvexRender, MistakesFailWithTheirReasonAndLeaveNoFile)
{
    ASSERT_TRUE(writeSound(path("tone.wav"), kRate, 1, tone(440.0, 0.2, 2000))) << sf_strerror(nullptr);
    std::ofstream(path("not-json.json")) << "this is no bank";
    std::ofstream(path("empty-bank.json")) << "{ \"Name\" : \"Empty\", \"Programs\" : [] }";
    // Taken after the inputs are written and including dot files. Each failing case must leave the
    // folder exactly like this: no out.wav and no leftover temporary file.
    const std::set<std::string> before = files();
    const std::string out = path("out.wav");
    // Each case pairs bad arguments with a substring that standard error must contain.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{path("tone.wav"), out, "--set", "Drive=3"}, "unknown parameter \"Drive\""},
        {{path("tone.wav"), out, "--set", "Gain=11"}, "outside its range 0 to 10"},
        {{path("tone.wav"), out, "--set", "Oversampling=3x"}, "takes 2x, 4x or 8x"},
        {{path("tone.wav"), out, "--set", "Power=Maybe"}, "takes Off or On"},
        {{path("tone.wav"), out, "--bank", path("not-json.json")}, "the plug-in refused it: "},
        {{path("tone.wav"), out, "--bank", path("empty-bank.json")}, "the plug-in refused it"},
        {{path("tone.wav"), out, "--program", "1"}, "program 1 does not exist"},
    };
    for (const Case& c : cases) {
        ProgramRun result = render(c.arguments);
        // arguments[3] is the value after the option, such as "Drive=3", a bank path or "1".
        SCOPED_TRACE(c.arguments[3]);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(files(), before);
    }
}

} // namespace
} // namespace tarvex::test
