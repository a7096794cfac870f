// The editor on a scaled screen, through the loaded plug-in: the host is told
// the scaled size, the picture is the 200 % one, the user's hands work at
// device coordinates, and a new size chosen while open resizes the window
// and asks the host for room, whether it gives it or not.

#include "EditorSession.h"
#include "tests/support/EditorScaleChoice.h"

#include <cstdlib>
#include <fstream>

namespace tarvex::e2e {
namespace {

constexpr int bass = 2;
// Where the host windows of these tests sit: a 200 % editor needs most of the screen.
constexpr int left = 10;
constexpr int top = 10;

class EditorScale : public EditorSession
{
protected:
    // The user's choice, as the size menu stores it, in the scratch HOME.
    void chooseScale(const char* percent)
    {
        test::writeEditorScaleChoice(scratch->getPath() + "/.config", percent);
    }
    bool xdotoolAt(const char* action, double deviceX, double deviceY)
    {
        return xdotool({"mousemove", "--sync", std::to_string(static_cast<int>(left + deviceX)),
                        std::to_string(static_cast<int>(top + deviceY)), action, "1"});
    }
    bool moveTo(double deviceX, double deviceY)
    {
        return xdotool({"mousemove", "--sync", std::to_string(static_cast<int>(left + deviceX)),
                        std::to_string(static_cast<int>(top + deviceY))});
    }
    void childSize(const Editor& e, int& width, int& height)
    {
        x->sync();
        width = height = 0;
        x->windowSize(x->firstChild(e.parent), width, height);
    }
    ::testing::AssertionResult showsFreshRender(const Editor& e, double scale, bool currentModified)
    {
        const Image expected = Layout::render(e.instance->chunk(false), false, currentModified, scale);
        Image shown;
        idleUntil([&] {
            shown = screen(e);
            return shown.countDifferences(expected) == 0;
        }, 3000);
        const int64_t differing = shown.countDifferences(expected);
        if (differing == 0)
            return ::testing::AssertionSuccess();
        shown.writePNG("/tmp/tarvex-e2e-scale-screen.png");
        expected.writePNG("/tmp/tarvex-e2e-scale-expected.png");
        return ::testing::AssertionFailure() << differing << " pixels differ; see /tmp/tarvex-e2e-scale-*.png";
    }
};

TEST_F(EditorScale, AtTwoHundredPerCentTheHostGetsTheScaledSizeAndDragsWorkAtDeviceCoordinates)
{
    chooseScale("200");
    Editor& e = openEditor(left, top);
    ASSERT_TRUE(e.open);
    // Its back buffer is the memory the plug-in made ready for it as it was
    // loaded, not a second segment beside that.
    EXPECT_EQ(sharedSegments(), 1);
    const ERect r = e.instance->editorRect();
    EXPECT_EQ(r.right - r.left, 1272);
    EXPECT_EQ(r.bottom - r.top, 976);
    int width = 0;
    int height = 0;
    childSize(e, width, height);
    EXPECT_EQ(width, 1272);
    EXPECT_EQ(height, 976);
    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(showsFreshRender(e, 2.0, false));

    // The Bass knob's centre is (140 + 65, 24 + 58) in view pixels; 100
    // device pixels up are 50 view pixels, a quarter of the knob's range.
    const float before = e.instance->parameter(bass);
    ASSERT_TRUE(xdotoolAt("mousedown", 2 * 205, 2 * 82));
    ASSERT_TRUE(moveTo(2 * 205, 2 * 82 - 50));
    ASSERT_TRUE(xdotoolAt("mouseup", 2 * 205, 2 * 82 - 100));
    EXPECT_TRUE(idleUntil([&] { return e.instance->parameter(bass) != before; }));
    EXPECT_NEAR(e.instance->parameter(bass), before + 0.25f, 1e-6);
    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(showsFreshRender(e, 2.0, true));
}

TEST_F(EditorScale, AChoiceWhileOpenResizesTheWindowAndAsksTheHostForRoom)
{
    Editor& e = openEditor(left, top);
    ASSERT_TRUE(e.open);
    EXPECT_EQ(e.instance->editorRect().right, 636);
    host->clearCalls();
    // The size menu shows over the lower bar's free space; its list opens
    // upwards, 16 pixels a row, "200 %" the sixth.
    ASSERT_TRUE(moveTo(140, 476));
    idleTicks(3);
    ASSERT_TRUE(xdotoolAt("click", 140, 476));
    idleTicks(3);
    ASSERT_TRUE(xdotoolAt("click", 126, 340 + 16 * 5 + 8));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(idleUntil([&] {
        childSize(e, width, height);
        return width == 1272 && height == 976;
    })) << width << " x " << height;
    bool asked = false;
    for (const HostCall& c : host->takeCalls())
        if (c.opcode == audioMasterSizeWindow)
            asked = c.index == 1272 && c.value == 976;
    EXPECT_TRUE(asked) << "audioMasterSizeWindow(1272, 976)";
    const ERect r = e.instance->editorRect();
    EXPECT_EQ(r.right, 1272);
    EXPECT_EQ(r.bottom, 976);

    // Remembered: the next editor opens at 200 %.
    e.instance->closeEditor();
    e.open = false;
    std::ifstream stored(scratch->getPath() + "/.config/tarvex/editor-scale");
    std::string text;
    stored >> text;
    EXPECT_EQ(text, "200");
}

// A server that shares no memory with its clients, as one across a network:
// the pixels go through the connection, and the picture is the same.
class EditorScaleWithoutSharedMemory : public EditorScale
{
protected:
    EditorScaleWithoutSharedMemory() { serverOptions = {"-extension", "MIT-SHM"}; }
};

TEST_F(EditorScaleWithoutSharedMemory, TheWindowShowsTheFreshRenderAtOneAndTwoHundredPerCent)
{
    for (const char* percent : {"100", "200"})
    {
        SCOPED_TRACE(percent);
        chooseScale(percent);
        Editor& e = openEditor(left, top);
        ASSERT_TRUE(e.open);
        EXPECT_EQ(sharedSegments(), 0);
        ASSERT_TRUE(pointerAway());
        EXPECT_TRUE(showsFreshRender(e, std::atoi(percent) / 100.0, false));
        e.instance->closeEditor();
        e.open = false;
        x->destroyWindow(e.parent);
    }
}

} // namespace
} // namespace tarvex::e2e
