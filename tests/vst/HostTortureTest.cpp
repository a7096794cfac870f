// Tarvex.so driven through VSTPluginMain and its AEffect record the way Linux hosts drive
// a plug-in: their call orders, every common sample rate and block size, changes of every
// kind between blocks, and several instances in one process. Every output sample of every
// block must be finite, and the module must leave nothing behind (the sanitizer build
// checks for leaks at exit).

#include "tests/support/VstPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace tarvex;

namespace {

// Drives a plug-in instance through its dispatcher and process callbacks in the call orders hosts
// use, and checks that every block gives written, finite samples. Signal keeps a stereo sine
// running across blocks, processInto hands buffers to the float or double callback, and
// processSignal resets the outputs to NaN before finiteOutput checks them. The fixture loads the
// module once per test and create builds instances from its entry point. torture applies random
// host changes between blocks of random size, using chunks that makeChunks builds once, while
// renderCut and expectSameWhateverTheCut compare a render in 4096-frame blocks with other cuttings
// bit for bit.
constexpr double kPi = 3.14159265358979323846;

// Host parameter indices of the product; the one after them is "Reserved".
enum : std::int32_t {
    InputLevel = 0,
    Gain = 1,
    Bass = 2,
    LoMids = 3,
    HiMids = 4,
    Treble = 5,
    Volume = 6,
    Shape = 7,
    OutputLevel = 8,
    Oversampling = 9,
    Mode = 10,
    Power = 11,
    // Reserved also counts the settable parameters: loops that set real parameters stop below it,
    // while torture picks up to Reserved inclusive so the reserved slot is hit too.
    Reserved = 12,
};

// Both the torture test and its sample-rate changes draw from this list, so every entry is a rate
// a host may switch to mid-run.
constexpr float kRates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
// Each size is played once per torture run in shuffled order, clamped to the announced maximum;
// the list holds single frames, small odd sizes and one frame below 512.
constexpr int kBlockSizes[] = {1, 2, 3, 7, 64, 511, 512, 4096};

using Plugin = tarvex::test::PluginInstance;
using tarvex::test::PluginEntry;

// Stereo host buffers and a test signal that runs on across blocks: a sine on each input
// (220 Hz left, 330 Hz right), so that "Stereo" routing has two different channels.
template <typename T>
struct Signal {
    // All four buffers hold `most` samples; fill and processSignal index without checks, so
    // callers must never ask for more frames than that.
    explicit Signal(int most) : inL(most), inR(most), outL(most), outR(most) {}

    // Writes the first `frames` samples and advances position by as many, so the next call
    // continues the waves where this one stopped: three blocks of 8192 cover samples 0 to 24575 as
    // one tone. A new rate reinterprets the same position count.
    void fill(int frames, double rate)
    {
        for (int i = 0; i < frames; ++i, ++position) {
            const double t = static_cast<double>(position) / rate;
            inL[i] = static_cast<T>(0.3 * std::sin(2.0 * kPi * 220.0 * t));
            inR[i] = static_cast<T>(0.2 * std::sin(2.0 * kPi * 330.0 * t));
        }
    }

