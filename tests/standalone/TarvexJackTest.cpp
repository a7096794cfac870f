// tarvex run live against a JACK server of the test's own (dummy backend),
// fed a sine by a test client and recorded by another, beside the offline
// result of tarvex-render on the same signal.

#include "JackTestSupport.h"
#include "tests/support/FindProgram.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFile.h"
#include "tests/support/TestLength.h"
#include "tests/support/XServer.h"

#include "core/HeapBlock.h"
#include "product/TarvexApplicationCore.h"
#include "rig/RigChain.h"
#include "standalone/RigController.h"
#include "standalone/RigSettings.h"
#include "standalone/StateStore.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarvex {
namespace {

using namespace tarvex::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr double pi = 3.14159265358979323846;
constexpr int rate = 48000;
constexpr int period = 256;
constexpr double toneFrequency = 500.0; // a whole number of periods in every whole second
constexpr double toneAmplitude = 0.1;   // volts, a guitar's DI level
constexpr int settleFrames = rate / 2;  // past the chain's settling and the resamplers'
const milliseconds deadline = seconds(10);

std::vector<double> tone(int fileRate, double seconds)
{
    std::vector<double> samples(static_cast<size_t>(fileRate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = toneAmplitude * std::sin(2.0 * pi * toneFrequency * static_cast<double>(i) / fileRate);
    return samples;
}

// One channel of an interleaved file.
std::vector<float> readChannel(const std::string& path, int channel)
{
    const test::Audio audio = test::readSound(path);
    std::vector<float> samples;
    for (sf_count_t i = 0; i < audio.info.frames; ++i)
        samples.push_back(static_cast<float>(audio.at(i, channel)));
    return samples;
}

double rmsDecibels(const std::vector<float>& samples, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return 10.0 * std::log10(sum / static_cast<double>(count));
}

size_t countNonFinite(const std::vector<float>& samples)
{
    size_t bad = 0;
    for (float s : samples)
        bad += std::isfinite(s) ? 0 : 1;
    return bad;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        result.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

// The Gain of the current program in a saved state, or -1 when it does not load.
float savedGain(const std::string& path)
{
    const std::string text = test::readBytes(path);
    HeapBlock<char> bytes(static_cast<int64_t>(text.size()));
    std::memcpy(bytes.getData(), text.data(), text.size());
    TarvexApplicationCore core;
    if (text.empty() || !core.setState(bytes, false).isOK())
        return -1.0f;
    return core.getCurrentProgram().getValue(TarvexApplicationCore::Gain);
}

// The rig's settings in a saved state.
RigSettings savedRig(const std::string& path)
{
    TarvexApplicationCore core;
    RigSettings rig;
    EXPECT_TRUE(StateStore(path).load(core, &rig).isOK());
    return rig;
}

class TarvexLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (test::findProgram("jackd").empty())
            GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh installs jackd2)";
        ASSERT_FALSE(scratch.getPath().empty());
        dir = scratch.getPath();
        statePath = dir + "/config/tarvex/state.json";
        server.reset(new JackServer(dir + "/jackd.log", rate, period));
        ASSERT_TRUE(server->waitUntilReady(deadline))
            << test::readBytes(dir + "/jackd.log") << test::readBytes(dir + "/jackd.log.err");
    }

    void TearDown() override
    {
        runs.clear();
        server.reset();
    }

    // tarvex --no-gui --no-connect with the test's server and config folder;
    // with `window`, the editor opens on DISPLAY.
    ChildProcess& startTarvex(std::vector<std::string> arguments = {}, bool connect = false, bool window = false)
    {
        if (!connect)
            arguments.insert(arguments.begin(), "--no-connect");
        if (!window)
            arguments.insert(arguments.begin(), "--no-gui");
        arguments.insert(arguments.begin(), TARVEX_STANDALONE);
        const std::string base = dir + "/tarvex-" + std::to_string(runs.size());
        // fontconfig's process-wide caches are not leaks of ours (the editor's text).
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string leaks = lsan != nullptr ? lsan
                                                  : "suppressions=" TARVEX_LSAN_SUPPRESSIONS ":print_suppressions=0";
        runs.emplace_back(new ChildProcess(arguments,
                                           { { "XDG_CONFIG_HOME", dir + "/config" },
                                             { "JACK_DEFAULT_SERVER", server->getName() },
                                             { "LSAN_OPTIONS", leaks } },
                                           base + ".out", base + ".err"));
        return *runs.back();
    }
    std::string outputOf(size_t run) const { return test::readBytes(dir + "/tarvex-" + std::to_string(run) + ".out"); }
    std::string errorsOf(size_t run) const { return test::readBytes(dir + "/tarvex-" + std::to_string(run) + ".err"); }

    // Ports of an inactive client refuse connections, so this also waits
    // until tarvex runs (and catches its signals).
    void connectOutputs(StereoRecorder& recorder) const
    {
        ASSERT_TRUE(connectWhenReady(recorder.getClient(), "tarvex:out_left", recorder.portName(0), deadline));
        ASSERT_TRUE(connectWhenReady(recorder.getClient(), "tarvex:out_right", recorder.portName(1), deadline));
    }

    void waitUntilRunning()
    {
        StereoRecorder recorder(server->getName(), 1);
        ASSERT_NE(recorder.getClient(), nullptr);
        connectOutputs(recorder);
    }

    void terminate(ChildProcess& tarvex, int expectedCode = 0) const
    {
        tarvex.signal(SIGTERM);
        ASSERT_TRUE(tarvex.waitForExit(deadline));
        EXPECT_EQ(tarvex.exitCode(), expectedCode);
    }

    // tarvex-render on the same tone at the server's rate: the level of each
    // output channel past the settling.
    std::vector<double> renderedLevels(std::vector<std::string> settings = {})
    {
        const std::string in = dir + "/tone.wav";
        const std::string out = dir + "/rendered.wav";
        EXPECT_TRUE(test::writeSound(in, rate, 1, tone(rate, 1.6))) << sf_strerror(nullptr);
        std::vector<std::string> arguments = { TARVEX_RENDER, in, out, "--plugin", TARVEX_PLUGIN };
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        ChildProcess render(arguments, {}, dir + "/render.out", dir + "/render.err");
        EXPECT_TRUE(render.waitForExit(seconds(60)));
        EXPECT_EQ(render.exitCode(), 0) << test::readBytes(dir + "/render.err");
        std::vector<double> levels;
        for (int c = 0; c < 2; ++c)
            levels.push_back(rmsDecibels(readChannel(out, c), settleFrames, rate));
        return levels;
    }

    // Plays the tone into tarvex and records one second of its outputs past the settling.
    void recordTone(StereoRecorder& recorder, SineSource& source) const
    {
        ASSERT_NE(source.getClient(), nullptr);
        ASSERT_NE(recorder.getClient(), nullptr);
        ASSERT_TRUE(connectWhenReady(source.getClient(), source.portName(), "tarvex:in", deadline));
        connectOutputs(recorder);
        recorder.arm(settleFrames);
        ASSERT_TRUE(recorder.waitUntilFull(deadline));
    }

    void expectRenderedLevel(const StereoRecorder& recorder, const std::vector<double>& rendered) const
    {
        for (int c = 0; c < 2; ++c)
        {
            const std::vector<float>& live = recorder.channel(c);
            EXPECT_EQ(countNonFinite(live), 0u) << "channel " << c;
            const double level = rmsDecibels(live, 0, static_cast<size_t>(rate));
            EXPECT_GT(level, -60.0) << "channel " << c;
            EXPECT_NEAR(level, rendered[static_cast<size_t>(c)], 0.1) << "channel " << c;
        }
    }

    test::ScratchFolder scratch;
    std::string dir, statePath;
    std::unique_ptr<JackServer> server;
    std::vector<std::unique_ptr<ChildProcess>> runs;
};

// The ports connected to `port`, sorted.
std::vector<std::string> connectionsOf(jack_client_t* client, const std::string& port)
{
    std::vector<std::string> names;
    if (const char** connected = jack_port_get_all_connections(client, jack_port_by_name(client, port.c_str())))
    {
        for (size_t i = 0; connected[i] != nullptr; ++i)
            names.push_back(connected[i]);
        jack_free(connected);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Wiring
{
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> input, left, right; // connections expected on each port of tarvex
    std::vector<std::string> warnings;            // one line each on its standard error
};
// "@dir@" in an argument stands for the test's folder, where "tone.wav" is.

void PrintTo(const Wiring& w, std::ostream* out)
{
    *out << w.what;
}

class TarvexWiring : public TarvexLive, public ::testing::WithParamInterface<Wiring>
{
};

TEST_P(TarvexWiring, ConnectsItsPortsAsAsked)
{
    const Wiring& w = GetParam();
    SineSource source(server->getName(), toneFrequency, toneAmplitude);
    StereoRecorder recorder(server->getName(), 1);
    ASSERT_NE(recorder.getClient(), nullptr);
    ASSERT_TRUE(test::writeSound(dir + "/tone.wav", rate, 1, tone(rate, 0.1))) << sf_strerror(nullptr);
    std::vector<std::string> arguments = w.arguments;
    for (std::string& argument : arguments)
        if (argument.rfind("@dir@", 0) == 0)
            argument = dir + argument.substr(5);
    // The first load report comes from the main loop, after every connection was made.
    arguments.push_back("--stats");
    ChildProcess& tarvex = startTarvex(arguments, true);
    const auto limit = Clock::now() + deadline;
    while (outputOf(0).find("DSP load") == std::string::npos && Clock::now() < limit)
        usleep(10000);
    ASSERT_NE(outputOf(0).find("DSP load"), std::string::npos) << errorsOf(0);
    EXPECT_EQ(connectionsOf(recorder.getClient(), "tarvex:in"), w.input);
    EXPECT_EQ(connectionsOf(recorder.getClient(), "tarvex:out_left"), w.left);
    EXPECT_EQ(connectionsOf(recorder.getClient(), "tarvex:out_right"), w.right);
    terminate(tarvex);
    EXPECT_EQ(lines(errorsOf(0)), w.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarvexWiring,
    ::testing::Values(
        Wiring{ "PhysicalPortsByDefault", {}, { "system:capture_1" }, { "system:playback_1" }, { "system:playback_2" }, {} },
        Wiring{ "NamedPorts",
                { "--in", "sine:out", "--out", "recorder:left,recorder:right" },
                { "sine:out" },
                { "recorder:left" },
                { "recorder:right" },
                {} },
        Wiring{ "OneOutputPort", { "--out", "recorder:right" }, { "system:capture_1" }, { "recorder:right" }, {}, {} },
        Wiring{ "PlayedFileLeavesTheInputAlone",
                { "--play", "@dir@/tone.wav" },
                {},
                { "system:playback_1" },
                { "system:playback_2" },
                {} },
        Wiring{ "MissingPortsAreSaidAndTheRestConnected",
                { "--in", "nowhere:out", "--out", "recorder:left,nowhere:in" },
                {},
                { "recorder:left" },
                {},
                { "tarvex: there is no JACK port nowhere:out", "tarvex: there is no JACK port nowhere:in" } }),
    [](const ::testing::TestParamInfo<Wiring>& info) { return info.param.what; });

TEST_F(TarvexLive, PlaysAtTheLevelTheOfflineRenderGives)
{
    const std::vector<double> rendered = renderedLevels();
    SineSource source(server->getName(), toneFrequency, toneAmplitude);
    StereoRecorder recorder(server->getName(), rate);
    ChildProcess& tarvex = startTarvex();
    recordTone(recorder, source);
    expectRenderedLevel(recorder, rendered);
    terminate(tarvex);
    EXPECT_EQ(errorsOf(0), "");
}

// The gate and a built-in cabinet around the preamp live give the level the
// same rig gives offline, in the server's blocks, on the offline render of
// the preamp; the cabinet's filtering moves it away from the dry level.
TEST_F(TarvexLive, PlaysTheRigAtTheLevelItGivesOffline)
{
    const std::vector<double> dry = renderedLevels();
    std::vector<float> in = readChannel(dir + "/tone.wav", 0);
    std::vector<float> out[2] = { readChannel(dir + "/rendered.wav", 0), readChannel(dir + "/rendered.wav", 1) };
    RigChain rig;
    rig.getGate().setEnabled(true);
    rig.getGate().setThresholdDb(-60.0f);
    rig.getCabinet().setOffline(true);
    ASSERT_TRUE(rig.prepare(rate, period).ok);
    ASSERT_TRUE(loadCabinet(rig.getCabinet(), CabinetChoice::fallback()).ok);
    for (size_t at = 0; at + period <= in.size(); at += period)
    {
        float* block[2] = { out[0].data() + at, out[1].data() + at };
        rig.detect(in.data() + at, period);
        rig.apply(block, period);
    }
    std::vector<double> offline;
    for (int c = 0; c < 2; ++c)
    {
        offline.push_back(rmsDecibels(out[c], settleFrames, rate));
        EXPECT_GT(std::abs(offline.back() - dry[static_cast<size_t>(c)]), 0.2) << "the cabinet changes nothing";
    }

    SineSource source(server->getName(), toneFrequency, toneAmplitude);
    StereoRecorder recorder(server->getName(), rate);
    ChildProcess& tarvex = startTarvex({ "--gate", "-60", "--cab", CabinetChoice::fallback().name, "--stats" });
    recordTone(recorder, source);
    expectRenderedLevel(recorder, offline);
    terminate(tarvex);
    EXPECT_EQ(errorsOf(0), "");
    EXPECT_NE(outputOf(0).find("DSP load"), std::string::npos);
    const RigSettings saved = savedRig(statePath);
    EXPECT_TRUE(saved.gateOn);
    EXPECT_EQ(saved.thresholdDb, -60.0f);
    EXPECT_EQ(saved.cabinet, CabinetChoice::fallback());
}

// Played from a file, whose blocks tarvex sizes for the server's block
// size: a block size it did not follow would come out silent.
TEST_F(TarvexLive, FollowsABlockSizeChange)
{
    const std::vector<double> rendered = renderedLevels();
    const std::string played = dir + "/tone-loop.wav";
    ASSERT_TRUE(test::writeSound(played, rate, 1, tone(rate, 1.0))) << sf_strerror(nullptr);
    StereoRecorder recorder(server->getName(), rate);
    ASSERT_NE(recorder.getClient(), nullptr);
    ChildProcess& tarvex = startTarvex({ "--play", played });
    connectOutputs(recorder);
    ASSERT_EQ(jack_set_buffer_size(recorder.getClient(), 1024), 0);
    const auto limit = Clock::now() + deadline;
    while (recorder.getBufferSize() != 1024 && Clock::now() < limit)
        usleep(10000);
    ASSERT_EQ(recorder.getBufferSize(), 1024u);
    recorder.arm(settleFrames);
    ASSERT_TRUE(recorder.waitUntilFull(deadline));
    expectRenderedLevel(recorder, rendered);
    terminate(tarvex);
}

TEST_F(TarvexLive, PlaysALoopedFileConvertedToTheServerRate)
{
    const std::vector<double> rendered = renderedLevels();
    // One second at 44.1 kHz holds a whole number of the tone's periods, so the loop is seamless.
    const std::string played = dir + "/tone-44100.wav";
    ASSERT_TRUE(test::writeSound(played, 44100, 1, tone(44100, 1.0))) << sf_strerror(nullptr);
    StereoRecorder recorder(server->getName(), rate);
    ASSERT_NE(recorder.getClient(), nullptr);
    ChildProcess& tarvex = startTarvex({ "--play", played });
    connectOutputs(recorder);
    recorder.arm(settleFrames);
    ASSERT_TRUE(recorder.waitUntilFull(deadline));
    expectRenderedLevel(recorder, rendered);
    terminate(tarvex);
}

// The period is the server's 256 frames. An xrun can also come from the
// machine (another program's load, a virtual machine's scheduling), which
// tarvex cannot prevent; what tarvex answers for is its own time: no period
// may be spent in its callback.
// Ten seconds; three in ./test.sh's quick length. The rig runs too: the
// gate and the default cabinet.
TEST_F(TarvexLive, RunsTenSecondsWithoutAnXrun)
{
    const int runSeconds = test::quickTestLength() ? 3 : 10;
    SineSource source(server->getName(), toneFrequency, toneAmplitude);
    StereoRecorder recorder(server->getName(), static_cast<size_t>(rate) * runSeconds);
    ChildProcess& tarvex = startTarvex({ "--stats", "--gate", "-60", "--cab", CabinetChoice::fallback().name });
    ASSERT_NE(source.getClient(), nullptr);
    ASSERT_NE(recorder.getClient(), nullptr);
    ASSERT_TRUE(connectWhenReady(source.getClient(), source.portName(), "tarvex:in", deadline));
    connectOutputs(recorder);
    recorder.arm(period * 16);
    // The recording runs from the first period armed; xruns before it belong to the start-up.
    usleep(100000);
    const uint32_t xrunsBefore = recorder.getXruns();
    ASSERT_TRUE(recorder.waitUntilFull(seconds(30)));
    const uint32_t xruns = recorder.getXruns() - xrunsBefore;
    terminate(tarvex);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(countNonFinite(recorder.channel(c)), 0u);
    double peak = 0.0, average = 0.0;
    int reports = 0, seen = 0;
    for (const std::string& line : lines(outputOf(0)))
    {
        double load = 0.0, linePeak = 0.0;
        // The first second holds the start, where the first blocks take the
        // whole restored program (the tone stack's redesign included).
        if (std::sscanf(line.c_str(), "tarvex: DSP load %lf %% (peak %lf %%)", &load, &linePeak) == 2 && ++seen > 1)
        {
            peak = std::max(peak, linePeak);
            average += load;
            ++reports;
        }
    }
    ASSERT_GE(reports, std::max(1, runSeconds - 3)) << outputOf(0);
    average /= reports;
    ::testing::Test::RecordProperty("tarvex_average_load_percent", std::to_string(average));
    ::testing::Test::RecordProperty("tarvex_peak_load_percent", std::to_string(peak));
    // The load is the callback's own processor time, so a preemption of the
    // process does not count against it: a peak of a whole period is tarvex's.
    EXPECT_LT(average, 50.0) << "tarvex needs half of every period";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // An instrumented build runs the chain several times slower, with the
    // sanitizer's own pauses: its peaks say nothing about the product's.
    if (xruns > 0 || peak >= 100.0)
        GTEST_SKIP() << "sanitizer build: " << xruns << " xrun(s), tarvex's peak " << peak << " % of a period, average "
                     << average << " %; the xrun check holds for the optimised build";
#endif
    EXPECT_LT(peak, 100.0) << "tarvex spent a whole period in one callback";
    if (xruns > 0 && peak < 100.0)
        GTEST_SKIP() << "the server reported " << xruns << " xrun(s) while tarvex never used more than " << peak
                     << " % of a period (average " << average << " %): this machine's scheduling, not tarvex";
    EXPECT_EQ(xruns, 0u);
}

TEST_F(TarvexLive, SigtermSavesTheStateAndTheNextStartRestoresIt)
{
    // A bank whose program has Gain 8.2, written by the plug-in through tarvex-render.
    const std::string bank = dir + "/bank.json";
    ASSERT_TRUE(test::writeSound(dir + "/short.wav", rate, 1, tone(rate, 0.01))) << sf_strerror(nullptr);
    ChildProcess render({ TARVEX_RENDER, dir + "/short.wav", dir + "/short-out.wav", "--plugin", TARVEX_PLUGIN,
                          "--set", "Gain=8.2", "--save-bank", bank },
                        {}, dir + "/render.out", dir + "/render.err");
    ASSERT_TRUE(render.waitForExit(seconds(60)));
    ASSERT_EQ(render.exitCode(), 0) << test::readBytes(dir + "/render.err");

    ChildProcess& first = startTarvex({ "--bank", bank });
    waitUntilRunning();
    terminate(first);
    EXPECT_NEAR(savedGain(statePath), 0.82f, 1e-6);

    // Started without the bank, tarvex saves what it restored.
    ChildProcess& second = startTarvex();
    waitUntilRunning();
    terminate(second);
    EXPECT_NEAR(savedGain(statePath), 0.82f, 1e-6);
    EXPECT_EQ(errorsOf(0) + errorsOf(1), "");
}

// Without --no-gui the editor opens in a top-level window of its own, titled
// "Tarvex", while the audio runs; SIGTERM still ends it cleanly and saves.
TEST_F(TarvexLive, TheEditorOpensInAWindowOfItsOwn)
{
    if (test::findProgram("Xvfb").empty() || test::findProgram("xdotool").empty())
        GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/install-deps.sh installs them)";
    test::XServer xvfb(1700, 900);
    ASSERT_FALSE(xvfb.getDisplay().empty());

    ChildProcess& tarvex = startTarvex({}, false, true);
    waitUntilRunning();
    EXPECT_EQ(std::system("timeout 30 xdotool search --sync --name '^Tarvex$' >/dev/null 2>&1"), 0)
        << errorsOf(0);
    terminate(tarvex);
    EXPECT_EQ(access(statePath.c_str(), F_OK), 0);
    EXPECT_EQ(errorsOf(0), "");
}

// The output of a shell command, for xdotool's answers.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        pclose(p);
    }
    return out;
}

// The id of tarvex's window, once it shows (empty when it does not within 30 s).
std::string tarvexWindow()
{
    const std::string id = commandOutput("timeout 30 xdotool search --sync --name '^Tarvex$' 2>/dev/null | head -1");
    return id.substr(0, id.find('\n'));
}

// The size menu of the lower bar resizes tarvex's own top-level window at
// once and keeps the choice beside the state file, which stays as it was.
TEST_F(TarvexLive, ASizeChosenInTheEditorResizesItsOwnWindow)
{
    if (test::findProgram("Xvfb").empty() || test::findProgram("xdotool").empty())
        GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/install-deps.sh installs them)";
    test::XServer xvfb(1700, 900);
    ASSERT_FALSE(xvfb.getDisplay().empty());

