#pragma once

#include "core/Uncopyable.h"

#include <string>

namespace tarvex {

class AudioApplication;
class WakeUpPipe;

// The application's editor in a top-level window of its own, titled
// "Tarvex": the editor framework's frame opened with no parent window. Its
// close button posts WakeUpPipe::windowClosed, which ends the program as a
// signal would. The editor talks to the core as it does in a plug-in; the
// main thread is its user-interface thread.
//
// Threads: the main thread only.
class EditorWindow : private Uncopyable
{
public:
    static constexpr const char* title = "Tarvex";
    // How often the main loop calls idle() while the window is open.
    static constexpr int idleMilliseconds = 30;

    EditorWindow(AudioApplication& application, WakeUpPipe& wakeUp);
    ~EditorWindow();

    // Opens the window. False, with a one-line note for the user, when this
    // build or this session has no editor to show.
    bool open(std::string& note);
    bool isOpen() const { return opened; }
    // The editor's periodic work (polling the core, repainting).
    void idle();
    void close();

private:
    AudioApplication& application;
    WakeUpPipe& wakeUp;
    bool opened = false;
};

} // namespace tarvex
