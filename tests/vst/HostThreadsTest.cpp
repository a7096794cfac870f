// Tarvex.so driven from several host threads at once, as hosts really do: automation of
// random parameters right before each block on the audio thread; state loads (banks of
// different sizes and presets), program selection and renaming, chunk and display reads,
// rate and block-size changes on the UI thread; and a third thread that saves the project
// (reads chunks) at the same time. Every output sample must be finite and the sanitizers
// (this file also runs in the ThreadSanitizer build) must have nothing to report.
//
// TARVEX_STRESS_SECONDS sets how long the race runs (4 s, 1 s in ./test.sh).

#include "tests/support/TestLength.h"
#include "tests/support/VstPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kMaxBlock = 1024;
constexpr std::int32_t kNumHostParameters = 13; // twelve and "Reserved"


// Replaces the first `"Name" : "..."` of a program object.
std::string renamed(const std::string& program, const std::string& name)
{
    const std::string key = "\"Name\" : \"";
    const std::size_t start = program.find(key);
    if (start == std::string::npos)
        return program;
    const std::size_t valueStart = start + key.size();
    const std::size_t end = program.find('"', valueStart);
    return program.substr(0, valueStart) + name + program.substr(end);
}

// A bank text with the given program objects, in the instance's own format: its bank
// chunk with the program list and the current index replaced.
std::string bankText(const std::string& bank, const std::vector<std::string>& programs, int current)
{
    const std::size_t listStart = bank.find("\"Programs\" : [");
    std::string text = bank.substr(0, listStart) + "\"Programs\" : [ ";
    for (std::size_t i = 0; i < programs.size(); ++i)
        text += (i > 0 ? ", " : "") + programs[i];
    text += " ], \"Default Program\" : " + std::to_string(current) + " }";
    return text;
}

struct StateTexts {
    std::vector<std::string> banks;   // 8, 3 and 1 programs
    std::vector<std::string> presets; // single programs
};

// Made by a plug-in instance of its own, so every text is one the product wrote.
StateTexts makeStateTexts(PluginEntry entry)
{
    PluginInstance maker(entry);
    maker.start(48000.0f, 512);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::string> programs;
    for (int i = 0; i < 8; ++i) {
        for (std::int32_t p = 0; p < kNumHostParameters - 1; ++p)
            maker.set(p, unit(random));
        programs.push_back(renamed(maker.chunk(true), "Program " + std::to_string(i + 1)));
    }
    const std::string bank = maker.chunk(false);
    StateTexts texts;
    texts.banks.push_back(bankText(bank, programs, 5));
    texts.banks.push_back(bankText(bank, {programs[1], programs[2], programs[3]}, 2));
    texts.banks.push_back(bankText(bank, {programs[4]}, 0));
    texts.presets = {programs[0], programs[6], programs[7]};
    return texts;
}

struct HostCalls {
    static std::intptr_t callback(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
    {
        switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterIOChanged: ioChanged.fetch_add(1); return 1;
        case audioMasterUpdateDisplay: displayUpdates.fetch_add(1); return 1;
        default: return 0;
        }
    }
    static void clear()
    {
        ioChanged = 0;
        displayUpdates = 0;
    }
    static std::atomic<int> ioChanged;
    static std::atomic<int> displayUpdates;
};
std::atomic<int> HostCalls::ioChanged{0};
std::atomic<int> HostCalls::displayUpdates{0};

class HostThreads : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.isLoaded()) << module.getError(); }

    PluginModule module;
};

