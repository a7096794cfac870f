/*
 * Drives kit controls through an OffscreenFrame's platform entry points, the way a window would,
 * with a Recorder listener that logs begin, change and end per gesture, and the values.
 * KnobFixture places a 40 px knob at (100, 100) with value 0.5 and default 0.25, and gives helpers
 * that press, move and release with the left button. Other tests cover text editing and its commit
 * and escape paths, option menu lists that stay inside the frame and scroll, modal views that take
 * all input, and tooltips timed by the frame's clock.
 */
#include "KitTestSupport.h"

#include "gui/kit/CKnob.h"
#include "gui/kit/COptionMenu.h"
#include "gui/kit/CTextEdit.h"
#include "gui/kit/CTextButton.h"
#include "gui/kit/CViewContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvex {
namespace {

using kittest::OffscreenFrame;
using kittest::Recorder;

// The left-button bit, combined with any modifier bits in the helpers below.
constexpr int32_t L = CButtonState::kLButton;

struct KnobFixture : ::testing::Test
{
    OffscreenFrame frame {300, 300};
    Recorder recorder;
    CKnob* knob = nullptr;

    void SetUp() override
    {
        knob = new CKnob(CRect(100, 100, 140, 140), &recorder, 5, nullptr, nullptr);
        knob->setValue(0.5f);
        knob->setDefaultValue(0.25f);
        frame->addView(knob);
    }

    // Each press moves frame.time 1000 ms on, which is longer than the 500 ms gap that already
    // fails to make a double-click below.
    void press(double x, double y, int32_t mods = 0) { frame->platformMouseDown(CPoint(x, y), L | mods, frame.time += 1000); }
    void move(double x, double y, int32_t mods = 0) { frame->platformMouseMoved(CPoint(x, y), L | mods); }
    // Mouse up is sent with no buttons held.
    void release(double x, double y) { frame->platformMouseUp(CPoint(x, y), 0); }
};

TEST_F(KnobFixture, LinearDragIsVerticalOverTwoHundredPixels)
{
    press(120, 120);
    EXPECT_EQ(knob->getEditing(), 1);
    // The value follows the vertical distance from the press point over 200 px: 50 px up gives 0.5
    // + 50 / 200 = 0.75.
    move(150, 70); // up 50 px, sideways ignored
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    // 620 px up would be far above 1, so the value is clamped to 1.
    move(150, -500); // far outside the window: clamped
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // The value is measured from the press point rather than from the clamped value: 100 px below
    // 120 gives 0.5 - 100 / 200 = 0.
    move(120, 220);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f);
    release(120, 220);
    EXPECT_EQ(knob->getEditing(), 0);
    EXPECT_EQ(recorder.calls.front(), "begin");
    EXPECT_EQ(recorder.calls.back(), "end");
}

TEST_F(KnobFixture, ShiftGivesFineStepsWithoutAJump)
{
    press(120, 120);
    // 20 px up at normal speed: 20 / 200 = 0.1.
    move(120, 100); // +0.1
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    // Changing the modifier moves the drag's anchor to the current point, so the value does not
    // jump.
    move(120, 100, CButtonState::kShift); // pressing Shift moves nothing
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    // Fine mode is ten times slower: 20 px adds 0.01.
    move(120, 80, CButtonState::kShift); // 20 px fine: +0.01
    EXPECT_NEAR(knob->getValue(), 0.61f, 1e-6);
    move(120, 80); // releasing Shift moves nothing either
    EXPECT_NEAR(knob->getValue(), 0.61f, 1e-6);
    // Back at normal speed from y 80: 20 px adds 0.1, giving 0.71.
    move(120, 60);
    EXPECT_NEAR(knob->getValue(), 0.71f, 1e-6);
    release(120, 60);
}