    std::vector<T> inL, inR, outL, outR;
    // Sample count since construction, shared by both channels.
    long position = 0;
};

// Picks the callback at compile time: float buffers go to processReplacing and any other type to
// processDoubleReplacing, each given two-entry arrays of channel pointers.
template <typename T>
void processInto(Plugin& plugin, T* inL, T* inR, T* outL, T* outR, int frames)
{
    T* inputs[] = {inL, inR};
    T* outputs[] = {outL, outR};
    if constexpr (std::is_same<T, float>::value)
        plugin.effect->processReplacing(plugin.effect, inputs, outputs, frames);
    else
        plugin.effect->processDoubleReplacing(plugin.effect, inputs, outputs, frames);
}

// Every one of `frames` output samples written and finite: the outputs start as NaN, so
// a frame the plug-in leaves alone is caught as well.
template <typename T>
::testing::AssertionResult finiteOutput(const std::vector<T>& left, const std::vector<T>& right, int frames)
{
    // Checks only the first `frames` entries, so the tail of a longer buffer is ignored, and
    // reports the first bad frame with both channel values.
    for (int i = 0; i < frames; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
            return ::testing::AssertionFailure() << "frame " << i << " of " << frames << " is (" << left[i] << ", "
                                                 << right[i] << ")";
    return ::testing::AssertionSuccess();
}

// One host block: fresh input, outputs reset to NaN, process, check. Returning an AssertionResult
// lets callers ASSERT on it and add their own block number.
template <typename T>
::testing::AssertionResult processSignal(Plugin& plugin, Signal<T>& signal, int frames, double rate)
{
    signal.fill(frames, rate);
    // The whole buffer is reset, not just `frames`, so nothing a previous, longer block wrote can
    // pass as output of this one.
    std::fill(signal.outL.begin(), signal.outL.end(), T(NAN));
    std::fill(signal.outR.begin(), signal.outR.end(), T(NAN));
    processInto(plugin, signal.inL.data(), signal.inR.data(), signal.outL.data(), signal.outR.data(), frames);
    return finiteOutput(signal.outL, signal.outR, frames);
}

// Peak of both outputs over a span of silent input.
template <typename T>
double silentPeak(Plugin& plugin, int frames, int blocks)
{
    // One zero buffer serves as both inputs. The outputs start at zero and are not reset, so a
    // frame the plug-in leaves unwritten counts as silent here, unlike in processSignal.
    std::vector<T> in(frames, T(0)), outL(frames), outR(frames);
    double peak = 0.0;
    // The peak is the largest absolute sample over both channels and every block.
    for (int b = 0; b < blocks; ++b) {
        processInto(plugin, in.data(), in.data(), outL.data(), outR.data(), frames);
        for (int i = 0; i < frames; ++i)
            peak = std::max({peak, std::fabs(static_cast<double>(outL[i])), std::fabs(static_cast<double>(outR[i]))});
    }
    return peak;
}

// Each test loads the module through this fixture; each instance lives until its unique_ptr is
// reset or leaves scope.
class HostTorture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a module
        // that failed to load.
        ASSERT_TRUE(module.isLoaded()) << module.getError();
        entry = module.getEntry();
    }

    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // callers follow with ASSERT_TRUE on the effect.
    std::unique_ptr<Plugin> create()
    {
        auto plugin = std::make_unique<Plugin>(entry);
        EXPECT_NE(plugin->effect, nullptr);
        return plugin;
    }

    tarvex::test::PluginModule module;
    tarvex::test::PluginEntry entry = nullptr;
};

TEST_F(HostTorture, CallsBeforeOpenThenTheAudacitySequence)
{
    // Each sample width gets its own fresh instance and runs the whole sequence.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "double" : "float");
        auto plugin = create();
        ASSERT_TRUE(plugin->effect);
        // Scanners and Audacity talk to the record before effOpen.
        EXPECT_EQ(plugin->call(effGetPlugCategory), kPlugCategUnknown);
        // The rate goes in the float opt argument, the block size in the value argument.
        plugin->call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin->call(effSetBlockSize, 0, 8192);
        EXPECT_EQ(plugin->call(effIdentify), kEffectIdentify);
        plugin->call(effOpen);
        for (std::int32_t parameter = 0; parameter < plugin->effect->numParams; ++parameter)
            EXPECT_EQ(plugin->call(effCanBeAutomated, 0, parameter), 1) << parameter;
        // Program changes are bracketed by begin and end; only a non-negative reply is required.
        EXPECT_GE(plugin->call(effBeginSetProgram), 0);
        plugin->call(effSetProgram, 0, 0);
        EXPECT_GE(plugin->call(effEndSetProgram), 0);
        plugin->call(effMainsChanged, 0, 1);
        plugin->call(effStartProcess);
        // Three 8192-frame blocks, exactly the announced block size.
        if (wide) {
            Signal<double> signal(8192);
            for (int block = 0; block < 3; ++block)
                ASSERT_TRUE(processSignal(*plugin, signal, 8192, 44100.0)) << "block " << block;
        } else {
            Signal<float> signal(8192);
            for (int block = 0; block < 3; ++block)
                ASSERT_TRUE(processSignal(*plugin, signal, 8192, 44100.0)) << "block " << block;
        }
        // Processing stops before mains go off, the reverse of the start order.
        plugin->call(effStopProcess);
        plugin->call(effMainsChanged, 0, 0);
    }
}

