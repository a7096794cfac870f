#pragma once

#include "core/ScopedPointer.h"
#include "framework/AudioApplicationHostHandler.h"
#include "lv2/LV2InstanceBridge.h"
#include "lv2/LV2PortMap.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvex {

class AudioApplicationCore;
class DefaultGUIWrapper;

// The application editor as an LV2 X11 UI, embedded in the host's parent
// window.
//
// With the host's instance access the editor drives the plug-in's own core,
// as the VST editor does, and every part of the bar works. Without it (hosts
// that give no access, or run the UI in another process) the editor drives a
// stand-in core that only mirrors the ports: the panel and the levels work,
// the bank and preset sections are dimmed with a tooltip saying why.
//
// Either way the host hears of every change: knob gestures as port writes
// wrapped in touch start and end (automation recording), and changes made
// inside the core (a program or bank load, Paste, Revert) as port writes on
// the next idle tick, so the host's own controls and lanes show them. Values
// the host puts on the ports are never written back.
//
// Threads: every call on the host's user-interface thread.
class LV2PlugInUI : private LV2InstanceBridge::EditSink
{
public:
    static constexpr const char* noInstanceAccessReason =
        "Banks and presets need the plug-in itself; this host gives its UI only the controls.";

    // Null `parent` opens a top-level window of our own. Throws when the
    // editor cannot be built; check isOpen() for the window.
    LV2PlugInUI(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features);
    ~LV2PlugInUI() override;

    LV2PlugInUI(const LV2PlugInUI&) = delete;
    LV2PlugInUI& operator=(const LV2PlugInUI&) = delete;

    bool isOpen() const;
    bool hasInstanceAccess() const { return bridge != nullptr; }
    // The X11 window id of the editor, for the host to embed.
    LV2UI_Widget getWidget() const;

    // A port's new value from the host (float protocol only).
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // The editor's periodic work, then the changes the host has not heard of.
    // Non-zero when the window is gone.
    int idle();

    DefaultGUIWrapper& getEditor() const { return *editor; }
    AudioApplicationCore& getCore() const { return *core; }

private:
    // The stand-in core's way back: its gestures are this UI's.
    class MirrorHostHandler : public AudioApplicationHostHandler
    {
    public:
        explicit MirrorHostHandler(LV2PlugInUI& ui) : ui(ui) {}
        bool getTimeInfo(TimeInfo&) override { return false; }
        bool getTempoInfo(TempoInfo&) override { return false; }
        void beginEdit(int index) override { ui.beginEdit(index); }
        void automate(int index, float value) override { ui.automate(index, value); }
        void endEdit(int index) override { ui.endEdit(index); }
        void latencyChanged(int) override {}
        void tailSizeChanged(int) override {}
        void stateChanged() override {}

    private:
        LV2PlugInUI& ui;
    };

    struct PortState
    {
        float seen = 0.0f;      // the host's value, as far as we know it
        float written = 0.0f;   // our last write not yet seen back; NaN for none
        float seenAtWrite = 0.0f;
        bool inGesture = false;
    };

    void beginEdit(int coreIndex) override;
    void automate(int coreIndex, float normalised) override;
    void endEdit(int coreIndex) override;

    float portValueSeen(int control) const;
    void write(int control, float value);
    void touch(int control, bool grabbed);
    // Writes the core's value of every control the host does not hold yet.
    void writeCoreChangesToHost();

    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    LV2UI_Resize* resize = nullptr;
    LV2UI_Touch* touchFeature = nullptr;
    LV2InstanceBridge* bridge = nullptr;

    ScopedPointer<AudioApplicationCore> mirrorCore;
    AudioApplicationCore* core = nullptr;
    std::unique_ptr<MirrorHostHandler> mirrorHostHandler;
    std::unique_ptr<LV2PortMap> portMap;
    std::vector<PortState> ports;
    std::unique_ptr<DefaultGUIWrapper> editor;
};

} // namespace tarvex
