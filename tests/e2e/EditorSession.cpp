/*
 * Gives each test its own Xvfb, an X11 connection, a scratch HOME with a pruned environment and a
 * loaded test host, torn down in the reverse order. Open editors are closed first, while the host
 * is still loaded. Editors live in a deque. Every wait polls by calling idle on each open editor,
 * so the plug-in's UI work keeps running while xdotool moves the pointer or a picture is awaited.
 * Screens are captured from the first child of an editor's parent window and compared with an
 * off-screen render.
 */
#include "EditorSession.h"

#include "tests/support/SharedSegments.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tarvex::e2e {

void EditorSession::SetUp()
{
    xdotoolPath = test::findProgram("xdotool");
    // Both programs are checked before any server starts, so a missing one skips the test without
    // side effects.
    if (test::findProgram("Xvfb").empty() || xdotoolPath.empty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
    server = std::make_unique<test::XServer>(1920, 1000, serverOptions);
    ASSERT_TRUE(server->running());
    x = std::make_unique<X11Host>();
    ASSERT_TRUE(x->isConnected());
    scratch = std::make_unique<test::ScratchFolder>();
    ASSERT_FALSE(scratch->getPath().empty());
    environment.keep("PATH");
    // The editor's scale is the test's choice, not the machine's: no user
    // choice outside the scratch HOME, no desktop scale.
    for (const char* name : {"XDG_CONFIG_HOME", "GDK_SCALE", "QT_SCALE_FACTOR"})
        environment.unset(name);
    // Choosers start in HOME; GTK's settings and accessibility stay quiet.
    environment.set("HOME", scratch->getPath());
    environment.set("GSETTINGS_BACKEND", "memory");
    environment.set("NO_AT_BRIDGE", "1");
    host = std::make_unique<TestHost>();
    ASSERT_TRUE(host->isLoaded()) << host->loadError();
}

void EditorSession::TearDown()
{
    // Only editors whose open succeeded are closed, and only while the host is loaded, before its
    // reset below.
    for (Editor& e : editors)
        if (e.open && host != nullptr)
            e.instance->closeEditor();
    editors.clear();
    host.reset();
    x.reset();
    server.reset();
    // HOME points into the scratch folder, so the environment is restored before the folder is
    // removed.
    environment.restore();
    scratch.reset();
}

EditorSession::Editor& EditorSession::openEditor(int left, int top)
{
    Instance* instance = host->load();
    const ERect r = instance->editorRect();
    // The parent window takes the editor's size: a rect of (0, 0, 800, 600) gives an 800 by 600
    // window.
    const uintptr_t parent = x->createWindow(left, top, r.right - r.left, r.bottom - r.top);
    const bool opened = instance->openEditor(parent);
    // A failed open is still recorded, with open false, so idle and TearDown skip it.
    editors.push_back(Editor {instance, parent, opened});
    EXPECT_TRUE(opened);
    idleTicks(2);
    return editors.back();
}

EditorSession::Editor* EditorSession::editorOf(Instance* instance)
{
    for (Editor& e : editors)
        if (e.instance == instance)
            return &e;
    return nullptr;
}

void EditorSession::idle()
{
    for (Editor& e : editors)
        if (e.open)
            e.instance->idle();
}

void EditorSession::idleTicks(int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool EditorSession::idleUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until)
    {
        idle();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the deadline, so a condition met during the final sleep still counts;
    // with a timeout of 0 the loop is skipped and done is asked once.
    return done();
}

void EditorSession::idleFor(int ms)
{
    // The condition never holds, so this idles for the whole time.
    idleUntil([] { return false; }, ms);
}

bool EditorSession::xdotool(const std::vector<std::string>& args, std::string* output)
{
    // Idles the editors while xdotool runs, up to 20 seconds; only exit code 0 counts as success.
    const int code = runProgram(xdotoolPath, args, [this] { idle(); }, 20000, output);
    return code == 0;
}

bool EditorSession::click(double px, double py)
{
    // Window coordinates are shifted by the first host window's origin: px 10.7 becomes screen x
    // "1110".
    return xdotool({"mousemove", "--sync", sx(px), sy(py), "click", "1"});
}

bool EditorSession::drag(double px, double py, double dx, double dy)
{
    // A halfway move sits between press and release: from y 100 with dy -30 the pointer goes to
    // 85, then 70.
    return xdotool({"mousemove", "--sync", sx(px), sy(py), "mousedown", "1", "mousemove", sx(px + dx / 2),
                    sy(py + dy / 2), "mousemove", sx(px + dx), sy(py + dy), "mouseup", "1"});
}

bool EditorSession::pointerAway()
{
    // Bottom-right corner of the 1920 by 1000 screen, clear of the host windows.
    return xdotool({"mousemove", "--sync", "1910", "990"});
}

Image EditorSession::screen(const Editor& editor)
{
    x->sync();
    return x->capture(x->firstChild(editor.parent));
}

int EditorSession::sharedSegments() const
{
    // Without an X connection, -1 matches no segment id, so every segment is counted.
    const int captures = x != nullptr ? x->captureSegment() : -1;
    int count = 0;
    for (int id : test::sharedSegmentIds())
        if (id != captures)
            ++count;
    return count;
}

::testing::AssertionResult EditorSession::screenIsFreshRender(const Editor& editor, const char* name,
                                                              bool clipboardFull, bool currentModified)
{
    const Image expected = Layout::render(editor.instance->chunk(false), clipboardFull, currentModified);
    // The window may still be drawing what the last steps changed.
    Image shown;
    idleUntil([&] {
        shown = screen(editor);
        return shown.countDifferences(expected) == 0;
    }, 3000);
    // Recounted on the last captured screen, whether the wait succeeded or timed out.
    const int64_t differing = shown.countDifferences(expected);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    const std::string base = std::string("/tmp/tarvex-e2e-") + name;
    shown.writePNG((base + "-screen.png").c_str());
    expected.writePNG((base + "-expected.png").c_str());
    return ::testing::AssertionFailure() << differing << " pixels differ; see " << base << "-screen.png and "
                                         << base << "-expected.png";
}

} // namespace tarvex::e2e