TEST_F(HostTorture, TheArdourScanInstantiatesOpensAsksAndClosesAgainAndAgain)
{
    const char* queries[] = {"sendVstEvents",       "sendVstMidiEvent",   "sendVstMidiEvents",
                             "receiveVstEvents",    "receiveVstMidiEvent", "receiveVstMidiEvents"};
    // Three rounds on fresh instances, so state that one scan leaves in the module shows up in the
    // next.
    for (int scan = 0; scan < 3; ++scan) {
        auto plugin = create();
        ASSERT_TRUE(plugin->effect);
        plugin->call(effOpen);
        EXPECT_EQ(plugin->call(effGetVstVersion), kVstVersion);
        EXPECT_EQ(plugin->text(effGetEffectName), "Tarvex");
        EXPECT_EQ(plugin->text(effGetVendorString), "Corvane Rudu");
        EXPECT_EQ(plugin->call(effGetPlugCategory), kPlugCategUnknown);
        for (const char* query : queries) {
            // The query goes in a writable copy because the dispatcher takes a non-const pointer.
            std::string copy = query;
            // Every event capability query must be answered with 0.
            EXPECT_EQ(plugin->call(effCanDo, 0, 0, copy.data()), 0) << query;
        }
        // Mains off without ever having been on, then close.
        plugin->call(effMainsChanged, 0, 0);
    }
}

TEST_F(HostTorture, TheArdourSessionProcessesSilenceWhileStoppedAndAroundAnExport)
{
    auto plugin = create();
    ASSERT_TRUE(plugin->effect);
    plugin->call(effOpen);
    plugin->call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin->call(effSetBlockSize, 0, 1024);
    for (std::int32_t parameter = 0; parameter < plugin->effect->numParams; ++parameter) {
        EXPECT_EQ(plugin->call(effCanBeAutomated, parameter), 1);
        VstParameterProperties properties;
        // The plug-in fills the properties record and replies 1 for every parameter.
        EXPECT_EQ(plugin->call(effGetParameterProperties, parameter, 0, &properties), 1);
        EXPECT_FALSE(plugin->text(effGetParamName, parameter).empty());
    }
    plugin->call(effMainsChanged, 0, 1);
    // Each parameter gets its own value back, as a host restoring automation does, so the silence
    // check below still runs on the defaults.
    for (std::int32_t parameter = 0; parameter < Reserved; ++parameter)
        plugin->set(parameter, plugin->get(parameter));

    // The transport is stopped, and the host runs the plug-in on silence anyway.
    EXPECT_LT(silentPeak<float>(*plugin, 1024, 4), 1e-6) << "silence in, silence out";

    // Tone blocks in between mark the change from a stopped transport to playback.
    Signal<float> signal(1024);
    for (int block = 0; block < 4; ++block)
        ASSERT_TRUE(processSignal(*plugin, signal, 1024, 48000.0));
    // An export: mains off, a free-wheeling run in long blocks, mains on again.
    plugin->call(effMainsChanged, 0, 0);
    // The block size changes only while mains are off, and 8192 exceeds the 1024 announced at the
    // start.
    plugin->call(effSetBlockSize, 0, 8192);
    plugin->call(effMainsChanged, 0, 1);
    // The export buffers match the newly announced 8192 frames.
    Signal<float> exportSignal(8192);
    for (int block = 0; block < 2; ++block)
        ASSERT_TRUE(processSignal(*plugin, exportSignal, 8192, 48000.0));
    plugin->call(effMainsChanged, 0, 0);
    plugin->call(effSetBlockSize, 0, 1024);
    plugin->call(effMainsChanged, 0, 1);
    // Only finiteness is required here, not the 1e-6 bound used before any tone had been
    // processed.
    EXPECT_TRUE(std::isfinite(silentPeak<float>(*plugin, 1024, 2)));
}

// ---- Changes of every kind between blocks ----

// Finds the array after "Programs" in a bank chunk: [first, last) covers its brackets.
bool findPrograms(const std::string& bank, std::size_t& first, std::size_t& last)
{
    // Returns false if the key, the '[' after it or its matching close is missing.
    const std::size_t key = bank.find("\"Programs\"");
    if (key == std::string::npos)
        return false;
    first = bank.find('[', key);
    if (first == std::string::npos)
        return false;
    // Brackets and braces count together and anything quoted is skipped: in [{"a": "]"}] the
    // quoted ']' is passed over and last ends one past the final ']'.
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = first; i < bank.size(); ++i) {
        const char c = bank[i];
        if (quoted) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
            last = i + 1;
            return true;
        }
    }
    return false;
}