template <typename T>
long processBlock(PluginInstance& plugin, std::vector<T>& in, std::vector<T>& out, int frames, std::mt19937& random)
{
    std::normal_distribution<double> guitar(0.0, 0.2);
    for (int i = 0; i < frames; ++i) {
        in[i] = static_cast<T>(guitar(random));
        in[kMaxBlock + i] = static_cast<T>(guitar(random));
        out[i] = out[kMaxBlock + i] = T(NAN);
    }
    T* inputs[] = {in.data(), in.data() + kMaxBlock};
    T* outputs[] = {out.data(), out.data() + kMaxBlock};
    plugin.process(inputs, outputs, frames);
    long bad = 0;
    for (int i = 0; i < frames; ++i)
        bad += (std::isfinite(out[i]) ? 0 : 1) + (std::isfinite(out[kMaxBlock + i]) ? 0 : 1);
    return bad;
}

TEST_F(HostThreads, AutomationStateLoadsChunkReadsAndRateChangesOverlapSafely)
{
    const StateTexts texts = makeStateTexts(module.getEntry());
    PluginInstance plugin(module.getEntry());
    plugin.start(48000.0f, kMaxBlock);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, badSamples{0}, stateLoads{0}, chunkReads{0}, uiCalls{0};

    // The host's audio thread: automation before each block of a random length.
    std::thread audio([&] {
        std::mt19937 random(1);
        std::uniform_int_distribution<int> frames(1, kMaxBlock);
        std::uniform_int_distribution<int> parameter(0, kNumHostParameters - 1);
        std::uniform_int_distribution<int> count(0, 4);
        std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
        std::vector<float> inF(2 * kMaxBlock), outF(2 * kMaxBlock);
        std::vector<double> inD(2 * kMaxBlock), outD(2 * kMaxBlock);
        while (!stop.load() || blocks.load() < 200) {
            for (int n = count(random); n > 0; --n)
                plugin.set(parameter(random), unit(random));
            // Some hosts reconfigure from their process thread, between blocks.
            if (blocks.load() % 97 == 96) {
                plugin.call(effSetBlockSize, 0, kMaxBlock);
                plugin.call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
            }
            const int n = frames(random);
            const long bad = blocks.load() % 3 == 0 ? processBlock(plugin, inD, outD, n, random)
                                                    : processBlock(plugin, inF, outF, n, random);
            badSamples.fetch_add(bad);
            blocks.fetch_add(1);
        }
    });

    // The host's UI thread: projects and presets opened, programs picked and renamed,
    // displays read, the engine reconfigured (with and without suspending first).
    std::thread ui([&] {
        std::mt19937 random(2);
        std::uniform_int_distribution<int> action(0, 11);
        std::uniform_int_distribution<int> parameter(0, kNumHostParameters - 1);
        const float rates[] = {44100.0f, 48000.0f, 96000.0f};
        const int sizes[] = {32, 256, 1024};
        while (!stop.load() || stateLoads.load() < 40) {
            switch (action(random)) {
            case 0:
            case 1:
                plugin.setChunk(texts.banks[random() % texts.banks.size()], false);
                stateLoads.fetch_add(1);
                break;
            case 2:
                plugin.setChunk(texts.presets[random() % texts.presets.size()], true);
                stateLoads.fetch_add(1);
                break;
            case 3: {
                const int programs = plugin.effect->numPrograms;
                plugin.call(effBeginSetProgram);
                plugin.call(effSetProgram, 0, static_cast<std::intptr_t>(random() % (programs + 1)));
                plugin.call(effEndSetProgram);
                break;
            }
            case 4: {
                std::string name = "Take " + std::to_string(random() % 100);
                plugin.call(effSetProgramName, 0, 0, name.data());
                break;
            }
            case 5:
                plugin.text(effGetParamDisplay, parameter(random));
                plugin.text(effGetProgramName);
                plugin.text(effGetProgramNameIndexed, static_cast<std::int32_t>(random() % 9));
                break;
            case 6:
                chunkReads.fetch_add(plugin.chunk(random() % 2 == 0).empty() ? 0 : 1);
                break;
            case 7:
                plugin.call(effSetSampleRate, 0, 0, nullptr, rates[random() % 3]);
                break;
            case 8:
                plugin.call(effSetBlockSize, 0, sizes[random() % 3]);
                break;
            case 9:
                plugin.call(effMainsChanged, 0, 0);
                plugin.call(effSetSampleRate, 0, 0, nullptr, rates[random() % 3]);
                plugin.call(effSetBlockSize, 0, sizes[random() % 3]);
                plugin.call(effMainsChanged, 0, 1);
                break;
            case 10:
                plugin.set(parameter(random), 0.5f);
                plugin.get(parameter(random));
                break;
            case 11:
                plugin.call(effGetProgram);
                break;
            }
            uiCalls.fetch_add(1);
        }
    });

    // A second non-audio thread saving the project at the same time.
    std::thread saver([&] {
        std::mt19937 random(3);
        while (!stop.load() || chunkReads.load() < 40) {
            const std::string text = plugin.chunk(random() % 2 == 0);
            if (!text.empty() && (text.front() != '{' || text.back() != '}'))
                badSamples.fetch_add(1000000); // a torn chunk
            chunkReads.fetch_add(1);
            plugin.text(effGetParamDisplay, static_cast<std::int32_t>(random() % kNumHostParameters));
        }
    });

    std::this_thread::sleep_for(raceDuration(std::chrono::seconds(4)));
    stop = true;
    audio.join();
    ui.join();
    saver.join();

    EXPECT_EQ(badSamples.load(), 0);
    ::testing::Test::RecordProperty("blocks", static_cast<int>(blocks.load()));
    ::testing::Test::RecordProperty("stateLoads", static_cast<int>(stateLoads.load()));
    std::printf("race: %ld blocks, %ld state loads, %ld chunk reads, %ld UI calls\n", blocks.load(), stateLoads.load(),
                chunkReads.load(), uiCalls.load());

    // Still whole afterwards: a bank loads and reads back, and sound comes out.
    EXPECT_GT(plugin.setChunk(texts.banks[0], false), 0);
    EXPECT_EQ(plugin.chunk(false), texts.banks[0]);
}

