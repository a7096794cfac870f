// tarvex-render end to end with the test plug-in (gain in dB, Mode, Polarity switch,
// 7 samples of latency), and the demo DI generator.

#include "RenderFolders.h"
#include "tests/support/SoundFile.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex::test {
namespace {

// Fixture for the render tool tests; path(), dir, files() and run() come from RenderFolders, and
// each test writes its inputs through them and then reads back what the tool wrote.
class RenderTool : public RenderFolders {
protected:
    // Every render with the test plug-in goes through this overload, so the plug-in path is passed
    // in one place; tests that give their own --plugin or --list call run() directly.
    ProgramRun render(const std::vector<std::string>& arguments) const
    {
        return RenderFolders::render(arguments, TARVEX_TEST_PLUGIN);
    }

    // A deterministic test signal, different in each channel, not a multiple of any block.
    static Audio testSignal(int format, int channels, int rate, long frames = 3001)
    {
        Audio audio;
        audio.info.format = format;
        audio.info.channels = channels;
        audio.info.samplerate = rate;
        audio.info.frames = frames;
        // Samples are interleaved frame by frame: channel c of frame i is 0.5·sin(0.01·i·(c+1)) +
        // 0.1·c, so frame 0 reads 0.0 in channel 0 and 0.1 in channel 1, and no sample goes beyond
        // ±0.6.
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                audio.samples.push_back(0.5 * std::sin(0.01 * static_cast<double>(i) * (c + 1)) + 0.1 * c);
        return audio;
    }

    static void write(const std::string& path, Audio& audio)
    {
        // A fatal assertion here only leaves this helper, so callers go on with whatever audio
        // holds.
        ASSERT_TRUE(writeSound(path, audio.info.samplerate, audio.info.channels, audio.samples, audio.info.format))
            << sf_strerror(nullptr);
        // Replacing the signal with its reread copy means later comparisons start from the
        // quantised values the tool actually read, so the 16-bit cases are not off by rounding
        // before any rendering.
        audio = readSound(path); // what the renderer will see, after quantisation
    }