// The chunks a host may hand over between blocks: its own earlier saves, a bank with three
// programs, and bytes that are not a state at all or not a sane one.
struct Chunks {
    // bank and preset are saved by an instance; threePrograms is the bank with its program list
    // replaced by three presets and its default program set to 2, and stays empty when no list is
    // found.
    std::string bank, preset, threePrograms;
    std::vector<std::string> garbage;
};

Chunks makeChunks(PluginEntry entry)
{
    Chunks chunks;
    Plugin source(entry);
    std::vector<std::string> presets;
    // Each row is Gain, Oversampling, Mode and Power; Treble gets half of Gain, so the presets
    // differ in five parameters.
    const float settings[][4] = {{0.9f, 1.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 1.0f, 1.0f}, {0.6f, 0.5f, 1.0f, 0.0f}};
    for (const auto& s : settings) {
        source.set(Gain, s[0]);
        source.set(Oversampling, s[1]);
        source.set(Mode, s[2]);
        source.set(Power, s[3]);
        source.set(Treble, s[0] * 0.5f);
        // chunk(true) gives a single program, while chunk(false) below gives the bank, taken after
        // the last row was set.
        presets.push_back(source.chunk(true));
    }
    // The first row is the preset, with Gain 0.9 and Oversampling 1.0, which the program-change
    // test expects after program 0.
    chunks.preset = presets[0];
    chunks.bank = source.chunk(false);

    std::size_t first = 0, last = 0;
    if (findPrograms(chunks.bank, first, last)) {
        std::string programs = "[";
        for (std::size_t i = 0; i < presets.size(); ++i)
            programs += (i ? ", " : "") + presets[i];
        programs += "]";
        // Text before and after the old array is kept and only the array between first and last is
        // swapped.
        chunks.threePrograms = chunks.bank.substr(0, first) + programs + chunks.bank.substr(last);
        const std::size_t current = chunks.threePrograms.find("\"Default Program\"");
        if (current != std::string::npos) {
            // Sets the first digit after the key to 2; with a single-digit value this selects the
            // third row, Gain 0.6.
            const std::size_t digit = chunks.threePrograms.find_first_of("0123456789", current);
            chunks.threePrograms.replace(digit, 1, "2");
        }
    }

    // 700 bytes from a fixed seed, so every run feeds the same noise.
    std::string noisy(700, '\0');
    std::mt19937 random(7);
    for (char& c : noisy)
        c = static_cast<char>(random());
    std::string bigValues = chunks.preset;
    // A value such as 0.45 turns into 9e3045, far beyond any float; each search restarts one past
    // the last match.
    for (std::size_t at = bigValues.find(": 0."); at != std::string::npos; at = bigValues.find(": 0.", at + 1))
        bigValues.replace(at, 4, ": 9e30"); // values far outside 0 ... 1
    std::string negative = chunks.preset;
    // Here 0.45 becomes -7.45.
    for (std::size_t at = negative.find(": 0."); at != std::string::npos; at = negative.find(": 0.", at + 1))
        negative.replace(at, 4, ": -7.");
    // Besides noise, two truncations (half the bank, the preset minus its last byte), empty or
    // wrong-shaped JSON, a default program past its list, out-of-range values and unclosed
    // nesting.
    chunks.garbage = {
        noisy,
        chunks.bank.substr(0, chunks.bank.size() / 2),
        chunks.preset.substr(0, chunks.preset.size() - 1),
        "{}",
        "[]",
        "{\"Programs\": [], \"Default Program\": 0}",
        "{\"Programs\": [{}], \"Default Program\": 4}",
        bigValues,
        negative,
        std::string(4, '{'),
        std::string(64, '['),
    };
    return chunks;
}

