#pragma once

#include "Layout.h"
#include "Processes.h"
#include "TestHost.h"
#include "X11Host.h"
#include "tests/support/FindProgram.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvex::e2e {

// A test session: an X server of its own, the test host with Tarvex.so
// loaded, the host's windows, xdotool for the user's hands and a scratch
// HOME for the files. Everything waits for results by polling with a
// deadline while the host keeps calling idle, as a host's UI thread does.
class EditorSession : public ::testing::Test
{
protected:
    // Where the first host window sits: right of a file chooser, which
    // opens at (0, 0) without a window manager.
    static constexpr int hostLeft = 1100;
    static constexpr int hostTop = 40;

    struct Editor
    {
        Instance* instance;
        uintptr_t parent;
        bool open;
    };

    void SetUp() override;
    void TearDown() override;

    // A new instance with its editor open in a new host window at (left, top).
    Editor& openEditor(int left = hostLeft, int top = hostTop);
    Editor* editorOf(Instance* instance);

    // One idle call to every open editor.
    void idle();
    void idleTicks(int ticks);
    // Idles until `done` answers true or `timeoutMs` passes; the last answer.
    bool idleUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    // Idles for `ms` milliseconds at about 200 Hz.
    void idleFor(int ms);

    // xdotool with `args`; the host idles while it runs. False on failure.
    bool xdotool(const std::vector<std::string>& args, std::string* output = nullptr);
    // Window coordinates of the first editor to screen coordinates.
    std::string sx(double x) const { return std::to_string(static_cast<int>(hostLeft + x)); }
    std::string sy(double y) const { return std::to_string(static_cast<int>(hostTop + y)); }
    bool click(double x, double y);
    bool click(const CPoint& p) { return click(p.x, p.y); }
    bool click(const CRect& r) { return click(r.getCenter()); }
    bool drag(double x, double y, double dx, double dy);
    // Moves the pointer off every editor (no hover, no tooltip).
    bool pointerAway();

    Image screen(const Editor& editor);
    // Shared memory segments of the plug-in's (those of the host's captures aside).
    int sharedSegments() const;
    // What the window shows equals a fresh off-screen render of the state
    // the instance reports; on a difference both pictures are kept in /tmp.
    ::testing::AssertionResult screenIsFreshRender(const Editor& editor, const char* name, bool clipboardFull = false,
                                                   bool currentModified = false);

    // Options for the session's Xvfb; a fixture sets them in its constructor.
    std::vector<std::string> serverOptions;
    std::unique_ptr<test::XServer> server;
    std::unique_ptr<X11Host> x;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<test::ScratchFolder> scratch;
    // A deque: references to its editors stay valid while more are opened.
    std::deque<Editor> editors;
    std::string xdotoolPath;

private:
    test::ScopedEnvironment environment;
};

} // namespace tarvex::e2e