    // out = gain × in, channel by channel (a mono input feeding both outputs).
    static void expectScaled(const Audio& in, const Audio& out, double gain, double tolerance)
    {
        // Frame i is compared with frame i, so the tool must have removed the plug-in's latency
        // and kept the exact length.
        ASSERT_EQ(out.info.frames, in.info.frames);
        // The input channel is min(c, in channels − 1): with a mono input and stereo output,
        // output channel 1 is compared with input channel 0.
        for (long i = 0; i < in.info.frames; ++i)
            for (int c = 0; c < out.info.channels; ++c)
                ASSERT_NEAR(out.at(i, c), gain * in.at(i, std::min(c, in.info.channels - 1)), tolerance)
                    << "frame " << i << " channel " << c;
    }
};

// Converts decibels to a linear amplitude factor, 10^(g/20): −6 dB gives about 0.501 and +12 dB
// about 3.98.
double dB(double gain)
{
    return std::pow(10.0, gain / 20.0);
}

// One file format per test instance; name is both the file suffix and the gtest name. Tolerance
// follows the bit depth: one 16-bit step is 1/32768 ≈ 3.05e-5, so 1e-4 there and 1e-6 for 24-bit
// and float.
struct FormatCase {
    const char* name;
    int format;
    int channels;
    int rate;
    double tolerance;
};

class RenderFormats : public RenderTool, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(RenderFormats, OutputKeepsFormatRateAndLengthAndIsAligned)
{
    const FormatCase& c = GetParam();
    Audio in = testSignal(c.format, c.channels, c.rate);
    write(path(std::string("in.") + c.name), in);
    std::string output = path(std::string("out.") + c.name);
    // The gain parameter is set by its exact name; the output should be the input scaled by
    // dB(-6).
    ProgramRun result = render({path(std::string("in.") + c.name), output, "--set", "Output gain=-6"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Only the presence of a level in dBFS and a real-time figure on stdout is checked, not their
    // values.
    EXPECT_NE(result.out.find("dBFS"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("real time"), std::string::npos) << result.out;
    Audio out = readSound(output);
    EXPECT_EQ(out.info.format, c.format);
    EXPECT_EQ(out.info.samplerate, c.rate);
    // The wav24 and aiff cases are mono, yet this plug-in always yields two output channels.
    EXPECT_EQ(out.info.channels, 2) << "mono in, stereo out";
    expectScaled(in, out, dB(-6.0), c.tolerance);
}

// Five formats across five sample rates; the lambda names each instance after its case, e.g.
// Formats/RenderFormats.OutputKeepsFormatRateAndLengthAndIsAligned/wav16.
INSTANTIATE_TEST_SUITE_P(Formats, RenderFormats,
                         ::testing::Values(FormatCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1e-4},
                                           FormatCase{"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 1e-6},
                                           FormatCase{"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000, 1e-6},
                                           FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 22050, 1e-4},
                                           FormatCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 192000, 1e-6}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// The cases show parameter names and choices matched regardless of case, spaces allowed around
// '=', an optional " dB" unit, both range ends (−24 and 12) accepted, and a later --set of the
// same parameter overriding an earlier one: Inverted then normal gives a factor of 1.
TEST_F(RenderTool, ValuesAreNumbersOnTheParameterScaleOrItsChoicesInAnyCase)
{
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
    write(path("in.wav"), in);
    struct Case {
        std::vector<std::string> settings;
        double gain;
    } cases[] = {
        {{"Output gain=7.5"}, dB(7.5)},
        {{"output GAIN = -12 dB"}, dB(-12.0)},
        {{"Output gain=12"}, dB(12.0)},
        {{"Output gain=-24"}, dB(-24.0)},
        {{"Output gain=-3.333"}, dB(-3.333)},
        {{"Polarity switch=inverted"}, -1.0}, // a name the plug-in reports cut to "Polarity"
        {{"POLARITY=Inverted", "polarity=normal"}, 1.0},
        {{"Mode=Stereo"}, 1.0},
    };
    // Each setting becomes a "--set" "NAME=VALUE" pair after the two paths, in the order listed.
    for (const Case& c : cases) {
        std::vector<std::string> arguments{path("in.wav"), path("out.wav")};
        for (const std::string& setting : c.settings) {
            arguments.push_back("--set");
            arguments.push_back(setting);
        }
        ProgramRun result = render(arguments);
        ASSERT_EQ(result.exitCode, 0) << c.settings[0] << ": " << result.err;
        // The display shows two decimals: a value between them lands within half a step.
        SCOPED_TRACE(c.settings[0]);
        expectScaled(in, readSound(path("out.wav")), c.gain, 2e-4);
    }
}

// The reference uses the default block size; the other runs must match it within 1e-7. The 64-bit
// float input means no quantisation gets in the way.
TEST_F(RenderTool, BlockSizesAndDoublePrecisionGiveTheSameOutput)
{
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100);
    write(path("in.wav"), in);
    ASSERT_EQ(render({path("in.wav"), path("reference.wav")}).exitCode, 0);
    Audio reference = readSound(path("reference.wav"));
    // Block sizes of one frame, 1000 frames, and 65536 frames (longer than the whole 3001-frame
    // file), double precision, and double precision with an odd 7-frame block.
    for (std::vector<std::string> options : {std::vector<std::string>{"--block", "1"}, {"--block", "1000"},
                                             {"--block", "65536"}, {"--double"}, {"--double", "--block", "7"}}) {
        options.insert(options.begin(), {path("in.wav"), path("out.wav")});
        ProgramRun result = render(options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        Audio out = readSound(path("out.wav"));
        ASSERT_EQ(out.samples.size(), reference.samples.size());
        for (std::size_t i = 0; i < out.samples.size(); ++i)
            ASSERT_NEAR(out.samples[i], reference.samples[i], 1e-7) << options[2] << " sample " << i;
    }
}

TEST_F(RenderTool, MonoInputUsesMonoRoutingAndMonoOutWritesOneChannel)
{
    Audio mono = testSignal(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000);
    write(path("mono.wav"), mono);
    // --save-bank writes the plug-in's state after it has chosen its routing, which is read back
    // below.
    ProgramRun result = render({path("mono.wav"), path("out.wav"), "--save-bank", path("bank.txt")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readSound(path("out.wav")).info.channels, 2);
    // Bank text: "current 0", then "0 gain mode polarity".
    std::istringstream bank(readBytes(path("bank.txt")));
    std::string word;
    int current = -1, number = -1;
    // mode starts at 1 so that a bank that fails to parse leaves it there and the check below
    // fails rather than passing by default.
    double gain = 0, mode = 1;
    bank >> word >> current >> number >> gain >> mode;
    EXPECT_EQ(word, "current");
    // A stored Mode under 0.5 is taken to be Mono, the first of the choices that --list shows as
    // "Mono | Stereo".
    EXPECT_LT(mode, 0.5) << "the mono routing was not selected";

    // A mono input with --mono-out must come out as one channel equal to the input at unity.
    result = render({path("mono.wav"), path("mono-out.wav"), "--mono-out"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Audio out = readSound(path("mono-out.wav"));
    EXPECT_EQ(out.info.channels, 1);
    expectScaled(mono, out, 1.0, 1e-6);

    Audio stereo = testSignal(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
    write(path("stereo.wav"), stereo);
    // A stereo input with --mono-out is mixed as the average of both channels: frame 0 is 0.5·(0.0
    // + 0.1) = 0.05.
    ASSERT_EQ(render({path("stereo.wav"), path("mix.wav"), "--mono-out"}).exitCode, 0);
    Audio mix = readSound(path("mix.wav"));
    ASSERT_EQ(mix.info.channels, 1);
    for (long i = 0; i < stereo.info.frames; ++i)
        ASSERT_NEAR(mix.at(i, 0), 0.5 * (stereo.at(i, 0) + stereo.at(i, 1)), 1e-6) << i;
}

TEST_F(RenderTool, BankAndProgramAreAppliedBeforeRendering)
{
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
    write(path("in.wav"), in);
    // Bank text: "current N", then per program its number, gain, mode and polarity. The gain is a
    // 0..1 value across −24..12 dB: 0.5 gives −24 + 0.5·36 = −6 dB, and 0.25 gives −15 dB.
    std::ofstream(path("bank.txt")) << "current 0\n0 0.5 1 0\n1 0.25 1 1\n";
    ASSERT_EQ(render({path("in.wav"), path("out.wav"), "--bank", path("bank.txt")}).exitCode, 0);
    expectScaled(in, readSound(path("out.wav")), dB(-6.0), 1e-6);
    ProgramRun result = render({path("in.wav"), path("out.wav"), "--bank", path("bank.txt"), "--program", "1",
                               "--save-bank", path("saved.txt")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Program 1 also has polarity 1, so its output is inverted as well as lowered: a factor of
    // −dB(−15).
    expectScaled(in, readSound(path("out.wav")), -dB(-15.0), 1e-6);
    // The saved bank matches byte for byte: both programs unchanged, with the current program now
    // 1.
    EXPECT_EQ(readBytes(path("saved.txt")), "current 1\n0 0.5 1 0\n1 0.25 1 1\n");
}

TEST_F(RenderTool, ListShowsEveryParameterWithItsValueAndRangeOrChoices)
{
    ProgramRun result = run(TARVEX_RENDER, {"--list", "--plugin", TARVEX_TEST_PLUGIN});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // Four lines: one heading row, not checked, and one row per parameter (gain, Mode, Polarity).
    ASSERT_EQ(rows.size(), 4u) << result.out;
    // A row gives the index, name, current value with two decimals and unit, then the range.
    EXPECT_NE(rows[1].find("0  Output gain  0.00 dB  -24 to 12 dB"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("Mode"), std::string::npos);
    EXPECT_NE(rows[2].find("Stereo   Mono | Stereo"), std::string::npos) << rows[2];
    // Only the choices are checked for the polarity row, not its name.
    EXPECT_NE(rows[3].find("Normal | Inverted"), std::string::npos) << rows[3];
}

TEST_F(RenderTool, BadInputFailsWithOneLineAndLeavesNoFile)
{
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100);
    write(path("in.wav"), in);
    Audio three = testSignal(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100);
    write(path("three.wav"), three);
    std::ofstream(path("bad-bank.txt")) << "not a bank";
    // The snapshot holds in.wav, three.wav and bad-bank.txt; a failed run that leaves a partial
    // output or bank changes it and fails the case.
    const std::set<std::string> before = files();
    const std::string out = path("out.wav");
    // The cases include values just past each end of the gain range (13 and −24.5), which must be
    // refused while 12 and −24 are accepted elsewhere. bad-bank.txt serves as both an unreadable
    // sound and a bank the plug-in rejects.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{path("missing.wav"), out}, "cannot read \"" + path("missing.wav") + "\""},
        {{path("bad-bank.txt"), out}, "cannot read \"" + path("bad-bank.txt") + "\""},
        {{path("three.wav"), out}, "has 3 channels; one or two are supported"},
        {{path("in.wav"), out, "--set", "Drive=3"}, "unknown parameter \"Drive\""},
        {{path("in.wav"), out, "--set", "Mode=Quad"}, "\"Mode\" takes Mono or Stereo, not \"Quad\""},
        {{path("in.wav"), out, "--set", "Output gain=13"}, "\"Output gain\" = 13 is outside its range -24 to 12 dB"},
        {{path("in.wav"), out, "--set", "Output gain=-24.5"}, "outside its range"},
        {{path("in.wav"), out, "--set", "Output gain=loud"}, "takes a number from -24 to 12 dB"},
        {{path("in.wav"), out, "--set", "Output gain"}, "--set takes NAME=VALUE"},
        {{path("in.wav"), out, "--bank", path("bad-bank.txt")},
         "bank \"" + path("bad-bank.txt") + "\": the plug-in refused it: expected 'current' and a program number"},
        {{path("in.wav"), out, "--bank", path("no-bank.txt")}, "cannot read \"" + path("no-bank.txt") + "\""},
        {{path("in.wav"), out, "--program", "2"}, "program 2 does not exist"},
        {{path("in.wav"), dir + "/no-such-folder/out.wav"}, "cannot write \"" + dir + "/no-such-folder/out.wav\""},
        {{path("in.wav"), out, "--save-bank", dir + "/no-such-folder/bank.txt"}, "cannot write"},
        {{path("in.wav"), out, "--block", "0"}, "--block takes a whole number"},
    };
    for (const Case& c : cases) {
        ProgramRun result = render(c.arguments);
        // With more than two arguments, element 3 is the option's value (e.g. "Drive=3");
        // otherwise the input path identifies the case.
        std::string trace = c.arguments.size() > 2 ? c.arguments[3] : c.arguments[0];
        EXPECT_NE(result.exitCode, 0) << trace;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << trace << ": " << result.err;
        // Exactly one newline in stderr means a single line of message.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(files(), before) << trace;
    }
    // Loading a plug-in that does not exist must fail the same way and also leave the folder
    // unchanged.
    ProgramRun noPlugin = run(TARVEX_RENDER, {path("in.wav"), out, "--plugin", path("none.so")});
    EXPECT_NE(noPlugin.exitCode, 0);
    EXPECT_NE(noPlugin.err.find("cannot load plug-in"), std::string::npos) << noPlugin.err;
    EXPECT_EQ(files(), before);
}

// The rig after the plug-in (at unity gain here, so what comes out is the rig's work).
class RenderRig : public RenderTool {
protected:
    static constexpr int kRate = 48000;
    // kNote is 9600 frames (200 ms) and kGap is 24000 frames (500 ms).
    static constexpr long kNote = kRate / 5, kGap = kRate / 2;

    // Three notes of a decaying 220 Hz tone, peaking at -10 dBFS, with hiss at -60 dBFS
    // in the gaps before, between and after them.
    static Audio notesWithHiss()
    {
        Audio audio;
        audio.info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        audio.info.channels = 1;
        audio.info.samplerate = kRate;
        std::uint32_t state = 12345;
        // Seven parts alternate gap, note, gap, …, gap: four gaps and three notes, 4·24000 +
        // 3·9600 = 124800 frames.
        for (int part = 0; part < 7; ++part) {
            const bool note = part % 2 == 1;
            for (long i = 0; i < (note ? kNote : kGap); ++i) {
                // A linear congruential step from a fixed seed, so the hiss is identical on every
                // run.
                state = state * 1664525u + 1013904223u;
                // The top 24 bits divided by 2^23, minus 1, give a uniform value in [−1, 1).
                // Multiplying by √3 makes its RMS 1, and 1e-3 then scales it to an RMS of 1e-3.
                const double hiss = 1e-3 * (static_cast<double>(state >> 8) / 8388608.0 - 1.0) * std::sqrt(3.0);
                const double t = static_cast<double>(i) / kRate;
                // t restarts at zero for each part, so every note starts at zero phase. By the
                // note's end exp(−1.6) has taken the amplitude from 0.3 down to about 0.06.
                audio.samples.push_back(note ? 0.3 * std::exp(-8.0 * t) * std::sin(2.0 * M_PI * 220.0 * t) : hiss);
            }
        }
        audio.info.frames = static_cast<long>(audio.samples.size());
        return audio;
    }
    // Notes repeat with a period of kNote + kGap = 33600 frames after the first gap: frame 24000
    // gives offset 0 (in a note), 33600 gives 9600 (gap), and 57600 gives 0 again (second note).
    static bool inNote(long frame) { return frame >= kGap && (frame - kGap) % (kNote + kGap) < kNote; }

    // One impulse `delay` frames in: the cabinet a file can be that only delays.
    void writeImpulse(const std::string& name, int delay) const
    {
        // A 256-sample mono cabinet at kRate; delay must be within 0..255.
        std::vector<float> samples(256, 0.0f);
        samples[static_cast<std::size_t>(delay)] = 1.0f;
        ASSERT_TRUE(writeSound(path(name), kRate, 1, samples)) << sf_strerror(nullptr);
    }

    // RMS over frames [from, to) across all channels; from must be below to.
    static double rms(const Audio& audio, long from, long to)
    {
        double sum = 0.0;
        for (long i = from; i < to; ++i)
            for (int c = 0; c < audio.info.channels; ++c)
                sum += audio.at(i, c) * audio.at(i, c);
        return std::sqrt(sum / static_cast<double>((to - from) * audio.info.channels));
    }
};

TEST_F(RenderRig, OffLeavesTheOutputAsWithoutTheRig)
{
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate);
    write(path("in.wav"), in);
    ASSERT_EQ(render({path("in.wav"), path("plain.wav")}).exitCode, 0);
    const Audio plain = readSound(path("plain.wav"));
    // The plain render is the reference for the rig-off runs and is itself unity gain.
    expectScaled(in, plain, 1.0, 1e-6);
    // Sample for sample: a float WAV's PEAK chunk holds the time it was written.
    for (std::vector<std::string> options : {std::vector<std::string>{"--cab", "off"}, {"--gate", "OFF"},
                                             {"--cab", "Off", "--gate", "off", "--block", "1"}}) {
        options.insert(options.begin(), {path("in.wav"), path("out.wav")});
        ProgramRun result = render(options);
        ASSERT_EQ(result.exitCode, 0) << options[2] << ": " << result.err;
        const Audio out = readSound(path("out.wav"));
        EXPECT_EQ(out.info.format, plain.info.format);
        EXPECT_TRUE(out.samples == plain.samples) << options[2] << " " << options[3];
    }
}

struct ImpulseCase {
    int delay;
    const char* block;
};

// gtest finds this through argument lookup and prints it for the parameter in failure messages,
// instead of a byte dump.
void PrintTo(const ImpulseCase& c, std::ostream* out)
{
    *out << "impulse at " << c.delay << ", --block " << c.block;
}

class RenderRigImpulse : public RenderRig, public ::testing::WithParamInterface<ImpulseCase> {};

// A file that only delays, at any block size: the output is the plug-in's, delayed by
// exactly the impulse's position, so the rig itself adds nothing.
TEST_P(RenderRigImpulse, CabinetFileAddsNoLatencyAtAnyBlockSize)
{
    const ImpulseCase& c = GetParam();
    // 5000 frames, so blocks of 64, 77, 1000 and 1024 all leave a partial last block.
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, 5000);
    write(path("in.wav"), in);
    writeImpulse("cab.wav", c.delay);
    ProgramRun result = render({path("in.wav"), path("out.wav"), "--cab", path("cab.wav"), "--block", c.block});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Audio out = readSound(path("out.wav"));
    ASSERT_EQ(out.info.frames, in.info.frames);
    ASSERT_EQ(out.info.channels, 2);
    for (long i = 0; i < in.info.frames; ++i)
        for (int c2 = 0; c2 < 2; ++c2)
            ASSERT_NEAR(out.at(i, c2), i < c.delay ? 0.0 : in.at(i - c.delay, c2), 1e-4) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Blocks, RenderRigImpulse,
                         ::testing::Values(ImpulseCase{0, "1"}, ImpulseCase{0, "64"}, ImpulseCase{0, "1000"},
                                           ImpulseCase{5, "1024"}, ImpulseCase{5, "77"}),
                         [](const ::testing::TestParamInfo<ImpulseCase>& info) {
                             // Test names such as delay5_block77.
                             return "delay" + std::to_string(info.param.delay) + "_block" + info.param.block;
                         });

TEST_F(RenderRig, GateSilencesTheHissBetweenNotesAndPassesTheNotes)
{
    Audio in = notesWithHiss();
    write(path("in.wav"), in);
    ProgramRun result = render({path("in.wav"), path("open.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Threshold −40 dB, well above the −60 dBFS hiss and below the notes; mono output keeps the
    // comparison to a single channel.
    result = render({path("in.wav"), path("gated.wav"), "--gate", "-40", "--mono-out"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio open = readSound(path("open.wav")), gated = readSound(path("gated.wav"));
    ASSERT_EQ(gated.info.frames, in.info.frames);
    ASSERT_EQ(gated.info.channels, 1);

    // Past the hold and the release (260 ms), the gaps are silent; without the gate
    // they hiss. The first gap is silent from the start: the gate starts closed.
    const long settled = kRate * 3 / 10;
    for (long gap = 0; gap < 4; ++gap) {
        // Gap g starts at g·33600: gap 0 covers 0..24000 and gap 1 covers 33600..57600.
        const long start = gap * (kNote + kGap), end = start + kGap;
        const long from = gap == 0 ? 0 : start + settled;
        SCOPED_TRACE("gap " + std::to_string(gap));
        // The hiss has an RMS of about 1e-3, so the ungated render must show more than half of
        // that, and the gated one practically nothing.
        EXPECT_GT(rms(open, from, end), 5e-4);
        EXPECT_LT(rms(gated, from, end), 1e-6);
    }
    // Open within a few milliseconds of each note's start, and then at unity.
    for (long i = 0; i < in.info.frames; ++i)
        if (inNote(i) && (i - kGap) % (kNote + kGap) > kRate * 3 / 1000) {
            ASSERT_NEAR(gated.at(i, 0), in.at(i, 0), 1e-4) << "frame " << i;
        }
}

TEST_F(RenderRig, WholeRigGivesTheSameResultAtEveryBlockSizeAndPrecision)
{
    Audio in = notesWithHiss();
    write(path("in.wav"), in);
    // The built-in cabinet and the gate come before any per-run options. EXPECT rather than ASSERT
    // lets the lambda still return what it read.
    auto renderWith = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {path("in.wav"), path("out.wav"), "--cab", "4X12 CLOSED", "--gate", "-45"});
        ProgramRun result = render(options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readSound(path("out.wav"));
    };
    const Audio reference = renderWith({"--block", "1000"});
    ASSERT_EQ(reference.info.frames, in.info.frames);
    // RMS over the first note, frames 24000..33600.
    EXPECT_GT(rms(reference, kGap, kGap + kNote), 0.05) << "the notes come through";
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--block", "1"}, {"--block", "64"},
                                                    {"--block", "1024"}, {"--double", "--block", "333"}})
        EXPECT_TRUE(renderWith(options).samples == reference.samples) << options[0] << " " << options[1];
}

TEST_F(RenderRig, BuiltInCabinetsChangeTheSoundButNotItsLevelMuch)
{
    // A one-second demo DI from the generator serves as the dry input for every cabinet.
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("di.wav"), "--seconds", "1"}).exitCode, 0);
    ASSERT_EQ(render({path("di.wav"), path("dry.wav")}).exitCode, 0);
    const Audio dry = readSound(path("dry.wav"));
    // Cabinet names are given in mixed case, so matching must ignore case.
    for (const char* name : {"4x12 closed", "4X12 CLOSED OFF-AXIS", "2x12 Open", "1x12 combo"}) {
        SCOPED_TRACE(name);
        ProgramRun result = render({path("di.wav"), path("cab.wav"), "--cab", name});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Audio cab = readSound(path("cab.wav"));
        ASSERT_EQ(cab.info.frames, dry.info.frames);
        double difference = 0.0;
        for (std::size_t i = 0; i < cab.samples.size(); ++i)
            difference = std::max(difference, std::fabs(cab.samples[i] - dry.samples[i]));
        EXPECT_GT(difference, 0.01);
        // The whole-file RMS ratio in dB must stay within ±3: a ratio of 1.2 gives 20·log10(1.2) ≈
        // 1.58 dB.
        const double change = 20.0 * std::log10(rms(cab, 0, cab.info.frames) / rms(dry, 0, dry.info.frames));
        EXPECT_NEAR(change, 0.0, 3.0);
    }
}

TEST_F(RenderRig, UnusableCabinetOrGateIsRefusedWithOneLineAndLeavesNoFile)
{
    Audio in = testSignal(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate);
    write(path("in.wav"), in);
    // A file named .wav that holds only text; silent.wav is all zeros, and three.wav has three
    // channels of 100 frames.
    std::ofstream(path("text.wav")) << "RIFF but not really";
    ASSERT_TRUE(writeSound(path("silent.wav"), kRate, 1, std::vector<float>(1000, 0.0f)));
    ASSERT_TRUE(writeSound(path("three.wav"), kRate, 3, std::vector<float>(300, 0.1f)));
    const std::set<std::string> before = files();
    const std::string out = path("out.wav");
    struct Case {
        std::vector<std::string> options;
        std::string message;
        int status;
    } cases[] = {
        {{"--cab", path("missing.wav")}, path("missing.wav"), 1},
        {{"--cab", path("text.wav")}, path("text.wav"), 1},
        {{"--cab", path("silent.wav")}, path("silent.wav"), 1},
        {{"--cab", path("three.wav"), "--gate", "-50"}, path("three.wav"), 1},
        {{"--cab", "5x12 Closed"}, "5x12 Closed", 1},
        {{"--gate", "-100"}, "--gate takes a threshold from -90 to -20 (dB) or \"off\", not \"-100\"", 2},
        {{"--gate", "loud"}, "not \"loud\"", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{path("in.wav"), out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramRun result = render(arguments);
        SCOPED_TRACE(c.options[0] + " " + (c.options.size() > 1 ? c.options[1] : ""));
        EXPECT_EQ(result.exitCode, c.status);
        // rfind from position 0 tests that stderr starts with the tool's name.
        EXPECT_EQ(result.err.rfind("tarvex-render: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(files(), before);
    }
}

TEST_F(RenderTool, DemoDIIsADeterministicMono24BitRiffPeakingNearMinus10dB)
{
    ProgramRun first = run(TARVEX_MAKE_DI, {path("a.wav"), "--seconds", "2.5"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("b.wav"), "--seconds", "2.5"}).exitCode, 0);
    // Two runs with the same arguments must produce byte-identical files.
    EXPECT_EQ(readBytes(path("a.wav")), readBytes(path("b.wav")));
    Audio di = readSound(path("a.wav"));
    EXPECT_EQ(di.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(di.info.channels, 1);
    EXPECT_EQ(di.info.samplerate, 48000);
    // 2.5 s × 48000 = 120000 frames.
    EXPECT_EQ(di.info.frames, 120000);
    double peak = 0.0, energy = 0.0;
    for (double s : di.samples) {
        peak = std::max(peak, std::fabs(s));
        energy += s * s;
    }
    EXPECT_NEAR(peak, 0.3, 0.002);
    // An RMS above 0.01 over the whole file rules out output that is mostly silence.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(di.samples.size())), 0.01) << "mostly silence";

    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("c.wav"), "--rate", "44100"}).exitCode, 0);
    EXPECT_EQ(readSound(path("c.wav")).info.samplerate, 44100);
    // A rate of 1000 must be refused; only the exit status is checked.
    EXPECT_NE(run(TARVEX_MAKE_DI, {path("d.wav"), "--rate", "1000"}).exitCode, 0);
}

} // namespace
} // namespace tarvex::test