// One configuration: a fresh instance at `rate`, every listed block size once and random
// ones up to the announced maximum, and between blocks one of the changes a host makes.
template <typename T>
void torture(PluginEntry entry, const Chunks& chunks, float startRate, unsigned seed)
{
    std::mt19937 random(seed);
    // below(n) gives 0 to n - 1 by modulo and needs n above zero.
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto uniform = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };

    Plugin plugin(entry);
    ASSERT_TRUE(plugin.effect);
    float rate = startRate;
    // The last block size told to the plug-in; every block is clamped to it.
    int announced = 4096;
    plugin.start(rate, announced);
    // 8192 is the largest size that case 3 can announce, so every block fits the buffers.
    Signal<T> signal(8192);

    // Eight listed sizes plus 24 zeros make 32 blocks; a zero means a random size drawn when the
    // block is played.
    std::vector<int> sizes(std::begin(kBlockSizes), std::end(kBlockSizes));
    std::shuffle(sizes.begin(), sizes.end(), random);
    for (int extra = 0; extra < 24; ++extra)
        sizes.push_back(0); // a random size up to what is announced at the time

    for (std::size_t block = 0; block < sizes.size(); ++block) {
        std::string change = "none";
        // Cases 0 to 9 make a change and 10 and 11 fall to default, so about one block in six
        // follows no change; single parameter changes take three of the twelve cases.
        switch (below(12)) {
        case 0:
            change = "suspend and resume";
            plugin.call(effMainsChanged, 0, 0);
            plugin.call(effMainsChanged, 0, 1);
            break;
        case 1:
            change = "stop and start processing";
            plugin.call(effStopProcess);
            plugin.call(effStartProcess);
            break;
        case 2: {
            rate = kRates[below(static_cast<int>(std::size(kRates)))];
            change = "sample rate " + std::to_string(rate);
            const bool mains = below(2) == 0; // some hosts change it while running
            if (mains)
                plugin.call(effMainsChanged, 0, 0);
            plugin.call(effSetSampleRate, 0, 0, nullptr, rate);
            if (mains)
                plugin.call(effMainsChanged, 0, 1);
            break;
        }
        case 3: {
            const int choices[] = {1, 64, 512, 1024, 4096, 8192};
            // Announcing 1 holds every following block to one frame until the size changes again.
            announced = choices[below(static_cast<int>(std::size(choices)))];
            change = "block size " + std::to_string(announced);
            plugin.call(effSetBlockSize, 0, announced);
            break;
        }
        case 4:
            change = "program 0";
            plugin.call(effBeginSetProgram);
            plugin.call(effSetProgram, 0, 0);
            plugin.call(effEndSetProgram);
            break;
        case 5: {
            // Picks 0 to 2 load the valid chunks and the rest index garbage, so with eleven
            // garbage entries pick ranges from 0 to 13; garbage is sent as bank or preset at
            // random.
            const int pick = below(3 + static_cast<int>(chunks.garbage.size()));
            change = "chunk " + std::to_string(pick);
            if (pick == 0)
                plugin.setChunk(chunks.bank, false);
            else if (pick == 1)
                plugin.setChunk(chunks.preset, true);
            else if (pick == 2)
                plugin.setChunk(chunks.threePrograms, false);
            else
                plugin.setChunk(chunks.garbage[static_cast<std::size_t>(pick - 3)], below(2) == 0);
            break;
        }
        case 6:
        case 7:
        case 8: {
            // Up to Reserved inclusive, so the reserved slot is set too.
            const std::int32_t index = below(Reserved + 1);
            // One value in eight is NaN or infinity, evenly split; the rest lie within 0.25 beyond
            // each end of 0 to 1.
            const float value = below(8) == 0 ? (below(2) ? NAN : INFINITY) : uniform(-0.25f, 1.25f);
            change = "parameter " + std::to_string(index) + " = " + std::to_string(value);
            plugin.set(index, value);
            break;
        }
        case 9:
            change = "every parameter";
            // Every real parameter at once, each within 0 to 1.
            for (std::int32_t index = 0; index < Reserved; ++index)
                plugin.set(index, uniform(0.0f, 1.0f));
            break;
        default:
            break;
        }
        // Several thousand chunk and parameter changes would make this slow; the texts a
        // host shows are asked for now and then.
        if (below(8) == 0)
            for (std::int32_t index = 0; index <= Reserved; ++index)
                plugin.text(effGetParamDisplay, index);

        // A listed size is clamped: 4096 after announcing 512 plays 512 frames; a zero entry plays
        // 1 to announced frames.
        const int frames = sizes[block] > 0 ? std::min(sizes[block], announced) : 1 + below(announced);
        // The trace names the block, its size, the rate and the change before it, so a failure can
        // be replayed from the seed.
        SCOPED_TRACE("block " + std::to_string(block) + " of " + std::to_string(frames) + " frames at " +
                     std::to_string(rate) + " Hz after " + change);
        ASSERT_TRUE(processSignal(plugin, signal, frames, rate));
    }
}

