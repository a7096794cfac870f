#pragma once

#include "standalone/CommandLine.h"

namespace tarvex {

// The program `tarvex`: the product's application played live through JACK,
// with the rig (gate and cabinet) around it. Start-up builds the application,
// restores the state (or the bank the user named, and the rig's options),
// opens the client and the editor window with the rig's strip; the main
// thread then waits for the end (a signal, the window's close button, the
// server going away), polling the rig's loads while they run and printing
// the load once per second on request; the end stops the client and saves
// the state.
//
// Threads: the main thread; JACK runs the audio.
class TarvexStandalone
{
public:
    explicit TarvexStandalone(const CommandLine& line);

    // The exit status: 0 after a clean end, 1 when the program could not
    // start, lost its server or could not save.
    int run();

private:
    CommandLine line;
};

} // namespace tarvex