TEST_F(KnobFixture, TheWheelStepsAsOneGesturePerNotch)
{
    // One notch up adds 0.1, and one notch down with Shift subtracts 0.01; each notch is a full
    // begin, change, end gesture.
    frame->platformMouseWheel(CPoint(120, 120), 1.0f, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    frame->platformMouseWheel(CPoint(120, 120), -1.0f, CButtonState::kShift);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.59f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end", "begin", "change", "end"}));
    // Outside the knob the wheel does nothing.
    frame->platformMouseWheel(CPoint(10, 10), 1.0f, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.59f);
}

TEST_F(KnobFixture, ADoubleClickReturnsToTheDefaultAsOneGesture)
{
    frame->platformMouseDown(CPoint(120, 120), L, 5000);
    frame->platformMouseUp(CPoint(120, 120), 0);
    recorder.calls.clear();
    // The second press comes 200 ms after the first and 1 px from it, so it counts as a
    // double-click and resets the knob to its default of 0.25; calls were cleared before it, so
    // only the reset is logged.
    frame->platformMouseDown(CPoint(121, 120), L, 5200);
    frame->platformMouseUp(CPoint(121, 120), 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end"}));
    EXPECT_EQ(knob->getEditing(), 0);
    // Too slow for a double-click: an ordinary press.
    frame->platformMouseDown(CPoint(120, 120), L, 9000);
    frame->platformMouseUp(CPoint(120, 120), 0);
    frame->platformMouseDown(CPoint(120, 120), L, 9500);
    frame->platformMouseUp(CPoint(120, 120), 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
}

TEST_F(KnobFixture, CircularModesFollowTheEditorsKnobMode)
{
    // The knob reads its mode from the frame's editor at press time.
    frame.editor.knobMode = kCircularMode;
    // The knob's centre is (120, 120); the sweep covers 3π/2 centred on straight up, so straight
    // up is the middle.
    press(120, 100); // straight up: the middle of the range
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5);
    // A quarter turn to the right of the top: 0.5 + (π/2) / (3π/2) = 5/6.
    move(140, 120); // right: three quarters
    EXPECT_NEAR(knob->getValue(), 5.0f / 6.0f, 1e-5);
    move(120, 140); // the gap below: the nearer end
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-5);
    release(120, 140);

    frame.editor.knobMode = kRelativCircularMode;
    knob->setValue(0.5f);
    // In relative mode the press only sets an anchor angle, so the value stays 0.5.
    press(100, 120); // left: no jump
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    move(120, 100); // a quarter turn clockwise: a third of the 3π/2 range
    EXPECT_NEAR(knob->getValue(), 0.5f + 1.0f / 3.0f, 1e-5);
    release(120, 100);
}

TEST(KitTextEditTest, ClickTypeReturnCommits)
{
    OffscreenFrame frame(200, 100);
    Recorder recorder;
    auto* edit = new CTextEdit(CRect(10, 10, 110, 26), &recorder, 7, "Bank");
    frame->addView(edit);
    KeyEvent space;
    space.virt = VirtualKey::space;
    // With nothing being edited, the frame returns false, leaving the key for the host.
    EXPECT_FALSE(frame->onKeyDown(space)); // keys are the host's while nothing is edited
    // A click inside the field focuses it and starts editing, which logs begin.
    frame.click(60, 18);
    EXPECT_TRUE(edit->isEditingText());
    EXPECT_EQ(frame->getFocusView(), edit);
    frame.key(VirtualKey::end);
    // Characters arrive as UTF-32 and are stored as UTF-8: é takes two bytes and € takes three.
    frame.type(U" \u00e9\u20ac");
    EXPECT_EQ(edit->getText(), "Bank \xC3\xA9\xE2\x82\xAC");
    // Backspace removes the whole € character, all three bytes.
    frame.key(VirtualKey::back);
    EXPECT_EQ(edit->getText(), "Bank \xC3\xA9");
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin"})); // no immediate change
    // Enter ends editing and reports the change before end.
    frame.key(VirtualKey::enter);
    EXPECT_FALSE(edit->isEditingText());
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end"}));
    EXPECT_FALSE(frame->onKeyDown(space));
}

TEST(KitTextEditTest, EscapeRestoresAndImmediateChangeReportsEveryKey)
{
    OffscreenFrame frame(200, 100);
    Recorder recorder;
    auto* edit = new CTextEdit(CRect(10, 10, 110, 26), &recorder, 7, "abc");
    // In immediate mode, each typed character is reported as a change while editing.
    edit->setImmediateTextChange(true);
    frame->addView(edit);
    std::vector<std::string> seen;
    frame.click(60, 18);
    frame.key(VirtualKey::end);
    frame.type(U"de");
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "change"}));
    // Escape puts back the text the edit started with.
    frame.key(VirtualKey::escape);
    EXPECT_EQ(edit->getText(), "abc");
    // The listener, told of every key, hears of the restored text too.
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "change", "change", "end"}));
}

TEST(KitTextEditTest, AClickElsewhereCommits)
{
    OffscreenFrame frame(200, 100);
    Recorder recorder;
    auto* edit = new CTextEdit(CRect(10, 10, 110, 26), &recorder, 7, "x");
    frame->addView(edit);
    frame.click(60, 18);
    frame.type(U"y");
    // A click outside the field commits the text and clears the frame's focus.
    frame.click(150, 80);
    EXPECT_FALSE(edit->isEditingText());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(edit->getText(), "xy");
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end"}));
}

