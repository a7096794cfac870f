// What hosts do with an editor window besides what users do in it: the
// order of their calls, several editors at once, parents that vanish, idle
// that stops, keys they pass on and automation from their other threads.

#include "EditorSession.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvex::e2e {
namespace {

constexpr int gain = 1;
constexpr int loMids = 3;
constexpr int treble = 5;

using EditorHost = EditorSession;

TEST_F(EditorHost, OpenedBeforeTheRectangleIsAskedForItShowsTheWholePictureAtOnce)
{
    Instance* instance = host->load();
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->effect->flags & effFlagsHasEditor, 0);
    const uintptr_t parent = x->createWindow(hostLeft, hostTop, 636, 488);
    ASSERT_TRUE(instance->openEditor(parent));
    editors.push_back(Editor {instance, parent, true});

    const ERect r = instance->editorRect();
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 636);
    EXPECT_EQ(r.bottom, 488);
    const uintptr_t child = x->firstChild(parent);
    ASSERT_NE(child, 0u);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(x->windowSize(child, width, height));
    EXPECT_EQ(width, 636);
    EXPECT_EQ(height, 488);
    // No idle yet: effEditOpen itself drew and sent the picture.
    EXPECT_EQ(screen(editors.back()).countDifferences(Layout::render(instance->chunk(), false)), 0);
}

TEST_F(EditorHost, AMissingOrStaleParentIsRefusedAndTheNextOpenWorks)
{
    Instance* instance = host->load();
    EXPECT_EQ(instance->call(effEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(instance->call(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t {0x3fffff})), 0);
    instance->idle();
    instance->closeEditor();
    const uintptr_t parent = x->createWindow(hostLeft, hostTop, 636, 488);
    ASSERT_TRUE(instance->openEditor(parent));
    editors.push_back(Editor {instance, parent, true});
    EXPECT_TRUE(screenIsFreshRender(editors.back(), "after-stale-parent"));
}

TEST_F(EditorHost, OpenCloseAndReopenManyTimesLeavesNothingBehind)
{
    Editor& e = openEditor();
    // The back buffer is shared with the server (it runs on this machine).
    EXPECT_EQ(sharedSegments(), 1);
    e.instance->closeEditor();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 30; ++i)
    {
        ASSERT_TRUE(e.instance->openEditor(e.parent)) << i;
        if (i % 3 == 0)
        {
            ASSERT_TRUE(e.instance->openEditor(e.parent)) << "opened again while open, " << i;
        }
        for (int tick = 0; tick < i % 4; ++tick)
            e.instance->idle();
        e.instance->closeEditor();
        if (i % 5 == 0)
            e.instance->closeEditor(); // closed twice
    }
    // Every connection and window of the editor went with it; of its shared
    // back buffers, one is kept for the next editor to open.
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_LE(sharedSegments(), 1);
    EXPECT_EQ(x->firstChild(e.parent), 0u);
    e.instance->setParameter(gain, 0.9f);
    ASSERT_TRUE(e.instance->openEditor(e.parent));
    EXPECT_TRUE(screenIsFreshRender(e, "reopened", false, true));
    EXPECT_EQ(sharedSegments(), 1);
    // Nothing at all once the plug-in is unloaded.
    e.instance->closeEditor();
    e.open = false;
    host.reset();
    EXPECT_EQ(sharedSegments(), 0);
}

TEST_F(EditorHost, SeveralEditorsOpenAtOnceOnOneThreadEachShowTheirOwnInstance)
{
    Editor& a = openEditor(0, 0);
    Editor& b = openEditor(640, 0);
    Editor& c = openEditor(1280, 0);
    a.instance->setParameter(gain, 0.1f);
    b.instance->setParameter(treble, 0.95f);
    c.instance->setParameter(loMids, 0.05f);
    idleTicks(2);
    EXPECT_TRUE(screenIsFreshRender(a, "instance-a", false, true));
    EXPECT_TRUE(screenIsFreshRender(b, "instance-b", false, true));
    EXPECT_TRUE(screenIsFreshRender(c, "instance-c", false, true));

    // A click on one instance's footswitch changes that instance only.
    Layout layout;
    const CPoint pedal = layout.panelMouseArea(0).getCenter();
    const std::vector<float> before[] = {a.instance->parameters(), b.instance->parameters(), c.instance->parameters()};
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(static_cast<int>(640 + pedal.x)),
                         std::to_string(static_cast<int>(pedal.y)), "click", "1"}));
    ASSERT_TRUE(idleUntil([&] { return b.instance->parameter(11) != before[1][11]; }));
    EXPECT_EQ(a.instance->parameters(), before[0]);
    EXPECT_EQ(c.instance->parameters(), before[2]);

    // Closed in another order than opened; the others keep working.
    b.instance->closeEditor();
    b.open = false;
    a.instance->setParameter(gain, 0.6f);
    idleTicks(2);
    EXPECT_TRUE(screenIsFreshRender(a, "instance-a-after", false, true));
    a.instance->closeEditor();
    a.open = false;
    EXPECT_TRUE(screenIsFreshRender(c, "instance-c-after", false, true));
}

TEST_F(EditorHost, AHostThatDestroysItsWindowBeforeClosingTheEditor)
{
    Editor& e = openEditor();
    x->destroyWindow(e.parent);
    idleTicks(5);
    e.instance->closeEditor();
    e.open = false;

    // The same instance opens again in a new window.
    e.parent = x->createWindow(hostLeft, hostTop, 636, 488);
    ASSERT_TRUE(e.instance->openEditor(e.parent));
    e.open = true;
    EXPECT_TRUE(screenIsFreshRender(e, "after-parent-destroyed"));
}

