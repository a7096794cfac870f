/*
 * Drives the GUI kit's frames on a private Xvfb display and checks what reaches the screen. An
 * editor frame is opened as a child of a host frame's window, real mouse and key input is sent
 * with xdotool, and the window is read back with ImageMagick's import and compared with the same
 * scene rendered by an unopened off-screen frame. Both fixtures start a server in SetUp and, in
 * TearDown, close the editor frame before its host and only then stop the server. Every wait is a
 * loop that calls each frame's idle and then polls a condition. Other tests cover a failing open,
 * a parent destroyed first, a server killed under its clients, and the shared-memory segments each
 * present path leaves behind.
 */
#include "tests/support/ScratchFolder.h"
#include "tests/support/SharedSegments.h"
#include "tests/support/XServer.h"

#include "gui/TextButton.h"
#include "gui/VectorSimpleKnob.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CTextEdit.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarvex {
namespace {

using test::XServer;

// The editor interface the frame is constructed with; its frame pointer can only be filled in
// after the CFrame exists, because the CFrame takes the editor's address in its constructor.
struct Editor : VSTGUIEditorInterface
{
    CFrame* frame = nullptr;
    CFrame* getFrame() const override { return frame; }
};

// Pointers into a built scene's views, kept so tests can read values back after input. The frame
// that the views were added to holds them.
struct Scene
{
    VectorSimpleKnob* knob;
    CTextEdit* field;
};

// Builds the same three views every time, so that a scene on a live window and a scene on an
// off-screen frame can be compared pixel for pixel. Callers then give both scenes the same knob
// value and field text.
Scene buildScene(CFrame* frame)
{
    frame->setBackgroundColour(Colour(20, 30, 40));
    auto* knob = new VectorSimpleKnob(CRect(20, 20, 60, 60), nullptr, 0);
    knob->setValue(0.5f);
    frame->addView(knob);
    auto* field = new CTextEdit(CRect(100, 20, 260, 40), nullptr, 1, "Bank");
    field->setFont(Font::arial(10));
    field->setFrameColour(colours::grey);
    field->setHoriAlign(HoriAlign::left);
    field->setTextInset(CPoint(4, 0));
    frame->addView(field);
    // The button is not kept in Scene, because no test reads it back; it is only there to be
    // drawn.
    frame->addView(new TextButton(CRect(100, 60, 148, 84), nullptr, 2, String("Load")));
    return {knob, field};
}

class XvfbFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (test::findProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<XServer>(1700, 900);
        ASSERT_TRUE(server->running());
    }

    // The editor frame's window is a child of the host's, so the editor frame is closed first.
    // Both are closed while the server still runs, and the server is stopped last.
    void TearDown() override
    {
        for (CFrame* f : {frame, host})
            if (f != nullptr)
                f->close();
        server.reset();
    }

    // The host opens a top-level window (null parent), and the editor frame opens inside it by the
    // host's window id. The final 300 ms of idling lets the windows map before input arrives.
    void openHostAndEditor(double width = 300, double height = 200)
    {
        host = new CFrame(CRect(0, 0, 400, 300), nullptr);
        host->setWindowTitle("Test host");
        ASSERT_TRUE(host->open(nullptr));
        frame = new CFrame(CRect(0, 0, width, height), &editor);
        editor.frame = frame;
        ASSERT_TRUE(frame->open(reinterpret_cast<void*>(host->getWindowId())));
        pumpFor(300);
    }

    void pumpFor(int milliseconds)
    {
        // The condition is never true, so this idles for the full time and its result is dropped.
        pumpUntil([] { return false; }, milliseconds);
    }

