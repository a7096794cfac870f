#pragma once

#include "vst/VST24PlugInWrapper.h"

#include <vector>

namespace tarvex {

class DefaultGUIWrapper;

// The editor the host sees: its window calls go to the application's editor,
// which builds the window as a child of the host's X11 window (passed in ptr
// of effEditOpen) on a display connection of its own.
//
// Threads: every call on the host's user-interface thread. Hosts may open
// before asking for the rectangle, close after destroying the parent, open
// again any number of times, or not call idle for a while; none of it blocks.
class VST24PlugInWrapper::VSTEditor : public AEffEditor
{
public:
    // Registers itself as the wrapper's editor, which sets the has-editor flag.
    VSTEditor(VST24PlugInWrapper* wrapper, DefaultGUIWrapper* editor);
    // Closes a window the host left open and unregisters.
    ~VSTEditor() override;

    // The editor's full size, open or not.
    bool getRect(ERect** rect) override;
    // `parent` is the host's X11 window id; false (nothing left open) when it
    // is null or does not exist, or there is no display. An open window is
    // closed and built again.
    bool open(void* parent) override;
    void close() override;
    // Polls the core, handles the window's events and draws what changed.
    void idle() override;
    bool isOpen() const override;

    // True only for keys the window used (text being edited, an open menu);
    // a key release answers as its press did.
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;

private:
    DefaultGUIWrapper* editor;
    ERect rect{};
    // Presses the window used, whose releases it answers for too.
    std::vector<VstKeyCode> keysTaken;
};

} // namespace tarvex