TEST_F(EditorHost, AHostThatClosesThePlugInWithItsEditorStillOpen)
{
    Editor& e = openEditor();
    idleTicks(2);
    ASSERT_NE(x->firstChild(e.parent), 0u);
    e.open = false;
    host->unload(e.instance);
    x->sync();
    EXPECT_EQ(x->firstChild(e.parent), 0u) << "the editor's window went with the plug-in";
}

TEST_F(EditorHost, WithoutIdleTheWindowKeepsItsPictureAndNothingWaitsForIt)
{
    Editor& e = openEditor();
    idleTicks(3);
    const Image before = screen(e);

    // The host's other threads go on automating while its UI thread is busy.
    std::atomic<bool> done {false};
    std::thread audio([&] {
        for (int block = 0; block < 200; ++block)
        {
            e.instance->setParameter(gain, static_cast<float>(block % 10) / 10.0f);
            e.instance->processBlock(64);
        }
        e.instance->setParameter(gain, 0.85f);
        done = true;
    });
    audio.join();
    EXPECT_TRUE(done);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(screen(e).countDifferences(before), 0);

    idleTicks(2);
    EXPECT_NE(screen(e).countDifferences(before), 0);
    EXPECT_TRUE(screenIsFreshRender(e, "after-idle-resumed", false, true));
}

TEST_F(EditorHost, AutomationFromTheAudioAndUIThreadsIsDrawnOnTheNextIdleTicks)
{
    Editor& e = openEditor();
    idleTicks(2);
    std::thread audio([&] {
        for (int block = 0; block < 50; ++block)
        {
            if (block == 25)
                e.instance->setParameter(gain, 0.9f);
            e.instance->processBlock(128);
        }
    });
    e.instance->setParameter(loMids, 0.2f);
    audio.join();

    // Two ticks: the first takes the values to the knobs and draws them,
    // the second shows the preset marked modified.
    idleTicks(2);
    const Image expected = Layout::render(e.instance->chunk(), false, true);
    EXPECT_EQ(screen(e).countDifferences(expected), 0);
}

TEST_F(EditorHost, KeysGoBackToTheHostWhileNothingIsEdited)
{
    Editor& e = openEditor();
    const struct
    {
        int32_t character;
        int virt;
        int modifiers;
    } keys[] = {
        {' ', VKEY_SPACE, 0}, {'a', 0, 0}, {'A', 0, MODIFIER_SHIFT}, {0, VKEY_F1, 0}, {0, VKEY_RETURN, 0},
        {0, VKEY_ESCAPE, 0}, {0, VKEY_LEFT, 0}, {'s', 0, MODIFIER_COMMAND}, {0, VKEY_SHIFT, MODIFIER_SHIFT},
    };
    for (const auto& k : keys)
    {
        EXPECT_EQ(e.instance->keyDown(k.character, k.virt, k.modifiers), 0) << k.character << " " << k.virt;
        EXPECT_EQ(e.instance->keyUp(k.character, k.virt, k.modifiers), 0) << k.character << " " << k.virt;
    }

    // Keys typed with the pointer over the editor reach the host's window.
    x->focus(e.parent);
    x->takeKeyPresses();
    Layout layout;
    const CPoint knob = layout.panelControl(1).getCenter();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", sx(knob.x), sy(knob.y), "key", "space", "a"}));
    int presses = 0;
    EXPECT_TRUE(idleUntil([&] {
        presses += x->takeKeyPresses();
        return presses == 2;
    }));
}

TEST_F(EditorHost, KeysGoToTheFieldBeingEditedAndOnlyThose)
{
    Editor& e = openEditor();
    Layout layout;
    x->focus(e.parent);
    x->takeKeyPresses();
    ASSERT_TRUE(click(layout.bankNameField()));
    idleTicks(2);

    // Typed on the keyboard: the field has them, the host does not.
    ASSERT_TRUE(xdotool({"key", "End", "key", "--repeat", "10", "BackSpace", "type", "--delay", "5", "Live"}));
    ASSERT_TRUE(idleUntil([&] { return Layout::readBank(e.instance->chunk()).name == "Live"; }));
    EXPECT_EQ(x->takeKeyPresses(), 0);

    // Passed on by the host: used keys answer 1, others 0.
    EXPECT_EQ(e.instance->keyDown(' ', VKEY_SPACE), 1);
    EXPECT_EQ(e.instance->keyDown('x'), 1);
    EXPECT_EQ(e.instance->keyUp('x'), 1);
    EXPECT_EQ(e.instance->keyDown(0, VKEY_F5), 0);
    EXPECT_EQ(e.instance->keyUp(0, VKEY_F5), 0);
    EXPECT_EQ(e.instance->keyDown('s', 0, MODIFIER_COMMAND), 0) << "the host's save";
    EXPECT_EQ(e.instance->keyDown(0, VKEY_BACK), 1);
    EXPECT_EQ(e.instance->keyDown(0, VKEY_NUMPAD2), 1);
    idleTicks(1);
    EXPECT_EQ(Layout::readBank(e.instance->chunk()).name, "Live 2");
    EXPECT_EQ(e.instance->keyDown(0, VKEY_RETURN), 1);
    EXPECT_EQ(e.instance->keyUp(0, VKEY_RETURN), 1);
    // Editing ended: keys belong to the host again.
    EXPECT_EQ(e.instance->keyDown('y'), 0);
    EXPECT_EQ(Layout::readBank(e.instance->chunk()).name, "Live 2");
}

} // namespace
} // namespace tarvex::e2e