    bool pumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        // Each round idles both frames, checks the condition, then sleeps 5 ms. After the deadline
        // the condition is checked once more, so a state reached in the last round still counts as
        // success.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until)
        {
            for (CFrame* f : {host, frame})
                if (f != nullptr)
                    f->idle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    static void xdotool(const std::string& args)
    {
        // An assertion failure here ends only this helper, not the calling test. The test's next
        // pumpUntil then times out and fails.
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }

    std::unique_ptr<XServer> server;
    Editor editor;
    CFrame* host = nullptr;
    CFrame* frame = nullptr;
};

TEST_F(XvfbFrameTest, DragTypeAndTheScreenEqualsTheOffscreenRender)
{
    openHostAndEditor();
    const Scene scene = buildScene(frame);
    pumpFor(200);

    // The drag starts at the knob's centre (40, 40), inside its rect (20,20)-(60,60), and moves 40
    // pixels up in two steps. The test expects the value to go from 0.5 to 0.7.
    xdotool("mousemove 40 40 mousedown 1 mousemove 40 20 mousemove 40 0 mouseup 1");
    // Waiting for the edit to end as well as for the value to change makes sure the mouseup has
    // been handled before the value is checked.
    ASSERT_TRUE(pumpUntil([&] { return scene.knob->getValue() != 0.5f && !scene.knob->isEditing(); }));
    EXPECT_NEAR(scene.knob->getValue(), 0.7f, 1e-6);

    // (230, 30) lies inside the field's rect (100,20)-(260,40). This holds because the editor sits
    // at the screen's origin here.
    xdotool("mousemove 230 30 click 1");
    ASSERT_TRUE(pumpUntil([&] { return scene.field->isEditingText(); }));
    xdotool("type --delay 30 'ab'");
    // The typed letters are appended to the field's existing "Bank".
    ASSERT_TRUE(pumpUntil([&] { return scene.field->getText() == "Bankab"; }));
    xdotool("key Return");
    ASSERT_TRUE(pumpUntil([&] { return !scene.field->isEditingText(); }));
    xdotool("mousemove 390 290"); // away from the editor, no hover
    pumpFor(300);

    const test::ScratchFolder scratch;
    ASSERT_FALSE(scratch.getPath().empty());
    const std::string shot = scratch / "screen.png";
    // The editor window is captured by its X id. The capture has to match the off-screen frame's
    // 300 by 200 size, which is asserted below.
    ASSERT_EQ(std::system(("import -window " + std::to_string(frame->getWindowId()) + " " + shot).c_str()), 0);

    // This frame is never opened. renderAll paints its back buffer, and that buffer is the
    // expected image.
    auto* offscreen = new CFrame(CRect(0, 0, 300, 200), nullptr);
    const Scene same = buildScene(offscreen);
    same.knob->setValue(scene.knob->getValue());
    same.field->setText(scene.field->getText().c_str());
    offscreen->renderAll();

    cairo_surface_t* screen = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(screen), 300);
    ASSERT_EQ(cairo_image_surface_get_height(screen), 200);
    cairo_surface_t* expected = offscreen->getBackBuffer();
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
        {
            const auto* a = cairo_image_surface_get_data(screen) + y * cairo_image_surface_get_stride(screen) + x * 4;
            const auto* b = cairo_image_surface_get_data(expected) + y * cairo_image_surface_get_stride(expected) + x * 4;
            // Only the first three bytes of each 4-byte pixel are compared, so the fourth byte
            // never counts as a difference.
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    if (differing != 0)
    {
        // A mismatch leaves both images in /tmp for inspection, so the failing pixels can be seen.
        offscreen->writePNG("/tmp/tarvex-xvfb-expected.png");
        std::system(("cp " + shot + " /tmp/tarvex-xvfb-screen.png").c_str());
    }
    cairo_surface_destroy(screen);
    offscreen->close();
}

TEST_F(XvfbFrameTest, AStaleParentFailsTheOpenAndNothingElse)
{
    frame = new CFrame(CRect(0, 0, 100, 100), nullptr);
    // The window id is cast to the pointer that open takes. The test expects open to fail and to
    // leave no window.
    EXPECT_FALSE(frame->open(reinterpret_cast<void*>(uintptr_t {0x3fffff})));
    EXPECT_FALSE(frame->isWindowOpen());
    // After the failed open, renderAll and idle must still run without a window.
    frame->renderAll(); // still usable off-screen
    frame->idle();
}

TEST_F(XvfbFrameTest, AHostThatDestroysTheParentFirst)
{
    openHostAndEditor();
    buildScene(frame);
    pumpFor(100);
    // The host and its window go away while the editor frame still holds its own window as their
    // child.
    host->close();
    host = nullptr;
    // About 20 ticks of 5 ms each give the frame time to notice that its window is gone.
    for (int i = 0; i < 20; ++i)
    {
        frame->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(frame->isWindowOpen());
    frame->close();
    frame = nullptr;
}

TEST_F(XvfbFrameTest, AServerThatGoesAway)
{
    openHostAndEditor();
    buildScene(frame);
    pumpFor(100);
    // The server is killed while both frames still have windows on it.
    server->stop();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
    {
        frame->idle();
        host->idle();
    }
    // Ten rounds of idle must finish in under two seconds, so idle must not block on the dead
    // connection.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    EXPECT_FALSE(frame->isWindowOpen());
    frame->close();
    frame = nullptr;
    host->close();
    host = nullptr;
}

TEST_F(XvfbFrameTest, KeysAreSelectedOnlyWhileEditing)
{
    openHostAndEditor();
    const Scene scene = buildScene(frame);
    pumpFor(100);
    // Typing without an edit goes nowhere near the field.
    xdotool("mousemove 200 150 type 'zz'");
    pumpFor(200);
    EXPECT_EQ(scene.field->getText(), "Bank");
    // Click in, type, click elsewhere: committed.
    xdotool("mousemove 230 30 click 1");
    ASSERT_TRUE(pumpUntil([&] { return scene.field->isEditingText(); }));
    xdotool("type --delay 30 'x'");
    ASSERT_TRUE(pumpUntil([&] { return scene.field->getText() == "Bankx"; }));
    // Clicking outside the field ends the edit and keeps the text, the same result as Return in
    // the first test.
    xdotool("mousemove 200 150 click 1");
    ASSERT_TRUE(pumpUntil([&] { return !scene.field->isEditingText(); }));
    EXPECT_EQ(scene.field->getText(), "Bankx");
}

int sharedSegmentsOfThisProcess()
{
    // Counts the ids that test::sharedSegmentIds reports; the present test compares this count
    // before and after.
    return static_cast<int>(test::sharedSegmentIds().size());
}

// What the screen shows of `window`, read back with ImageMagick's import.
cairo_surface_t* captureWindow(uintptr_t window, const std::string& folder)
{
    const std::string shot = folder + "/screen.png";
    // If import fails, the result is null. Otherwise cairo returns a surface that may carry an
    // error status, so callers check both.
    if (std::system(("import -window " + std::to_string(window) + " " + shot).c_str()) != 0)
        return nullptr;
    return cairo_image_surface_create_from_png(shot.c_str());
}

int64_t differingPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    // Images of different sizes count as all pixels differing plus one, so the result is never
    // zero. For example, a 300x200 image gives 60001.
    if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b))
        return static_cast<int64_t>(width) * height + 1;
    // cairo requires a flush before the pixel data is read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int64_t differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a) + x * 4;
            const auto* q = cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b) + x * 4;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
                ++differing;
        }
    return differing;
}

