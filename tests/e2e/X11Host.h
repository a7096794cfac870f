#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvex::e2e {

// Pixels as 0x00RRGGBB, row by row.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    // Pixels that differ from `other` (every pixel when the sizes differ).
    int64_t countDifferences(const Image& other) const;
    bool writePNG(const char* path) const;
};

// The host's side of the X server: its own connection (as a host's toolkit
// has), its top-level windows that plug-in editors open in, the keys that
// reach them, and screen captures. Xlib stays inside X11Host.cpp.
class X11Host
{
public:
    // Connects to $DISPLAY; isConnected() tells whether that worked.
    X11Host();
    ~X11Host();

    X11Host(const X11Host&) = delete;
    X11Host& operator=(const X11Host&) = delete;

    bool isConnected() const;
    // A mapped top-level window at (x, y) of the screen that selects key
    // presses, as a host's editor window does. No window manager moves it.
    uintptr_t createWindow(int x, int y, int width, int height);
    void destroyWindow(uintptr_t window);
    // The first child of `window` (the editor's window), or 0.
    uintptr_t firstChild(uintptr_t window);
    bool windowSize(uintptr_t window, int& width, int& height);
    bool windowExists(uintptr_t window);
    // Gives `window` the keyboard focus.
    void focus(uintptr_t window);
    // Reads the events that reached the host's windows; returns the number
    // of key presses among them since the last call.
    int takeKeyPresses();
    // What the screen shows of `window`.
    Image capture(uintptr_t window);
    // The same into `image`, whose memory is kept when large enough (a
    // benchmark's look then costs no fresh pages).
    void capture(uintptr_t window, Image& image);
    // Waits until the server has handled every request of this connection.
    void sync();
    // The shared memory segment captures come through, or -1.
    int captureSegment() const;

private:
    struct Connection;
    std::unique_ptr<Connection> x;
};

} // namespace tarvex::e2e
