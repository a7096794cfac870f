#pragma once

#include "vst/VstABI.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvex {

// Every failure of the tool: a one-line message for the user.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A minimal VST 2.4 host for one plug-in module: loads it, answers its calls to the host
// (version 2400, a playing transport at 120 BPM in 4/4) and drives it in the order real
// hosts use. One instance per process: the host callback has no context pointer during
// the entry call.
class PluginHost {
public:
    explicit PluginHost(const std::string& path);
    ~PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // effOpen, sample rate, block size.
    void open(double sampleRate, int blockSize);
    // Mains on and start, or stop and mains off.
    void start();
    void stop();

    int numParameters() const { return effect->numParams; }
    int numPrograms() const { return effect->numPrograms; }
    int numInputs() const { return effect->numInputs; }
    int numOutputs() const { return effect->numOutputs; }
    int initialDelay() const { return effect->initialDelay; }
    bool canDouble() const { return (effect->flags & effFlagsCanDoubleReplacing) != 0; }
    bool canReplace() const { return (effect->flags & effFlagsCanReplacing) != 0; }

    // The full name from the parameter properties when the plug-in gives them, else what
    // the name call writes into a large buffer (often cut to 8 characters).
    std::string parameterName(int index);
    bool nameMayBeCut(int index);
    std::string parameterDisplay(int index);
    std::string parameterLabel(int index);
    float getParameter(int index);
    void setParameter(int index, float value);

    void setProgram(int program);
    // Throws with the plug-in's reason when it refuses the bank.
    void setBank(const std::vector<char>& bytes);
    std::vector<char> getBank();

    void process(float** inputs, float** outputs, int frames);
    void process(double** inputs, double** outputs, int frames);

private:
    static std::intptr_t hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float opt);
    std::intptr_t call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    std::string text(std::int32_t opcode, std::int32_t index);
    void advanceTransport(int frames);

    void* module = nullptr;
    AEffect* effect = nullptr;
    VstTimeInfo timeInfo{};
    int blockSize = 1024;
    bool running = false;
    std::vector<bool> fullNames;
};

} // namespace tarvex