struct PresentCase
{
    const char* name;
    bool sharedMemory; // false: a server without MIT-SHM
    double scale;
};

// gtest calls this to print a parameter in its messages, so the case's name is shown instead of
// the struct's raw bytes.
void PrintTo(const PresentCase& c, std::ostream* out)
{
    *out << c.name;
}

class XvfbPresentTest : public ::testing::TestWithParam<PresentCase>
{
protected:
    void SetUp() override
    {
        if (test::findProgram("Xvfb").empty() || test::findProgram("import").empty())
            GTEST_SKIP() << "Xvfb and ImageMagick are needed";
        // Xvfb's "-extension" option turns the named extension off. Without MIT-SHM, the frames
        // must copy their back buffers to the server instead of sharing them.
        const std::vector<std::string> options = GetParam().sharedMemory
                                                     ? std::vector<std::string> {}
                                                     : std::vector<std::string> {"-extension", "MIT-SHM"};
        server = std::make_unique<XServer>(1700, 900, options);
        ASSERT_TRUE(server->running());
        // mkdtemp replaces the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tarvex-xvfb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        for (CFrame* f : {frame, host})
            if (f != nullptr)
                f->close();
        server.reset();
        if (!folder.empty())
            std::system(("rm -rf " + folder).c_str());
    }

