#pragma once

#include "core/ScopedPointer.h"
#include "framework/AudioApplicationHostHandler.h"
#include "lv2/LV2InstanceBridge.h"
#include "lv2/LV2PortMap.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvex {

class AudioApplicationCore;

// Presents one application core to an LV2 host: ports, run, activation and
// the state extension, translated into the core's operations and nothing else.
//
// A control port's value belongs to the host, the program bank to the core;
// the two must never fight. So a port's value reaches the core only when the
// port changes (and then only when it names another setting than the core
// holds), never on every block: a program, bank or state loaded inside the
// core is not undone by the old values still sitting on the ports. After a
// state restore the ports' current values become the new baseline.
//
// Threads, as the LV2 threading classes have it: instantiation class
// (constructor, activate, deactivate, destructor), audio class (run,
// connectPort), and save/restore on any other thread, overlapping run (the
// core keeps them apart).
class LV2PlugIn
{
public:
    // The state keys, under the plug-in's URI: the whole bank text, as the
    // VST chunk holds it, and one program's text (factory presets).
    static constexpr const char* bankKeySuffix = "#bank";
    static constexpr const char* programKeySuffix = "#program";
    // Larger state than this is refused rather than parsed.
    static constexpr size_t maxStateBytes = size_t(16) << 20;
    // Blocks larger than the bound the host gave (or this, when it gave none)
    // are run in pieces.
    static constexpr int defaultBlockSize = 4096;

    // Instantiation class. Takes the core out of `core`; `pluginURI` names
    // the state keys.
    LV2PlugIn(ScopedPointer<AudioApplicationCore>& core, const std::string& pluginURI, double sampleRate,
              const LV2_Feature* const* features);
    ~LV2PlugIn();

    LV2PlugIn(const LV2PlugIn&) = delete;
    LV2PlugIn& operator=(const LV2PlugIn&) = delete;

    // The handle hosts pass back, and that instance access hands the UI.
    LV2_Handle getHandle() { return &bridge; }
    static LV2PlugIn& fromHandle(LV2_Handle handle);

    void connectPort(uint32_t port, void* data);
    void activate();
    void deactivate();
    // Audio thread: wait-free, no allocation, no lock.
    void run(uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags);

    AudioApplicationCore& getCore() const { return *core; }
    const LV2PortMap& getPortMap() const { return portMap; }
    int getBlockSize() const { return blockSize; }

    // The entry points as the LV2 descriptor holds them.
    static const void* extensionData(const char* uri);

private:
    // The way back from the core: gestures go to an open UI, the rest has no
    // LV2 counterpart (latency is a port, read every block).
    class HostHandler : public AudioApplicationHostHandler
    {
    public:
        explicit HostHandler(LV2InstanceBridge& bridge) : bridge(bridge) {}
        bool getTimeInfo(TimeInfo&) override { return false; }
        bool getTempoInfo(TempoInfo&) override { return false; }
        void beginEdit(int parameterIndex) override;
        void automate(int parameterIndex, float value) override;
        void endEdit(int parameterIndex) override;
        void latencyChanged(int) override {}
        void tailSizeChanged(int) override {}
        void stateChanged() override {}

    private:
        LV2InstanceBridge& bridge;
    };

    void readFeatures(const LV2_Feature* const* features);
    // Audio thread: hands the core what changed on the ports since the last block.
    void takePortValues();

    LV2InstanceBridge bridge;
    ScopedPointer<AudioApplicationCore> core;
    LV2PortMap portMap;
    HostHandler hostHandler;
    std::string bankKey, programKey;

    LV2_URID_Map* map = nullptr;
    LV2_URID atomString = 0;
    int blockSize = defaultBlockSize;

    const float* audioIn[LV2PortMap::numAudioInputs] = {};
    float* audioOut[LV2PortMap::numAudioOutputs] = {};
    std::unique_ptr<const float*[]> controlPorts;
    float* latencyPort = nullptr;
    std::unique_ptr<std::atomic<float>[]> portValuesTaken;
    std::atomic<bool> rebaseOnPorts{ false };
};

} // namespace tarvex
