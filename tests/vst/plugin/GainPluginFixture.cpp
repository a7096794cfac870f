// A small real plug-in on AudioEffectX, loaded by the tests through dlopen as a host
// would: a gain in dB, a routing switch and a polarity switch, a fixed latency of
// kLatency samples, two programs, and its bank as text.

#include "vst/AudioEffectX.h"
#include "vst/PluginExport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace tarvex {
namespace {

// Implements a small AudioEffectX plug-in whose behaviour the ABI tests can predict exactly.
// Parameter values live in the current program, so setParameter, getParameter and processing all
// go through values(). Chunks are text written by getChunk. setChunk parses them into a copy and
// commits only when everything parses, otherwise it records a reason that getLastErrorText hands
// to the host. Processing runs both sample types through one template with a shared 7-sample delay
// line per channel. resume clears that delay line, so output after mains on starts with 7 zeros.
constexpr int kParameterCount = 3;
constexpr int kProgramCount = 2;
constexpr int kLatency = 7;
constexpr int kGain = 0, kMode = 1, kPolarity = 2;
constexpr float kMinGainDb = -24.0f, kMaxGainDb = 12.0f;

// A program's name and its three normalized values in parameter order: gain, mode, polarity.
struct FixtureProgram {
    const char* name;
    std::array<float, kParameterCount> values;
};

class GainPluginFixture : public AudioEffectX {
public:
    explicit GainPluginFixture(audioMasterCallback audioMaster)
        : AudioEffectX(audioMaster, kProgramCount, kParameterCount)
    {
        setUniqueID(fourCharCode('T', 'g', 'p', 'f'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        canDoubleReplacing();
        programsAreChunks();
        setInitialDelay(kLatency);
        noTail();
    }

    // Audio thread.
    void processReplacing(float** inputs, float** outputs, int frames) override { run(inputs, outputs, frames); }
    void processDoubleReplacing(double** inputs, double** outputs, int frames) override
    {
        run(inputs, outputs, frames);
    }

    void resume() override
    {
        delay = {};
        position = 0;
    }

    // The value is clamped to 0..1. The index is used unchecked, so it must be 0 to 2.
    void setParameter(int index, float value) override { values()[index] = std::fmin(std::fmax(value, 0.0f), 1.0f); }
    float getParameter(int index) override { return values()[index]; }

    void getParameterName(int index, char* text) override { copyString(text, kNames[index], kVstMaxParamStrLen); }
    void getParameterLabel(int index, char* label) override
    {
        copyString(label, index == kGain ? "dB" : "", kVstMaxParamStrLen);
    }
    // Gain shows in dB. The two switches flip at 0.5, so 0.49 shows "Mono" or "Normal" and 0.5
    // shows "Stereo" or "Inverted".
    void getParameterDisplay(int index, char* text) override
    {
        char buffer[32];
        float value = values()[index];
        if (index == kGain)
            std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(gainDb(value)));
        else if (index == kMode)
            std::snprintf(buffer, sizeof buffer, "%s", value < 0.5f ? "Mono" : "Stereo");
        else
            std::snprintf(buffer, sizeof buffer, "%s", value < 0.5f ? "Normal" : "Inverted");
        copyString(text, buffer, kVstMaxParamStrLen);
    }
    // The polarity switch gives no properties, as a plug-in that reports short names only.
    bool getParameterProperties(int index, VstParameterProperties* properties) override
    {
        if (index == kPolarity)
            return false;
        // The full name is kept within kVstMaxLabelLen - 1 characters, leaving room for the
        // terminating zero.
        copyString(properties->label, kNames[index], kVstMaxLabelLen - 1);
        return true;
    }

    // Unchecked: program must be 0 or 1, because values() indexes programs with it.
    void setProgram(int program) override { currentProgram = program; }
    void getProgramName(char* name) override { copyString(name, programs[currentProgram].name, kVstMaxProgNameLen); }
    bool getProgramNameIndexed(int, int index, char* text) override
    {
        if (index >= kProgramCount)
            return false;
        copyString(text, programs[index].name, kVstMaxProgNameLen);
        return true;
    }

    // Text: "current N" then one line "N gain mode polarity" per program; a preset is
    // the values of the current program alone.
    int getChunk(void** data, bool isPreset) override
    {
        std::ostringstream out;
        if (isPreset) {
            writeValues(out, programs[currentProgram]);
        } else {
            out << "current " << currentProgram << '\n';
            for (int p = 0; p < kProgramCount; ++p) {
                out << p << ' ';
                writeValues(out, programs[p]);
            }
        }
        // The text is kept in a member, so the pointer handed to the host stays valid until the
        // next getChunk call.
        chunk = out.str();
        *data = chunk.data();
        return static_cast<int>(chunk.size());
    }

    int setChunk(void* data, int byteSize, bool isPreset) override
    {
        std::istringstream in(std::string(static_cast<const char*>(data), static_cast<std::size_t>(byteSize)));
        // Parsing works on a copy, so a refusal part-way through leaves programs and
        // currentProgram untouched.
        auto loaded = programs;
        int current = currentProgram;
        std::string word;
        if (isPreset) {
            if (!readValues(in, loaded[currentProgram]))
                return refuse("expected three values from 0 to 1");
        } else {
            if (!(in >> word >> current) || word != "current" || current < 0 || current >= kProgramCount)
                return refuse("expected 'current' and a program number");
            for (int p = 0; p < kProgramCount; ++p) {
                int number = -1;
                if (!(in >> number) || number != p || !readValues(in, loaded[p]))
                    return refuse("program " + std::to_string(p) + ": expected its number and three values from 0 to 1");
            }
        }
        // Any word left after the expected values refuses the whole chunk.
        if (in >> word)
            return refuse("unexpected text after the programs");
        programs = loaded;
        currentProgram = current;
        lastError.clear();
        return byteSize;
    }

    bool getLastErrorText(char* text, std::size_t size) override
    {
        if (lastError.empty())
            return false;
        // At most size - 1 characters plus a zero are written. With a size of 4, "program 1: ..."
        // becomes "pro".
        copyString(text, lastError.c_str(), size - 1);
        return true;
    }

    bool getEffectName(char* name) override
    {
        copyString(name, "Gain Fixture", kVstMaxEffectNameLen);
        return true;
    }
    bool getVendorString(char* text) override
    {
        copyString(text, "Tarvex Tests", kVstMaxVendorStrLen);
        return true;
    }
    int getVendorVersion() override { return 1; }

private:
    static constexpr const char* kNames[kParameterCount] = {"Output gain", "Mode", "Polarity switch"};

    std::array<float, kParameterCount>& values() { return programs[currentProgram].values; }
    // The normalized value maps linearly onto -24 to +12 dB: 0.5 gives -6 dB, and the Default
    // program's 24/36 gives 0 dB.
    static float gainDb(float value) { return kMinGainDb + (kMaxGainDb - kMinGainDb) * value; }

    static void writeValues(std::ostream& out, const FixtureProgram& program)
    {
        char line[96];
        // Nine significant digits are enough to bring every float back exactly, which is why a
        // reloaded bank matches the saved values.
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", static_cast<double>(program.values[0]),
                      static_cast<double>(program.values[1]), static_cast<double>(program.values[2]));
        out << line;
    }