TEST_F(HostTorture, EveryRateBlockSizeAndChangeBetweenBlocksGivesFiniteOutput)
{
    const Chunks chunks = makeChunks(entry);
    // An empty threePrograms means no program list was found; the bank is printed to show its
    // form.
    ASSERT_FALSE(chunks.threePrograms.empty()) << chunks.bank;
    // Seeds 1 to 14 cover seven rates times two widths, so each configuration replays the same
    // sequence in every run.
    unsigned seed = 1;
    for (float rate : kRates) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (wide ? " Hz double, seed " : " Hz float, seed ") +
                         std::to_string(seed));
            if (wide)
                torture<double>(entry, chunks, rate, seed);
            else
                torture<float>(entry, chunks, rate, seed);
            ++seed;
        }
    }
}

TEST_F(HostTorture, ProgramChangesAfterAThreeProgramBankApplyThatProgram)
{
    const Chunks chunks = makeChunks(entry);
    auto plugin = create();
    ASSERT_TRUE(plugin->effect);
    plugin->start(48000.0f, 512);
    // A positive reply means the chunk was accepted.
    ASSERT_GT(plugin->setChunk(chunks.threePrograms, false), 0) << chunks.threePrograms;
    // Program 2 with Gain 0.6 comes from the default-program digit set in makeChunks.
    EXPECT_EQ(plugin->call(effGetProgram), 2);
    EXPECT_FLOAT_EQ(plugin->get(Gain), 0.6f);
    plugin->call(effBeginSetProgram);
    plugin->call(effSetProgram, 0, 0);
    plugin->call(effEndSetProgram);
    EXPECT_EQ(plugin->call(effGetProgram), 0);
    EXPECT_FLOAT_EQ(plugin->get(Gain), 0.9f);
    // Oversampling 1.0 from the first row must be shown as 8x.
    EXPECT_EQ(plugin->text(effGetParamDisplay, Oversampling), "8x");
    Signal<float> signal(512);
    for (int block = 0; block < 4; ++block)
        ASSERT_TRUE(processSignal(*plugin, signal, 512, 48000.0));
}

TEST_F(HostTorture, ThreeInstancesAliveAtOnceWithInterleavedCallsStayIndependent)
{
    // a and c get the same settings and input; b, in between, gets everything else.
    auto a = create();
    // a and c share settings, rate, block size and input, so their outputs must match exactly; b
    // differs in everything and must not reach them.
    auto b = create();
    ASSERT_TRUE(a->effect && b->effect);
    a->start(48000.0f, 512);
    b->start(96000.0f, 64);
    // c is created only after b has started, so instance order differs from the order of
    // processing.
    auto c = create();
    ASSERT_TRUE(c->effect);
    c->start(48000.0f, 512);
    for (Plugin* p : {a.get(), c.get()}) {
        p->set(Gain, 0.8f);
        p->set(Mode, 1.0f);
    }
    b->set(Oversampling, 1.0f);
    b->set(Gain, 0.1f);

    Signal<float> sa(512), sb(64), sc(512);
    for (int block = 0; block < 6; ++block) {
        ASSERT_TRUE(processSignal(*a, sa, 512, 48000.0));
        // b runs eight short blocks for each block of a and c.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(processSignal(*b, sb, 64, 96000.0));
        b->set(Bass, static_cast<float>(block) / 6.0f);
        // Mains go off on even blocks and on on odd ones, so in odd blocks b is processed while
        // suspended.
        b->call(effMainsChanged, 0, block % 2);
        ASSERT_TRUE(processSignal(*c, sc, 512, 48000.0));
        // Whole vectors are compared; both are 512 samples long.
        ASSERT_EQ(sa.outL, sc.outL) << "block " << block;
        ASSERT_EQ(sa.outR, sc.outR) << "block " << block;
        if (block == 2) {
            // One goes and another comes while the others run.
            b = create();
            ASSERT_TRUE(b->effect);
            b->start(44100.0f, 64);
        }
    }
}

// ---- Block-size independence ----

