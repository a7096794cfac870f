#pragma once

#include "core/Uncopyable.h"

namespace tarvex {

// Wakes the main thread with one byte through a pipe, from a signal handler,
// a JACK thread or the editor. The main thread does all the work that follows.
class WakeUpPipe : private Uncopyable
{
public:
    enum Event : char
    {
        none = 0,
        interrupted = 'i',  // SIGINT
        terminated = 't',   // SIGTERM
        hungUp = 'h',       // SIGHUP: the terminal went away
        serverGone = 'j',   // the JACK server shut down or dropped us
        connectionsChanged = 'c', // a port of ours was connected or disconnected
        windowClosed = 'w'  // the editor window's close button
    };

    WakeUpPipe();
    ~WakeUpPipe();

    // Any thread or signal handler: async-signal-safe, never blocks. Events
    // beyond what the pipe holds are dropped; one is enough to wake.
    void post(Event event);

    // Main thread. Waits up to `milliseconds` (negative: without limit) and
    // returns the first event posted, or `none` when the time is up.
    Event wait(int milliseconds);

    // Main thread, once: from now on SIGINT, SIGTERM and SIGHUP post their
    // events here instead of ending the process, and a closed output pipe
    // no longer kills it. Before this call the defaults stand, so an
    // interrupt during start-up, when there is nothing to save, ends the
    // program at once.
    void catchSignals();

private:
    int readFd = -1;
    int writeFd = -1;
};

} // namespace tarvex
