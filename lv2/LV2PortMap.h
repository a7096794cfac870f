#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvex {

class AudioApplicationCore;
class AudioApplicationParameter;

// The plug-in's ports as an LV2 host sees them, and the mapping between a
// control port's value, in the parameter's own terms (what the panel shows),
// and the core's normalised value.
//
// Ports, in this order: two audio inputs, two audio outputs, one control input
// per host-visible parameter (core order), then the latency output.
//
// Threads: built on any thread from a finished core (its parameters never
// change shape afterwards); the conversions are wait-free and allocate
// nothing, for the audio thread.
class LV2PortMap
{
public:
    enum class Kind
    {
        numeric,     // the parameter's plain range
        toggle,      // 0 off, 1 on
        enumeration  // 0 … n - 1, one per choice
    };

    struct Control
    {
        int coreIndex = 0;
        std::string symbol; // lower case, unique, a valid LV2 symbol
        std::string name;   // the parameter's name
        Kind kind = Kind::numeric;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float defaultValue = 0.0f;
        std::string unit;                 // numeric only; may be empty
        std::vector<std::string> choices; // enumeration only
        const AudioApplicationParameter* parameter = nullptr;
    };

    static constexpr uint32_t numAudioInputs = 2;
    static constexpr uint32_t numAudioOutputs = 2;
    static constexpr uint32_t firstAudioOutput = numAudioInputs;
    static constexpr uint32_t firstControl = numAudioInputs + numAudioOutputs;

    explicit LV2PortMap(const AudioApplicationCore& core);

    int getNumControls() const { return static_cast<int>(controls.size()); }
    const Control& getControl(int control) const { return controls[static_cast<size_t>(control)]; }
    uint32_t getControlPort(int control) const { return firstControl + static_cast<uint32_t>(control); }
    uint32_t getLatencyPort() const { return firstControl + static_cast<uint32_t>(controls.size()); }
    uint32_t getNumPorts() const { return getLatencyPort() + 1; }
    // The control for a port index, or -1.
    int controlOfPort(uint32_t port) const;
    // The control for a core index, or -1.
    int controlOfCoreIndex(int coreIndex) const;
    // The "Power" switch, designated as the plug-in's enable; -1 if none.
    int getEnableControl() const { return enableControl; }

    // Audio thread safe. A port value (clamped into the port's range) as the
    // core's normalised value: the exact inverse of the numeric mapping, 0 or
    // 1 for switches, the middle of the choice's slice for enumerations.
    float toNormalised(int control, float portValue) const;
    // The port value the core's normalised value shows.
    float toPortValue(int control, float normalised) const;
    // Whether two port values mean the same setting: the same choice, or
    // numbers closer than the display could ever tell apart.
    bool sameSetting(int control, float a, float b) const;

    // "Input level" -> "input_level".
    static std::string makeSymbol(const std::string& name);

private:
    int choiceOf(const Control& control, float portValue) const;

    std::vector<Control> controls;
    int enableControl = -1;
};

} // namespace tarvex