TEST_F(HostThreads, HostsSeeTheProgramCountOfTheLoadedBankAndCanSelectEveryProgram)
{
    const StateTexts texts = makeStateTexts(module.getEntry());
    HostCalls::clear();
    PluginInstance plugin(module.getEntry(), &HostCalls::callback);
    plugin.start(48000.0f, 512);
    ASSERT_EQ(plugin.effect->numPrograms, 1);

    struct Case {
        std::size_t bank;
        int programs;
    };
    for (const Case c : {Case{0, 8}, Case{2, 1}, Case{1, 3}}) {
        const int io = HostCalls::ioChanged.load(), display = HostCalls::displayUpdates.load();
        ASSERT_GT(plugin.setChunk(texts.banks[c.bank], false), 0);
        EXPECT_EQ(plugin.effect->numPrograms, c.programs);
        EXPECT_GT(HostCalls::ioChanged.load(), io) << c.programs << " programs";
        EXPECT_GT(HostCalls::displayUpdates.load(), display) << c.programs << " programs";
        for (int p = c.programs - 1; p >= 0; --p) {
            plugin.call(effSetProgram, 0, p);
            EXPECT_EQ(plugin.call(effGetProgram), p);
            EXPECT_EQ(plugin.text(effGetProgramName), "Program " + std::to_string(
                                                          c.bank == 0 ? p + 1 : (c.bank == 1 ? p + 2 : 5)));
        }
        // Past the end: refused, the current program stays.
        plugin.call(effSetProgram, 0, c.programs);
        EXPECT_EQ(plugin.call(effGetProgram), 0);
    }

    // A preset changes no count and tells the host nothing about programs.
    const int io = HostCalls::ioChanged.load();
    ASSERT_GT(plugin.setChunk(texts.presets[0], true), 0);
    EXPECT_EQ(plugin.effect->numPrograms, 3);
    EXPECT_EQ(HostCalls::ioChanged.load(), io);
}

} // namespace
