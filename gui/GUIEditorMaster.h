#pragma once

#include "core/Observable.h"
#include "core/Observer.h"
#include "core/OwnedPointersArray.h"
#include "gui/GUIEditor.h"
#include "gui/GUIEditorSlave.h"
#include "gui/kit/VSTGUIEditorInterface.h"

#include <functional>

namespace tarvex {

class AudioApplicationCore;
class CFrame;
class CViewContainer;
class ViewContainer;

// The editor that owns a window's frame: it builds its own views and those
// of its slaves (owned, in the order added), routes the slaves' edits and
// routes parameter values to the one editor that shows them. Opening builds
// every view from scratch; closing destroys them all. User-interface thread
// only (open, close and idle come from the host's editor calls).
class GUIEditorMaster : public VSTGUIEditorInterface, public GUIEditor, public Observable, public Observer
{
public:
    GUIEditorMaster(AudioApplicationCore* core, int32_t numControls, ParameterBinder* binder, int32_t id);
    GUIEditorMaster(int32_t numControls, ParameterBinder* binder, int32_t id);
    // Closes the window if it is still open, then deletes the slaves.
    ~GUIEditorMaster() override;

    // The kit's editor interface.
    void onKitIdle() override {}
    // Index 0 linear, 1 circular, 2 relative circular; anything else linear.
    int32_t getKnobMode() const override;
    void beginKitEdit(int32_t) override {}
    void endKitEdit(int32_t) override {}
    bool beforeSizeChange(const CRect&, const CRect&) override { return true; }
    CFrame* getFrame() const override { return frame; }

    // Builds the frame (the editor's width and height) as a child of
    // `parentWindow` (an X11 window id) and every view in it. False, with
    // nothing left open, when the window cannot be made. An open editor is
    // closed and rebuilt.
    virtual bool open(void* parentWindow);
    // The same without a window: the frame draws only into its back buffer
    // (tests, benchmarks, pictures of the window).
    bool openOffscreen();
    // Slaves first, then the own controls; the frame goes with every view.
    void close() override;
    // Hooks, slaves, then the frame's idle (events, redraws).
    void idle() override;

    virtual void slaveValueChanged(GUIEditorSlave* slave, int32_t tag, float value);
    virtual void slaveBeginEdit(GUIEditorSlave* slave, int32_t tag);
    virtual void slaveEndEdit(GUIEditorSlave* slave, int32_t tag);
    virtual void slaveEvent(GUIEditorSlave* slave, const Event& event);
    virtual void slaveMessage(GUIEditorSlave* slave, const Event& event);
    // A core parameter's value to the control that shows it: the master's
    // own control when its binder binds the index (slaves are not asked),
    // else every slave whose binder binds it.
    void parameterChanged(int32_t parameterIndex, float value) override;

    void observableChanged(Observable&, Event) override {}

    // The slave joins with `id`, this master and `binder`; owned from now on.
    void addSlave(int32_t id, GUIEditorSlave* slave, ParameterBinder* binder);
    void addSlave(GUIEditorSlave* slave, ParameterBinder* binder);
    bool removeSlave(int32_t id);
    // Removed from the list, not deleted: the caller owns it.
    GUIEditorSlave* detachSlave(int32_t id);
    void removeAllSlaves();
    GUIEditorSlave* getSlave(int32_t id) const;
    GUIEditorSlave* getSlaveForContainer(const ViewContainer* container) const;
    int32_t getNumSlaves() const { return slaves.size(); }
    // Builds every slave's views in its own container inside `parent`.
    void attachSlaves(CViewContainer* parent);
    void metadataChanged(const String& key, const Variant& value);
    void setKnobModeIndex(int32_t index) { knobModeIndex = index; }

    // Device pixels per view pixel (1 to 3). Layout, mouse areas and drags
    // stay in view pixels; the window is the size times the scale. A change
    // while open redraws at once, resizes the window and tells the size
    // handler; values outside 1 to 3 are ignored.
    void setScale(double newScale);
    double getScale() const { return scale; }
    // The window's size in device pixels.
    int getDeviceWidth() const;
    int getDeviceHeight() const;
    // Called with the new device size whenever the scale changes, so that a
    // host adapter can ask its host for a window of that size.
    void setSizeChangedHandler(std::function<void(int width, int height)> handler)
    {
        sizeChanged = std::move(handler);
    }
    AudioApplicationCore* getCore() const { return core; }

protected:
    // Builds the master's own views into `frame`.
    virtual void createContent(CFrame* frame) = 0;

    virtual void onSlaveValueChanged(GUIEditorSlave* slave, int32_t tag, float value);
    virtual void onSlaveValueApplied(GUIEditorSlave* slave, int32_t tag, float value);
    virtual void onSlaveBeginEdit(GUIEditorSlave* slave, int32_t tag);
    virtual void onSlaveEndEdit(GUIEditorSlave* slave, int32_t tag);
    virtual void onSlaveEvent(GUIEditorSlave* slave, const Event& event);
    virtual void onSlaveMessage(GUIEditorSlave* slave, const Event& event);

    // The frame's own idle; the end of every idle tick.
    void idleFrame();
    // Builds one slave's views in its own container inside `parent`.
    void attachSlave(GUIEditorSlave* slave, CViewContainer* parent);

    CFrame* frame = nullptr;
    OwnedPointersArray<GUIEditorSlave> slaves;
    AudioApplicationCore* core;
    int32_t knobModeIndex = 0;

private:
    double scale = 1.0;
    std::function<void(int, int)> sizeChanged;

    bool build(void* parentWindow, bool withWindow);
    // Takes an open slave's views out of the window before it leaves the list.
    void takeOutOfWindow(GUIEditorSlave* slave);
    int32_t indexOfSlave(int32_t id) const;
};

} // namespace tarvex