    static bool readValues(std::istream& in, FixtureProgram& program)
    {
        for (float& value : program.values)
            if (!(in >> value) || !(value >= 0.0f && value <= 1.0f))
                return false;
        return true;
    }

    int refuse(std::string reason)
    {
        lastError = std::move(reason);
        return 0;
    }

    // Audio thread: one gain per block, a kLatency-sample delay per output channel.
    template <typename Sample>
    void run(Sample** inputs, Sample** outputs, int frames)
    {
        const auto& v = values();
        // The gain is computed once per block from the current program. Polarity at 0.5 or above
        // negates it.
        double gain = std::pow(10.0, gainDb(v[kGain]) / 20.0) * (v[kPolarity] < 0.5f ? 1.0 : -1.0);
        bool mono = v[kMode] < 0.5f;
        for (int i = 0; i < frames; ++i) {
            // In mono mode both channels read input 0.
            double in[2] = {static_cast<double>(inputs[0][i]), static_cast<double>(inputs[mono ? 0 : 1][i])};
            for (int c = 0; c < 2; ++c) {
                auto& line = delay[static_cast<std::size_t>(c)];
                // Each slot is read before it is overwritten, so a sample leaves the delay line
                // exactly kLatency frames after it went in.
                double out = line[position];
                line[position] = in[c] * gain;
                outputs[c][i] = static_cast<Sample>(out);
            }
            // The write position is shared by both channels and both sample types, so float and
            // double calls continue one delay line.
            position = (position + 1) % kLatency;
        }
    }

    // Both programs start at 0 dB in stereo with normal polarity, except "Quiet", which starts at
    // -12 dB.
    std::array<FixtureProgram, kProgramCount> programs{
        {{"Default", {24.0f / 36.0f, 1.0f, 0.0f}}, {"Quiet", {12.0f / 36.0f, 1.0f, 0.0f}}}};
    std::array<std::array<double, kLatency>, 2> delay{};
    int position = 0;
    std::string chunk;
    std::string lastError;
};

AudioEffect* createGainPluginFixture(audioMasterCallback audioMaster)
{
    // A new heap instance per call, so every host load gets independent programs and delay lines.
    return new GainPluginFixture(audioMaster);
}

} // namespace
} // namespace tarvex

TARVEX_VST_PLUGIN_ENTRY(tarvex::createGainPluginFixture)
