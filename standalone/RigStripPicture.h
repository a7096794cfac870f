#pragma once

#include "core/Uncopyable.h"
#include "rig/RigChain.h"
#include "standalone/RigController.h"

#include <memory>

namespace tarvex {

class AudioApplication;
class DefaultGUIWrapper;

// tarvex's window with the rig's strip, open off-screen at the settings its
// pictures show: the application's defaults, the gate on at its default
// threshold, the default built-in cabinet loaded. For the pictures' tool and
// the window's tests, which draw the same window.
//
// Threads: one thread.
class RigStripPicture : private Uncopyable
{
public:
    RigStripPicture();
    ~RigStripPicture();

    // Opens the window at `scale` (1 to 3); false when it cannot be drawn.
    bool open(double scale);
    bool write(const char* pngPath) const;

    DefaultGUIWrapper& getEditor() const;
    RigController& getController() { return controller; }
    RigChain& getChain() { return chain; }

private:
    std::unique_ptr<AudioApplication> application;
    RigChain chain;
    RigController controller;
};

} // namespace tarvex
