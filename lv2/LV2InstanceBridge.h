#pragma once

#include <atomic>
#include <cstdint>

namespace tarvex {

class AudioApplicationCore;

// What the plug-in's UI reaches through the host's instance access: the
// plug-in's own core and the port values the plug-in has taken in. The UI
// binary is built from the same sources as the plug-in binary, so the two
// agree on every type here; the magic and the size tell a foreign or older
// instance apart before anything else is read.
struct LV2InstanceBridge
{
    // Gestures and new values from the editor, for the host (port writes
    // wrapped in touch). User-interface thread only.
    class EditSink
    {
    public:
        virtual ~EditSink() = default;
        virtual void beginEdit(int coreIndex) = 0;
        virtual void automate(int coreIndex, float normalised) = 0;
        virtual void endEdit(int coreIndex) = 0;
    };

    static constexpr uint64_t expectedMagic = 0x54617276'65784c32ull; // "TarvexL2"

    uint64_t magic = expectedMagic;
    uint32_t size = sizeof(LV2InstanceBridge);
    AudioApplicationCore* core = nullptr;
    // The plug-in object behind the handle; the plug-in's own business.
    void* owner = nullptr;
    // Per control port (LV2PortMap order): the last value run() took from the
    // port, published after the core has it.
    const std::atomic<float>* portValuesTaken = nullptr;
    int32_t numControls = 0;
    // Set by an open UI, cleared before it goes.
    std::atomic<EditSink*> editSink{ nullptr };

    static LV2InstanceBridge* from(void* instance)
    {
        auto* bridge = static_cast<LV2InstanceBridge*>(instance);
        if (bridge == nullptr || bridge->magic != expectedMagic || bridge->size != sizeof(LV2InstanceBridge))
            return nullptr;
        return bridge;
    }
};

} // namespace tarvex