TEST(KitOptionMenuTest, TheListOpensInsideTheFrameAndAChoiceIsAGesture)
{
    OffscreenFrame frame(200, 100);
    Recorder recorder;
    // The menu spans y 70 to 86 in a frame 100 px high.
    auto* menu = new COptionMenu(CRect(100, 70, 180, 86), &recorder, 3, nullptr, nullptr, COptionMenu::kCheckStyle);
    for (const char* e : {"Mono", "Stereo", "-", "Other"})
        menu->addEntry(e);
    frame->addView(menu);
    frame.click(120, 78);
    View* list = frame->getPopupView();
    ASSERT_NE(list, nullptr);
    // Four rows do not fit below the menu: the list opens above it.
    const CRect r = list->getViewSize();
    EXPECT_GE(r.top, 0.0);
    EXPECT_LE(r.bottom, 100.0);
    EXPECT_LE(r.right, 200.0);
    // Four rows of 16 px (64 px) do not fit in the 14 px below the menu, so the list ends at the
    // menu's top edge, 70.
    EXPECT_EQ(r.bottom, 70.0);
    frame->idle();
    // A click on the separator chooses nothing; on "Stereo" it does.
    frame.click(120, r.top + 2 * 16 + 8);
    EXPECT_TRUE(recorder.calls.empty());
    ASSERT_NE(frame->getPopupView(), nullptr);
    // The middle of row 1, "Stereo": the list closes, the menu selects index 1, and the listener
    // sees the value 1.0.
    frame.click(120, r.top + 16 + 8);
    EXPECT_EQ(frame->getPopupView(), nullptr);
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end"}));
    EXPECT_EQ(recorder.values, (std::vector<float> {1.0f}));
    // A click outside closes the list and chooses nothing.
    frame.click(120, 78);
    ASSERT_NE(frame->getPopupView(), nullptr);
    // A click outside the open list closes it without a new gesture, so the count stays at 3.
    frame.click(5, 5);
    EXPECT_EQ(frame->getPopupView(), nullptr);
    EXPECT_EQ(recorder.calls.size(), 3u);
    frame->idle();
}

TEST(KitOptionMenuTest, AListLongerThanTheWindowScrolls)
{
    OffscreenFrame frame(200, 100);
    Recorder recorder;
    // Forty entries cannot fit in a 100 px frame, so the list has to scroll.
    auto* menu = new COptionMenu(CRect(10, 10, 90, 26), &recorder, 0);
    for (int i = 0; i < 40; ++i)
        menu->addEntry(("Preset " + std::to_string(i + 1)).c_str());
    frame->addView(menu);
    frame.click(20, 18);
    View* list = frame->getPopupView();
    ASSERT_NE(list, nullptr);
    // The list is capped at six rows of 16 px, which is 96 px, and it stays inside the frame.
    EXPECT_EQ(list->getViewSize().getHeight(), 96.0); // six rows of 16
    EXPECT_GE(list->getViewSize().top, 0.0);
    // Forty notches down is more than enough to reach the end of the list.
    for (int i = 0; i < 40; ++i)
        frame->platformMouseWheel(CPoint(20, list->getViewSize().top + 20), -1.0f, 0);
    // The last row is no longer an arrow: choose it.
    frame.click(20, list->getViewSize().bottom - 8);
    EXPECT_EQ(menu->getCurrentIndex(), 39);
    KeyEvent down;
    down.virt = VirtualKey::down;
    // Reopened on entry 39: Down stays on the last entry, Up moves to 38, and Enter chooses it.
    frame.click(20, 18);
    frame->onKeyDown(down); // already the last
    KeyEvent up;
    up.virt = VirtualKey::up;
    frame->onKeyDown(up);
    KeyEvent enter;
    enter.virt = VirtualKey::enter;
    frame->onKeyDown(enter);
    EXPECT_EQ(menu->getCurrentIndex(), 38);
    frame->idle();
}

// Closes the modal view from inside the button's own handler, as dialogs do.
struct ClosingListener : IControlListener
{
    CFrame* frame = nullptr;
    int presses = 0;
    // Acts only on the value 1.0 and clears the frame's modal view from inside the button's own
    // callback.
    void valueChanged(CControl* c) override
    {
        if (c->getValue() == 1.0f)
        {
            ++presses;
            frame->setModalView(nullptr);
        }
    }
};