// The same input through a fresh instance, cut into blocks of the given sizes (cycled).
template <typename T>
void renderCut(PluginEntry entry, const std::vector<T>& inL, const std::vector<T>& inR, std::vector<T>& outL,
               std::vector<T>& outR, const std::vector<int>& cut, float oversampling, float mode)
{
    // A new instance for each render, so no state carries over between cuts; no cut may exceed the
    // 4096 announced here.
    Plugin plugin(entry);
    ASSERT_TRUE(plugin.effect);
    plugin.start(48000.0f, 4096);
    // Twelve values for indices 0 to 11; only Oversampling and Mode vary between cases.
    const float values[] = {0.6f, 0.8f, 0.3f, 0.7f, 0.4f, 0.6f, 0.5f, 1.0f, 0.5f, oversampling, mode, 1.0f};
    for (std::int32_t index = 0; index < Reserved; ++index)
        plugin.set(index, values[index]);
    const int total = static_cast<int>(inL.size());
    outL.assign(inL.size(), T(NAN));
    outR.assign(inR.size(), T(NAN));
    std::vector<T> copyL(inL), copyR(inR); // the host's input buffers are its own
    // next cycles through cut and the last block is shortened to what remains: {511} over 5096
    // frames gives nine blocks of 511 and one of 497.
    for (int done = 0, next = 0; done < total; next = (next + 1) % static_cast<int>(cut.size())) {
        const int frames = std::min(cut[static_cast<std::size_t>(next)], total - done);
        processInto(plugin, copyL.data() + done, copyR.data() + done, outL.data() + done, outR.data() + done, frames);
        done += frames;
    }
}

template <typename T>
void expectSameWhateverTheCut(PluginEntry entry, float oversampling, float mode)
{
    // The reference cut plays one full block of 4096 and one of 1000.
    const int total = 4096 + 1000;
    std::vector<T> inL(total), inR(total);
    for (int i = 0; i < total; ++i) {
        const double t = i / 48000.0;
        inL[i] = static_cast<T>(0.4 * std::sin(2.0 * kPi * 196.0 * t) + 0.1 * std::sin(2.0 * kPi * 1500.0 * t));
        inR[i] = static_cast<T>(0.3 * std::sin(2.0 * kPi * 82.0 * t));
    }
    std::vector<T> refL, refR;
    renderCut(entry, inL, inR, refL, refR, {4096}, oversampling, mode);
    ASSERT_TRUE(finiteOutput(refL, refR, total));
    double energy = 0.0;
    for (T x : refL)
        energy += static_cast<double>(x) * static_cast<double>(x);
    // The energy check keeps a silent output from passing the comparison.
    ASSERT_GT(energy, 1e-3);

    // A fixed seed gives the same forty sizes from 1 to 4096 in every run.
    std::mt19937 random(11);
    std::vector<int> randomCut;
    for (int i = 0; i < 40; ++i)
        randomCut.push_back(1 + static_cast<int>(random() % 4096));
    // {512, 1, 2} cycles three sizes; the trace shows only the first size of each cut.
    const std::vector<std::vector<int>> cuts = {{1}, {3}, {7}, {64}, {511}, {512, 1, 2}, randomCut};
    for (const std::vector<int>& cut : cuts) {
        SCOPED_TRACE("blocks of " + std::to_string(cut.front()) + (cut.size() > 1 ? " and others" : ""));
        std::vector<T> outL, outR;
        renderCut(entry, inL, inR, outL, outR, cut, oversampling, mode);
        // Bit for bit: every stage keeps its state per sample, and the float path only
        // widens and narrows each sample on its own.
        for (int i = 0; i < total; ++i) {
            ASSERT_EQ(outL[i], refL[i]) << "left, frame " << i;
            ASSERT_EQ(outR[i], refR[i]) << "right, frame " << i;
        }
    }
}

TEST_F(HostTorture, TheOutputDoesNotDependOnHowTheInputIsCutIntoBlocks)
{
    struct Case {
        const char* name;
        float oversampling, mode;
    };
    // The cases pair Oversampling 0, 0.5 and 1 with Mode 0 or 1, each run in float and double.
    const Case cases[] = {{"4x mono", 0.5f, 0.0f}, {"4x stereo", 0.5f, 1.0f}, {"2x stereo", 0.0f, 1.0f},
                          {"8x mono", 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("float");
            expectSameWhateverTheCut<float>(entry, c.oversampling, c.mode);
        }
        {
            SCOPED_TRACE("double");
            expectSameWhateverTheCut<double>(entry, c.oversampling, c.mode);
        }
    }
}

} // namespace
