#pragma once

#include "standalone/CommandLine.h"

namespace tarvex {

// The program `tarvex`: the product's application played live through JACK,
// with the rig (gate and cabinet) around it. Start-up builds the application,
// restores the state (or the bank the user named, and the rig's options),
// opens the client and the editor window with the rig's strip; the main
// thread then waits for the end (a signal, the window's close button),
// polling the rig's loads while they run and printing the load once per
// second on request; the end stops the client and saves the state. A server
// that goes away (or stops calling us while its socket is gone) is said
// once, shown in the strip and the state saved; a new client is tried every
// second, and once one opens the ports, the format and the connections come
// back.
//
// Threads: the main thread; JACK runs the audio.
class TarvexStandalone
{
public:
    explicit TarvexStandalone(const CommandLine& line);

    // The exit status: 0 after a clean end, 1 when the program could not
    // start or could not save.
    int run();

private:
    CommandLine line;
};

} // namespace tarvex
