#pragma once

#include "gui/kit/Font.h"

#include <string>
#include <vector>

namespace tarvex {

// What a window costs the first time in a process, done ahead of it on
// threads of its own while the plug-in is loaded: fontconfig's set-up and the
// glyphs of the window's fonts, the pictures it shows whole unpacked for its
// scale, and the memory of its back buffer paged in. Everything is made
// where the window would make it itself (Cairo's font caches, the shared
// pictures, the spare back buffer), so its pixels are the same with or
// without a preload; it only finds the work done.
//
// One preload per process (per module when loaded as one); later requests
// are ignored. The kit waits for it before it hands out a shared picture or
// draws, and for its back buffer's memory before it makes a back buffer, so
// the user-interface thread never sees its work half done. When the module
// is unloaded or the process ends, a preload still running stops at its
// next step and is waited for.
class Preload
{
public:
    struct Order
    {
        // Device pixels per view pixel the window will open at; 0 when not
        // known (fonts are then set up at 1 and no picture is unpacked).
        double scale = 0.0;
        std::vector<Font> fonts;
        // Shared pictures (Bitmap::getShared names) the window shows whole.
        std::vector<std::string> pictures;
        // The window's size in device pixels at `scale` (0 when not known),
        // for its back buffer.
        int deviceWidth = 0;
        int deviceHeight = 0;
    };

    // Starts the preload unless one has been started before.
    static void start(Order order);
    // Returns once no preload runs. Called on a preload's own thread (the
    // kit's calls it makes), it returns at once.
    static void finish();
    // Returns once the back buffer's memory is made (the rest may still
    // run), so that a window can hand it to the server early.
    static void finishBackBufferMemory();
    // True from start until a finish that found the preload done.
    static bool isPending();
};

} // namespace tarvex