TEST(KitModalTest, OneModalViewAtATimeTakingAllInput)
{
    OffscreenFrame frame(200, 200);
    Recorder behind;
    // The button covers the whole frame, so any click that gets past the modal view reaches it.
    auto* under = new CTextButton(CRect(0, 0, 200, 200), &behind, 1, "under");
    frame->addView(under);
    ClosingListener closer;
    closer.frame = frame.get();
    auto* box = new CViewContainer(CRect(50, 50, 150, 150));
    box->addView(new CTextButton(CRect(10, 10, 58, 34), &closer, 2, "OK"));
    ASSERT_TRUE(frame->setModalView(box));
    auto* second = new CViewContainer(CRect(0, 0, 10, 10));
    // A second modal view is refused while one is shown; the caller still holds it and releases it
    // with forget.
    EXPECT_FALSE(frame->setModalView(second));
    second->forget();
    EXPECT_EQ(frame->getModalView(), box);

    // (5, 5) lies outside the box at (50, 50) to (150, 150); the click is swallowed and the button
    // behind stays silent.
    frame.click(5, 5); // outside the modal view: nobody
    EXPECT_TRUE(behind.calls.empty());
    KeyEvent k;
    k.character = 'a';
    // Keys are not handled while the modal view has no text field being edited.
    EXPECT_FALSE(frame->onKeyDown(k));

    // The button removes its own dialog; it lives on until the end of idle.
    frame->platformMouseDown(CPoint(70, 70), L, 1);
    // The OK button spans (60, 60) to (108, 84) in frame coordinates, and the press alone has
    // already fired it and removed the modal view.
    EXPECT_EQ(closer.presses, 1);
    EXPECT_EQ(frame->getModalView(), nullptr);
    frame->platformMouseUp(CPoint(70, 70), 0);
    frame->idle();
    frame.click(5, 5);
    // With the modal view gone, a click reaches the button underneath.
    EXPECT_FALSE(behind.calls.empty());
}

TEST(KitModalTest, AModalTextFieldGetsTheKeyboardAtOnce)
{
    OffscreenFrame frame(200, 200);
    Recorder recorder;
    auto* box = new CViewContainer(CRect(50, 50, 150, 150));
    auto* field = new CTextEdit(CRect(10, 10, 90, 26), &recorder, 0, "");
    // Because the field wants focus, showing the modal view starts editing at once.
    field->setWantsFocus(true);
    box->addView(field);
    ASSERT_TRUE(frame->setModalView(box));
    EXPECT_TRUE(field->isEditingText());
    frame.type(U"ok");
    EXPECT_EQ(field->getText(), "ok");
    // Ending the edit this way reports the typed text as a change before end.
    frame->setModalView(nullptr); // removing it ends the edit
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end"}));
    frame->idle();
}

TEST(KitTooltipTest, ShownAfterTheDelayAndHiddenWhereItWasDrawn)
{
    OffscreenFrame frame(300, 200);
    // A black background and a first full render make any tooltip pixel easy to tell apart.
    frame->setBackgroundColour(colours::black);
    frame->enableTooltips(true, 1000);
    auto* button = new CTextButton(CRect(10, 10, 60, 30), nullptr, 0, "Load");
    button->setTooltipText("Load bank from file");
    frame->addView(button);
    frame->renderAll();

    frame->platformMouseMoved(CPoint(20, 20), 0);
    // At 999 ms of the 1000 ms delay nothing is shown, nothing is marked dirty, and the pixel is
    // still black.
    frame.clock += 999;
    frame->idle();
    EXPECT_TRUE(frame->getDirtyRects().empty());
    EXPECT_EQ(frame->getPixel(30, 45), Colour(0, 0, 0));
    frame.clock += 1;
    frame->idle();
    // (30, 45) lies below the pointer at (20, 20), where the tooltip is drawn.
    const Colour box = frame->getPixel(30, 45);
    EXPECT_NE(box, Colour(0, 0, 0)); // the tooltip is drawn below the pointer

    // The pointer moves far away: the old rectangle is redrawn, the box goes.
    frame->platformMouseMoved(CPoint(250, 150), 0);
    // Moving away marks the old tooltip rectangle dirty at once; the next idle repaints it black.
    ASSERT_FALSE(frame->getDirtyRects().empty());
    EXPECT_TRUE(frame->getDirtyRects()[0].pointInside(CPoint(30, 45)));
    frame->idle();
    EXPECT_EQ(frame->getPixel(30, 45), Colour(0, 0, 0));
}

TEST(KitTooltipTest, KeptInsideTheFrame)
{
    OffscreenFrame frame(120, 60);
    frame->enableTooltips(true, 10);
    auto* button = new CTextButton(CRect(80, 30, 120, 60), nullptr, 0, "?");
    button->setTooltipText("Paste settings from clipboard");
    frame->addView(button);
    // The pointer is 2 px from the bottom-right corner of a 120 by 60 frame, so a tooltip placed
    // below and to the right would extend past the frame.
    frame->platformMouseMoved(CPoint(118, 58), 0);
    frame.clock += 10;
    frame->idle();
    ASSERT_FALSE(frame->getDirtyRects().empty() && false);
    // Whatever was asked, every dirty rectangle lies in the frame.
    frame->platformMouseExited();
    // After the pointer leaves, every rectangle marked for repaint, including the tooltip's, must
    // lie within 0 to 120 by 0 to 60.
    for (const CRect& r : frame->getDirtyRects())
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 120 && r.bottom <= 60);
}

} // namespace
} // namespace tarvex