    ChildProcess& tarvex = startTarvex({}, false, true);
    waitUntilRunning();
    const std::string window = tarvexWindow();
    ASSERT_FALSE(window.empty()) << errorsOf(0);
    const auto geometry = [&] { return commandOutput("xdotool getwindowgeometry " + window + " 2>/dev/null"); };
    // The editor's window and the rig's strip under its lower bar.
    EXPECT_NE(geometry().find("Geometry: 636x512"), std::string::npos) << geometry();

    // Over the lower bar's free space the menu shows; its list opens upwards, "200 %" the sixth row.
    const std::string at = "xdotool mousemove --sync --window " + window;
    ASSERT_EQ(std::system((at + " 140 476 sleep 0.3 click 1 sleep 0.3").c_str()), 0);
    ASSERT_EQ(std::system((at + " 126 428 sleep 0.1 click 1").c_str()), 0);
    std::string now;
    for (int i = 0; i < 100 && now.find("Geometry: 1272x1024") == std::string::npos; ++i)
    {
        usleep(50000);
        now = geometry();
    }
    EXPECT_NE(now.find("Geometry: 1272x1024"), std::string::npos) << now;
    terminate(tarvex);
    EXPECT_EQ(test::readBytes(dir + "/config/tarvex/editor-scale"), "200\n");
    EXPECT_FLOAT_EQ(savedGain(statePath), 0.5f) << "the state file is tarvex's as before";
    EXPECT_EQ(errorsOf(0), "");