    // Idles for a fixed number of 5 ms rounds rather than until a condition is met.
    void pump(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            for (CFrame* f : {host, frame})
                if (f != nullptr)
                    f->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::unique_ptr<XServer> server;
    std::string folder;
    Editor editor;
    CFrame* host = nullptr;
    CFrame* frame = nullptr;
};

// Drawn whole, then a small part again: the window equals the off-screen
// render, and only the part redrawn went to the window (a mark put straight
// into the back buffer elsewhere stays off the screen).
TEST_P(XvfbPresentTest, TheWindowShowsTheOffscreenRenderAndRedrawsOnlyWhatChanged)
{
    const PresentCase& c = GetParam();
    const int segmentsBefore = sharedSegmentsOfThisProcess();
    host = new CFrame(CRect(0, 0, 700, 500), nullptr);
    ASSERT_TRUE(host->open(nullptr));
    frame = new CFrame(CRect(0, 0, 300, 200), &editor);
    editor.frame = frame;
    // The scale is set before the window opens. The off-screen frame gets the same scale before
    // its render.
    frame->setScale(c.scale);
    ASSERT_TRUE(frame->open(reinterpret_cast<void*>(host->getWindowId())));
    const Scene scene = buildScene(frame);
    pump(40);
    // Both windows' back buffers are shared with the server, or neither. A
    // segment kept from an earlier window of this process may be one of them.
    if (c.sharedMemory)
        EXPECT_GE(sharedSegmentsOfThisProcess(), 2);
    else
        EXPECT_EQ(sharedSegmentsOfThisProcess() - segmentsBefore, 0);

    cairo_surface_t* back = frame->getBackBuffer();
    cairo_surface_flush(back);
    // The mark goes on the top-left pixel, which is outside the knob's rect (20,20)-(60,60). If
    // only the knob's area is presented, the window keeps the pixel as first drawn. If the whole
    // buffer is sent, the capture differs from the off-screen render at that pixel.
    auto* corner = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(back));
    const uint32_t drawn = corner[0];
    corner[0] = 0x00ff00ff;
    // cairo needs mark_dirty after a direct write before it draws on the surface again.
    cairo_surface_mark_dirty(back);
    scene.knob->setValue(0.8f);
    pump(20);
    // After the pump, the back buffer gets its drawn pixel back.
    corner[0] = drawn;

    auto* offscreen = new CFrame(CRect(0, 0, 300, 200), nullptr);
    offscreen->setScale(c.scale);
    const Scene same = buildScene(offscreen);
    same.knob->setValue(0.8f);
    offscreen->renderAll();
    cairo_surface_t* screen = captureWindow(frame->getWindowId(), folder);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
    const int64_t differing = differingPixels(screen, offscreen->getBackBuffer());
    EXPECT_EQ(differing, 0);
    if (differing != 0)
    {
        offscreen->writePNG((std::string("/tmp/tarvex-xvfb-") + c.name + "-expected.png").c_str());
        cairo_surface_write_to_png(screen, (std::string("/tmp/tarvex-xvfb-") + c.name + "-screen.png").c_str());
    }
    cairo_surface_destroy(screen);
    offscreen->close();

    // Closed, a window leaves at most one segment behind: kept for the next of its size.
    frame->close();
    frame = nullptr;
    host->close();
    host = nullptr;
    EXPECT_LE(sharedSegmentsOfThisProcess() - segmentsBefore, c.sharedMemory ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, XvfbPresentTest,
                         ::testing::Values(PresentCase {"shared-100", true, 1.0}, PresentCase {"shared-200", true, 2.0},
                                           PresentCase {"copied-100", false, 1.0},
                                           PresentCase {"copied-200", false, 2.0}),
                         [](const ::testing::TestParamInfo<PresentCase>& info) {
                             std::string name = info.param.name;
                             // gtest accepts only letters, digits and underscores in a test name,
                             // so "shared-100" becomes "shared_100".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace tarvex
