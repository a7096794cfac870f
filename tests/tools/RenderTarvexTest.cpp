// tarvex-render end to end with the real plug-in, Tarvex.so, on generated files.

#include "tests/support/ScratchFolder.h"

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

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;

struct Audio {
    SF_INFO info{};
    std::vector<double> samples; // interleaved
};

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

std::string shellQuote(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Audio readAudio(const std::string& path)
{
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (!file)
        return audio;
    audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
    sf_readf_double(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

void writeMonoFloat(const std::string& path, const std::vector<double>& samples)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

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
    double sum = 0.0;
    long count = 0;
    for (long i = skip; i < audio.info.frames; ++i, ++count) {
        double s = audio.samples[static_cast<std::size_t>(i * audio.info.channels + channel)];
        sum += s * s;
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

class TarvexRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.getPath().empty());
        ASSERT_FALSE(logFolder.getPath().empty());
        dir = scratch.getPath();
        logs = logFolder.getPath();
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Temporary files of the tools start with a dot, so they are listed too.
    std::set<std::string> files() const { return scratch.entries(); }

    ToolRun run(const std::string& program, const std::vector<std::string>& arguments) const
    {
        std::string command = shellQuote(program);
        for (const std::string& argument : arguments)
            command += " " + shellQuote(argument);
        command += " >" + shellQuote(logs + "/out") + " 2>" + shellQuote(logs + "/err") + " </dev/null";
        ToolRun result;
        int status = system(command.c_str());
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(logs + "/out");
        result.err = readText(logs + "/err");
        return result;
    }

    ToolRun render(std::vector<std::string> arguments) const
    {
        arguments.push_back("--plugin");
        arguments.push_back(TARVEX_PLUGIN);
        return run(TARVEX_RENDER, arguments);
    }

    tarvex::test::ScratchFolder scratch, logFolder;
    std::string dir, logs;
};

TEST_F(TarvexRender, DIComesOutFiniteOfTheSameLengthAndShaped)
{
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("di.wav"), "--seconds", "1"}).exitCode, 0);
    const Audio in = readAudio(path("di.wav"));
    ASSERT_GT(in.info.frames, 0);

    for (const char* precision : {"", "--double"}) {
        SCOPED_TRACE(*precision ? precision : "float");
        std::vector<std::string> arguments{path("di.wav"), path("out.wav"), "--set", "Gain=8", "--block", "700"};
        if (*precision)
            arguments.push_back(precision);
        ToolRun result = render(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Audio out = readAudio(path("out.wav"));
        ASSERT_EQ(out.info.frames, in.info.frames);
        ASSERT_EQ(out.info.channels, 2);
        double difference = 0.0;
        for (long i = 0; i < out.info.frames; ++i) {
            const double left = out.samples[static_cast<std::size_t>(2 * i)];
            ASSERT_TRUE(std::isfinite(left)) << i;
            ASSERT_EQ(left, out.samples[static_cast<std::size_t>(2 * i + 1)]) << "mono routing: both outputs alike";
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
        writeMonoFloat(path("tone.wav"), tone(c.frequency, 0.2, kRate / 4));
        for (const char* oversampling : {"2x", "8x"}) {
            ToolRun result = render({path("tone.wav"), path("out.wav"), "--set", "Power=Off", "--set",
                                 "Input level=" + std::to_string(c.inputLevel), "--set",
                                 "Output level=" + std::to_string(c.outputLevel), "--set",
                                 std::string("Oversampling=") + oversampling});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const Audio in = readAudio(path("tone.wav"));
            const Audio out = readAudio(path("out.wav"));
            ASSERT_EQ(out.info.frames, in.info.frames);
            const double expected = 20.0 * std::log10(c.inputLevel * c.outputLevel);
            const double measured = 20.0 * std::log10(rms(out, 0, 2000) / rms(in, 0, 2000));
            EXPECT_NEAR(measured, expected, 0.1) << oversampling;
        }
    }
}

TEST_F(TarvexRender, SavedBankRestoresTheSameSound)
{
    ASSERT_EQ(run(TARVEX_MAKE_DI, {path("di.wav"), "--seconds", "0.5"}).exitCode, 0);
    ToolRun result = render({path("di.wav"), path("set.wav"), "--set", "Gain=9", "--set", "Treble=7", "--set", "Shape=On",
                         "--save-bank", path("bank.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string bank = readText(path("bank.json"));
    ASSERT_FALSE(bank.empty());
    EXPECT_EQ(bank.front(), '{');
    EXPECT_NE(bank.find("\"Treble\""), std::string::npos) << bank;

    result = render({path("di.wav"), path("loaded.wav"), "--bank", path("bank.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(render({path("di.wav"), path("default.wav")}).exitCode, 0);
    const Audio set = readAudio(path("set.wav"));
    EXPECT_EQ(readAudio(path("loaded.wav")).samples, set.samples);
    EXPECT_NE(readAudio(path("default.wav")).samples, set.samples);
}

TEST_F(TarvexRender, ListShowsTheFullNamesAndRanges)
{
    ToolRun result = run(TARVEX_RENDER, {"--list", "--plugin", TARVEX_PLUGIN});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& list = result.out;
    for (const char* expected : {"Input level", "1.00 x", "0 to 2 x", "Oversampling", "2x | 4x | 8x", "Output level",
                                 "0 to 10", "Mono | Stereo", "Off | On", "Reserved"})
        EXPECT_NE(list.find(expected), std::string::npos) << expected << " in\n" << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 14) << list;
}

TEST_F(TarvexRender, MistakesFailWithTheirReasonAndLeaveNoFile)
{
    writeMonoFloat(path("tone.wav"), tone(440.0, 0.2, 2000));
    std::ofstream(path("not-json.json")) << "this is no bank";
    std::ofstream(path("empty-bank.json")) << "{ \"Name\" : \"Empty\", \"Programs\" : [] }";
    const std::set<std::string> before = files();
    const std::string out = path("out.wav");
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
        ToolRun result = render(c.arguments);
        SCOPED_TRACE(c.arguments[3]);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(files(), before);
    }
}

} // namespace