    // The next start opens at the chosen size.
    ChildProcess& again = startTarvex({}, false, true);
    waitUntilRunning();
    const std::string second = tarvexWindow();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(commandOutput("xdotool getwindowgeometry " + second).find("1272x1024"),
              std::string::npos);
    terminate(again);
}

// "Load IR..." in the strip's cabinet menu, through the real chooser
// (zenity): a good file becomes the cabinet and a recent file, kept in the
// state; a file that is no sound is refused with the loader's message on
// standard error, and the good one stays.
TEST_F(TarvexLive, ImpulseResponsesLoadThroughTheChooserAndBadOnesAreRefused)
{
    if (test::findProgram("Xvfb").empty() || test::findProgram("xdotool").empty() || test::findProgram("zenity").empty())
        GTEST_SKIP() << "Xvfb, xdotool and zenity are needed (scripts/install-deps.sh installs them)";
    std::vector<double> response(2400);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = std::exp(-static_cast<double>(i) / 200.0) * (i % 3 == 0 ? 0.5 : -0.25);
    const std::string good = dir + "/room cab.wav";
    const std::string bad = dir + "/notes.wav";
    ASSERT_TRUE(test::writeSound(good, rate, 1, response)) << sf_strerror(nullptr);
    std::ofstream(bad) << "not a sound";

    test::XServer xvfb(1700, 900);
    ASSERT_FALSE(xvfb.getDisplay().empty());
    ChildProcess& tarvex = startTarvex({}, false, true);
    waitUntilRunning();
    const std::string window = tarvexWindow();
    ASSERT_FALSE(window.empty()) << errorsOf(0);
    const std::string at = "xdotool mousemove --sync --window " + window;
    const char* title = "Choose an impulse response file";

    // The menu's list opens upwards from y 492: "Load IR..." is its seventh
    // row (Off, the four built-ins, a separator), and the recent files follow it.
    auto loadThroughTheChooser = [&](const std::string& path, int rows) {
        const int loadRow = 492 - 16 * rows + 16 * 6 + 8;
        ASSERT_EQ(std::system((at + " 287 500 sleep 0.3 click 1 sleep 0.3").c_str()), 0);
        ASSERT_EQ(std::system((at + " 287 " + std::to_string(loadRow) + " sleep 0.1 click 1").c_str()), 0);
        const std::string found =
            commandOutput(std::string("timeout 30 xdotool search --sync --onlyvisible --name '") + title + "' | head -1");
        ASSERT_FALSE(found.empty()) << errorsOf(0);
        const std::string chooser = found.substr(0, found.find('\n'));
        ASSERT_EQ(std::system(("xdotool windowfocus --sync " + chooser + " sleep 0.3 key ctrl+l type --delay 2 '" + path
                               + "'").c_str()),
                  0);
        usleep(600000);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            std::system(("xdotool windowfocus --sync " + chooser + " key Return >/dev/null 2>&1").c_str());
            usleep(1500000);
            if (commandOutput(std::string("xdotool search --onlyvisible --name '") + title + "' 2>/dev/null").empty())
                return;
        }
        FAIL() << "the chooser does not take " << path;
    };
    loadThroughTheChooser(good, 7);
    loadThroughTheChooser(bad, 8);
    const auto limit = Clock::now() + deadline;
    while (errorsOf(0).find(bad) == std::string::npos && Clock::now() < limit)
        usleep(20000);
    terminate(tarvex);

    const std::vector<std::string> said = lines(errorsOf(0));
    ASSERT_EQ(said.size(), 1u) << errorsOf(0);
    EXPECT_EQ(said[0].rfind("tarvex: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(bad), std::string::npos) << said[0];
    const RigSettings saved = savedRig(statePath);
    EXPECT_EQ(saved.cabinet, CabinetChoice::file(good));
    EXPECT_EQ(saved.recentFiles, std::vector<std::string>{ good });
}

// A cabinet file missing at the next start: the default plays (said once),
// and the path stays in the state for a later start.
TEST_F(TarvexLive, AnImpulseResponseMissingAtStartUpStaysInTheState)
{
    const std::string gone = dir + "/gone.wav";
    {
        TarvexApplicationCore core;
        RigSettings rig;
        rig.cabinet = CabinetChoice::file(gone);
        rig.remember(gone);
        ASSERT_TRUE(StateStore(statePath).save(core, &rig).isOK());
    }
    ChildProcess& tarvex = startTarvex();
    waitUntilRunning();
    const auto limit = Clock::now() + deadline;
    while (errorsOf(0).find("stands in") == std::string::npos && Clock::now() < limit)
        usleep(20000);
    terminate(tarvex);
    const std::vector<std::string> said = lines(errorsOf(0));
    ASSERT_EQ(said.size(), 1u) << errorsOf(0);
    EXPECT_NE(said[0].find(gone), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(RigController::displayName(CabinetChoice::fallback())), std::string::npos) << said[0];
    EXPECT_EQ(savedRig(statePath).cabinet, CabinetChoice::file(gone));
}

TEST_F(TarvexLive, ACorruptStateIsSetAsideAndTheDefaultsLoad)
{
    const std::string corrupt = "{ \"Name\" : \"Default\", \"Programs\" : [ { \"Gain\" : 0.9";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/config/tarvex'").c_str()), 0);
    std::ofstream(statePath) << corrupt;

    ChildProcess& tarvex = startTarvex();
    waitUntilRunning();
    terminate(tarvex);

    const std::vector<std::string> warning = lines(errorsOf(0));
    ASSERT_EQ(warning.size(), 1u) << errorsOf(0);
    const size_t at = warning[0].find(statePath + ".corrupt-");
    ASSERT_NE(at, std::string::npos) << warning[0];
    const std::string aside = warning[0].substr(at, warning[0].find(' ', at) - at);
    EXPECT_EQ(test::readBytes(aside), corrupt);
    EXPECT_FLOAT_EQ(savedGain(statePath), 0.5f);
}

// How a test's server goes away: as a user stops jackd, or as a crash kills it.
struct ServerEnd
{
    const char* what;
    int signal;
};

void PrintTo(const ServerEnd& e, std::ostream* out)
{
    *out << e.what;
}

class TarvexServerLoss : public TarvexLive, public ::testing::WithParamInterface<ServerEnd>
{
protected:
    void endServer()
    {
        if (GetParam().signal == SIGKILL)
            server->crash();
        else
            server->stop();
    }

    // Waits until tarvex has said `text` on its standard error.
    bool waitForSaying(const std::string& text) const
    {
        const auto limit = Clock::now() + deadline;
        while (errorsOf(0).find(text) == std::string::npos && Clock::now() < limit)
            usleep(20000);
        return errorsOf(0).find(text) != std::string::npos;
    }

    // Waits until `port` of tarvex is connected to `expected` alone.
    bool waitForConnections(jack_client_t* client, const std::string& port,
                            const std::vector<std::string>& expected) const
    {
        const auto limit = Clock::now() + deadline;
        while (connectionsOf(client, port) != expected && Clock::now() < limit)
            usleep(20000);
        return connectionsOf(client, port) == expected;
    }

    // The state is saved right after the loss is said.
    bool waitForState() const
    {
        const auto limit = Clock::now() + deadline;
        while (access(statePath.c_str(), F_OK) != 0 && Clock::now() < limit)
            usleep(20000);
        return access(statePath.c_str(), F_OK) == 0;
    }

    static constexpr const char* lost = "tarvex: the JACK server has gone away";
    static constexpr const char* back = "tarvex: connected to the JACK server again";
};

// The connections come back as they were when the server went, not as the
// command line made them: the right output was moved to the recorder's left
// input. The new server runs at another rate and period, which the looped
// file follows. The state is saved when the server goes, and again at the end.
TEST_P(TarvexServerLoss, ReconnectsWithItsPortsAndConnectionsAndPlays)
{
    const std::string played = dir + "/tone-loop.wav";
    ASSERT_TRUE(test::writeSound(played, rate, 1, tone(rate, 1.0))) << sf_strerror(nullptr);
    std::unique_ptr<StereoRecorder> recorder(new StereoRecorder(server->getName(), 1));
    ASSERT_NE(recorder->getClient(), nullptr);
    ChildProcess& tarvex = startTarvex({ "--play", played, "--out", "recorder:left,recorder:right" }, true);
    const std::vector<std::string> left{ "recorder:left" };
    ASSERT_TRUE(waitForConnections(recorder->getClient(), "tarvex:out_right", { "recorder:right" })) << errorsOf(0);
    ASSERT_EQ(jack_disconnect(recorder->getClient(), "tarvex:out_right", "recorder:right"), 0);
    ASSERT_EQ(jack_connect(recorder->getClient(), "tarvex:out_right", "recorder:left"), 0);
    // tarvex reads its connections on the main loop.
    usleep(300000);
    ASSERT_NE(access(statePath.c_str(), F_OK), 0) << "no state is saved before the server goes";

    endServer();
    ASSERT_TRUE(waitForSaying(lost)) << errorsOf(0);
    // The test's own client goes with the server, as tarvex's did.
    recorder.reset();
    ASSERT_TRUE(waitForState()) << "the state is saved as soon as the server goes";
    EXPECT_FLOAT_EQ(savedGain(statePath), 0.5f);
    EXPECT_FALSE(tarvex.waitForExit(milliseconds(1200))) << "tarvex waits for a server";

    ASSERT_TRUE(server->restart(44100, 512));
    ASSERT_TRUE(server->waitUntilReady(deadline)) << test::readBytes(dir + "/jackd.log.err");
    recorder.reset(new StereoRecorder(server->getName(), rate / 4));
    ASSERT_EQ(jack_get_sample_rate(recorder->getClient()), 44100u);
    ASSERT_NE(recorder->getClient(), nullptr);
    EXPECT_TRUE(waitForConnections(recorder->getClient(), "tarvex:out_left", left)) << errorsOf(0);
    EXPECT_TRUE(waitForConnections(recorder->getClient(), "tarvex:out_right", left)) << errorsOf(0);
    EXPECT_EQ(connectionsOf(recorder->getClient(), "tarvex:in"), std::vector<std::string>{});
    recorder->arm(period * 8);
    ASSERT_TRUE(recorder->waitUntilFull(deadline));
    EXPECT_EQ(countNonFinite(recorder->channel(0)), 0u);
    EXPECT_GT(rmsDecibels(recorder->channel(0), 0, recorder->channel(0).size()), -40.0) << "tarvex plays again";

    terminate(tarvex);
    const std::vector<std::string> said = lines(errorsOf(0));
    ASSERT_EQ(said.size(), 2u) << errorsOf(0);
    EXPECT_EQ(said[0].rfind(lost, 0), 0u) << said[0];
    EXPECT_EQ(said[1], back);
    EXPECT_FLOAT_EQ(savedGain(statePath), 0.5f);
}

// Ended while no server runs: a clean exit, with the state saved.
TEST_P(TarvexServerLoss, EndsCleanlyWithoutAServer)
{
    ChildProcess& tarvex = startTarvex();
    waitUntilRunning();
    endServer();
    ASSERT_TRUE(waitForSaying(lost)) << errorsOf(0);
    ASSERT_TRUE(waitForState()) << "saved when the server went";
    ASSERT_EQ(std::remove(statePath.c_str()), 0);
    terminate(tarvex);
    EXPECT_FLOAT_EQ(savedGain(statePath), 0.5f);
    EXPECT_EQ(lines(errorsOf(0)).size(), 1u) << errorsOf(0);
}

// A server that hangs without dying still has its socket: tarvex waits for
// it rather than leaving it, and plays on once it goes on.
TEST_F(TarvexLive, AServerThatHangsIsNotTakenForGone)
{
    const std::string played = dir + "/tone-loop.wav";
    ASSERT_TRUE(test::writeSound(played, rate, 1, tone(rate, 1.0))) << sf_strerror(nullptr);
    ChildProcess& tarvex = startTarvex({ "--play", played });
    waitUntilRunning();
    server->signal(SIGSTOP);
    // Past the watchdog's two seconds and its check.
    usleep(3500000);
    server->signal(SIGCONT);
    StereoRecorder recorder(server->getName(), rate / 4);
    connectOutputs(recorder);
    recorder.arm(period * 8);
    ASSERT_TRUE(recorder.waitUntilFull(deadline));
    EXPECT_GT(rmsDecibels(recorder.channel(0), 0, recorder.channel(0).size()), -40.0);
    terminate(tarvex);
    EXPECT_EQ(errorsOf(0), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, TarvexServerLoss,
                         ::testing::Values(ServerEnd{ "Stopped", SIGTERM }, ServerEnd{ "Killed", SIGKILL }),
                         [](const ::testing::TestParamInfo<ServerEnd>& info) { return info.param.what; });

// JACK's registry holds eight servers, and a killed one's entry is only taken
// over by a server of the same name: more crashed test servers than that
// must not lock the later tests out.
TEST(JackTestServer, StartsAfterMoreCrashesThanTheRegistryHolds)
{
    if (test::findProgram("jackd").empty())
        GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh installs jackd2)";
    const test::ScratchFolder scratch;
    ASSERT_FALSE(scratch.getPath().empty());
    const std::string log = scratch.getPath() + "/jackd.log";
    for (int crash = 0; crash < 10; ++crash)
    {
        JackServer server(log, rate, period);
        ASSERT_TRUE(server.waitUntilReady(deadline)) << "after " << crash << " crashes\n"
                                                     << test::readBytes(log + ".err");
        server.crash();
    }
    JackServer last(log, rate, period);
    EXPECT_TRUE(last.waitUntilReady(deadline)) << test::readBytes(log + ".err");
}

// Needs no server, so it runs where jackd is not installed too. Nothing is
// touched before the server is found: a state file that would be set aside
// at start-up stays where it is.
TEST(TarvexWithoutServer, SaysHowToStartOneInOneLineAndTouchesNothing)
{
    const test::ScratchFolder scratch;
    ASSERT_FALSE(scratch.getPath().empty());
    const std::string dir = scratch.getPath();
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/config/tarvex'").c_str()), 0);
    std::ofstream(dir + "/config/tarvex/state.json") << "not a state";
    {
        ChildProcess tarvex({ TARVEX_STANDALONE, "--no-gui" },
                            { { "XDG_CONFIG_HOME", dir + "/config" },
                              { "JACK_DEFAULT_SERVER", "tarvex-test-absent-" + std::to_string(getpid()) } },
                            dir + "/out", dir + "/err");
        ASSERT_TRUE(tarvex.waitForExit(deadline));
        EXPECT_NE(tarvex.exitCode(), 0);
    }
    EXPECT_EQ(test::readBytes(dir + "/err"),
              "tarvex: no JACK server is running; start one (jackd -d alsa, or install pipewire-jack)\n");
    EXPECT_EQ(test::readBytes(dir + "/out"), "");
    EXPECT_EQ(test::readBytes(dir + "/config/tarvex/state.json"), "not a state");
    EXPECT_EQ(std::system(("test $(ls '" + dir + "/config/tarvex' | wc -l) -eq 1").c_str()), 0);
}

} // namespace
} // namespace tarvex
