#pragma once

#include "gui/kit/KitGeometry.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvex {

class CFrame;

// The frame's window in the windowing system. Its one implementation, on
// X11, is the only code that includes Xlib. Every call runs on the
// user-interface thread and never blocks.
class PlatformWindow
{
public:
    virtual ~PlatformWindow() = default;

    // A child window of `parent` (an X11 Window id), or a top-level window
    // with `title` when parent is 0. Null when the display cannot be opened
    // or the parent does not exist.
    static std::unique_ptr<PlatformWindow> create(CFrame& frame, uintptr_t parent, const std::string& title);

    // Resizes the window (device pixels); a top-level window's size hints follow.
    virtual void setSize(int width, int height) = 0;
    // Reads every pending event and hands it to the frame.
    virtual void processEvents() = 0;
    // A back buffer (RGB24, `width` x `height`) the window shows without
    // sending its pixels (memory shared with a server on this machine), or
    // null: the frame then makes an ordinary one. The surface owns what it
    // holds and may outlive the window.
    virtual cairo_surface_t* createBackBuffer(int width, int height) = 0;
    // Copies `rects` of the back buffer to the window in one paint.
    virtual void present(cairo_surface_t* backBuffer, const std::vector<CRect>& rects) = 0;
    // Returns once the server has finished reading a back buffer of the
    // window's own, so that drawing into it never tears the frame being shown.
    virtual void waitUntilPresented() = 0;
    // Sends what is queued.
    virtual void flush() = 0;
    // Key events are selected only while the frame edits text, so the host's
    // shortcuts keep working otherwise.
    virtual void setKeyboardWanted(bool wanted) = 0;
    // Takes the keyboard focus (remembering who had it) or gives it back.
    virtual void grabKeyboardFocus() = 0;
    virtual void releaseKeyboardFocus() = 0;
    // The top-level window that holds ours (for dialogs of other processes), or 0.
    virtual uintptr_t getTopLevelId() = 0;
    virtual uintptr_t getWindowId() const = 0;
    // False once the window or the display is gone; the frame then draws off-screen only.
    virtual bool isAlive() const = 0;
};

// Memory for the back buffer of a first window of `width` x `height` device
// pixels, made and paged in ahead of it (no connection to a server: any
// thread may call it) and kept as the spare that window takes. A fresh back
// buffer costs a page fault per 4 KiB as it is first drawn, which the window
// then saves. Nothing for an empty size, but the store of spares exists
// from then on.
void prepareBackBufferMemory(int width, int height);

// The X server's Xft.dpi resource (the desktop's text resolution), 0 when
// there is no display or no such resource. Opens its own short connection.
double readDesktopDpi();

} // namespace tarvex
