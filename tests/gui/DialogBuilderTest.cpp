/*
 * Tests for the alert, confirm and text-input dialog builders that check the view tree returned by
 * build(): box size and position, colours, where buttons and labels sit, tags and listeners, and
 * how the text field is bound to a value holder. Most tests build a box and inspect its direct
 * children through viewsOf. They then call forget() on the box unless a frame has taken it as its
 * modal view. Two tests render or type into an OffscreenFrame. The last test follows a dialog's
 * lifetime when its own button closes it.
 */
#include "kit/KitTestSupport.h"

#include "gui/AlertDialogBuilder.h"
#include "gui/ConfirmDialogBuilder.h"
#include "gui/TextButton.h"
#include "gui/TextInputDialogBuilder.h"
#include "gui/TextInputDialogValueHolder.h"
#include "gui/kit/CTextEdit.h"
#include "gui/kit/CTextLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex {
namespace {

using kittest::OffscreenFrame;

// Collects the direct children of container that dynamic_cast to T, in child order. It does not
// recurse, so views inside the nested grey container are not found. Tests index the result
// (labels[0] is the title), so they depend on the order in which the builder adds views.
template <typename T>
std::vector<T*> viewsOf(CViewContainer* container)
{
    std::vector<T*> found;
    for (int i = 0; i < container->getNbViews(); ++i)
        if (auto* v = dynamic_cast<T*>(container->getView(i)))
            found.push_back(v);
    return found;
}

// The dialog's buttons (text buttons are not labels).
std::vector<CTextButton*> buttonsOf(CViewContainer* c)
{
    return viewsOf<CTextButton>(c);
}

// Does nothing on value changes; it exists only so tests can compare the listener pointer the
// builder hands to its buttons.
struct NullListener : IControlListener
{
    void valueChanged(CControl*) override {}
};

// With no message the box and its inner grey container both span 80 by 80. The single OK button
// takes 48 by 24 pixels, from 16 to 64 across and 40 to 64 down.
TEST(AlertDialogBuilderTest, WithoutAMessageTheBoxIsEightyByEighty)
{
    NullListener listener;
    AlertDialogBuilder alert(&listener, 6012);
    EXPECT_EQ(alert.lineCount, 0);
    EXPECT_EQ(alert.title, String("Alert"));
    EXPECT_EQ(alert.okLabel, String("OK"));
    EXPECT_EQ(alert.buttonListener, &listener);
    CViewContainer* box = alert.build();
    EXPECT_EQ(box->getViewSize(), CRect(0, 0, 80, 80));
    EXPECT_TRUE(box->wantsFocus());
    EXPECT_EQ(box->getBackgroundColour(), Colour(0, 0, 0, 255));
    const auto inner = viewsOf<CViewContainer>(box);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0]->getViewSize(), CRect(0, 0, 80, 80));
    EXPECT_EQ(inner[0]->getBackgroundColour(), Colour(127, 127, 127, 255));
    const auto buttons = buttonsOf(box);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getViewSize(), CRect(16, 40, 64, 64));
    EXPECT_EQ(buttons[0]->getTag(), 6012);
    EXPECT_EQ(buttons[0]->getListener(), &listener);
    EXPECT_EQ(buttons[0]->getTitle(), "OK");
    // No frame owns this box, so the test releases it itself.
    box->forget();
}

// The expectations fit a height of 80 plus 16 per message line: two lines give 112. The button
// moves from top 40 to 72, and the lines sit in rows 24–40 and 40–56 below the 4–20 title row.
TEST(AlertDialogBuilderTest, TwoMessageLinesMoveTheButtonDown)
{
    NullListener listener;
    AlertDialogBuilder alert(&listener, 6012);
    alert.title = "Error";
    alert.setMessage("The selected file is not a valid bank \nfor this plug-in.");
    EXPECT_EQ(alert.lineCount, 2);
    const Font font = Font::arial(12);
    // The expected width is that of the first line in Arial 12, with its trailing space counted,
    // because setMessage splits at the newline.
    EXPECT_EQ(alert.textWidth, static_cast<int32_t>(font.getStringWidth("The selected file is not a valid bank ")));
    alert.x = 318;
    alert.y = 244;
    alert.centred = true;
    CViewContainer* box = alert.build();
    const CRect r = box->getViewSize();
    EXPECT_EQ(r.getHeight(), 112.0);
    EXPECT_EQ(r.getWidth(), alert.textWidth + 32.0);
    // With centred set, x and y are the box's centre: left is 318 minus half the width (integer
    // division), and top is 244 − 56, half of 112.
    EXPECT_EQ(r.left, 318 - (alert.textWidth + 32) / 2);
    EXPECT_EQ(r.top, 244 - 56);
    EXPECT_EQ(buttonsOf(box)[0]->getViewSize().top, 72.0);
    EXPECT_EQ(buttonsOf(box)[0]->getViewSize().bottom, 96.0);
    const auto labels = viewsOf<CTextLabel>(box);
    ASSERT_EQ(labels.size(), 3u); // title and two lines
    EXPECT_EQ(labels[0]->getText(), "ERROR");
    EXPECT_EQ(labels[0]->getFontColour(), Colour(255, 0, 0, 255));
    EXPECT_EQ(labels[0]->getViewSize(), CRect(0, 4, r.getWidth(), 20));
    EXPECT_EQ(labels[1]->getText(), "The selected file is not a valid bank ");
    EXPECT_EQ(labels[1]->getViewSize(), CRect(16, 24, 16 + alert.textWidth, 40));
    EXPECT_EQ(labels[2]->getText(), "for this plug-in.");
    EXPECT_EQ(labels[2]->getViewSize(), CRect(16, 40, 16 + alert.textWidth, 56));
    EXPECT_EQ(labels[2]->getHoriAlign(), HoriAlign::left);
    box->forget();
}

// A second setMessage resets lineCount to the new message's count, but textWidth keeps the wider
// earlier value.
TEST(AlertDialogBuilderTest, TheTextWidthNeverShrinksWithinASequence)
{
    NullListener listener;
    AlertDialogBuilder alert(&listener, 1);
    alert.setMessage("A rather long first message");
    const int32_t wide = alert.textWidth;
    alert.setMessage("short");
    EXPECT_EQ(alert.textWidth, wide);
    EXPECT_EQ(alert.lineCount, 1);
}

// The box is not centred, so it sits at the frame's origin. The loop counts strongly red pixels in
// rows 4–19, the title's row. A threshold of 20 allows for antialiased glyph edges.
TEST(AlertDialogBuilderTest, TheTitleIsDrawnUpperCaseInRed)
{
    OffscreenFrame frame(200, 120);
    NullListener listener;
    AlertDialogBuilder alert(&listener, 6012);
    alert.title = "Error";
    alert.setMessage("Something\nwent wrong");
    ASSERT_TRUE(frame->setModalView(alert.build()));
    frame->idle();
    int red = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const Colour c = frame->getPixel(x, y);
            if (c.red > 200 && c.green < 60 && c.blue < 60)
                ++red;
        }
    EXPECT_GT(red, 20);
    // The grey one-pixel frame of the box.
    EXPECT_EQ(frame->getPixel(0, 50), Colour(127, 127, 127));
    EXPECT_EQ(frame->getPixel(1, 50), Colour(0, 0, 0));
}

// With width 200 the centre is 100. OK ends at 96 and Cancel starts at 104, each 4 pixels from the
// centre. With the neutral button, that button starts at 76, and OK and Cancel keep the same
// 4-pixel gaps to its edges.
TEST(ConfirmDialogBuilderTest, ButtonsSitFourPixelsEitherSideOfTheCentreOrTheNeutralButton)
{
    NullListener listener;
    {
        ConfirmDialogBuilder confirm(&listener, 1, 2);
        confirm.width = 200;
        CViewContainer* box = confirm.build();
        const auto b = buttonsOf(box);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0]->getTitle(), "OK");
        EXPECT_EQ(b[0]->getViewSize().right, 96.0);
        EXPECT_EQ(b[1]->getTitle(), "Cancel");
        EXPECT_EQ(b[1]->getViewSize().left, 104.0);
        EXPECT_EQ(b[1]->getTag(), 2);
        box->forget();
    }
    {
        ConfirmDialogBuilder confirm(&listener, 1, 2);
        confirm.width = 200;
        confirm.showNeutral = true;
        confirm.neutralTag = 3;
        CViewContainer* box = confirm.build();
        const auto b = buttonsOf(box);
        ASSERT_EQ(b.size(), 3u);
        const CRect ok = b[0]->getViewSize();
        const CRect cancel = b[1]->getViewSize();
        const CRect neutral = b[2]->getViewSize();
        EXPECT_EQ(b[2]->getTitle(), "Neutral");
        EXPECT_EQ(b[2]->getTag(), 3);
        EXPECT_EQ(neutral.left, 76.0);
        EXPECT_EQ(ok.right, neutral.left - 4);
        EXPECT_EQ(cancel.left, neutral.right + 4);
        // There is no message, so every button sits on the row an alert without lines uses, top
        // 40.
        for (const auto* button : b)
            EXPECT_EQ(button->getViewSize().top, 40.0);
        box->forget();
    }
}

// lineCount += 1 reserves a row under the message for the text field, giving the same 112 height
// as two message lines. The width has a floor of 80. The field takes the second line's row, 40–56,
// and reports to the holder on every edit.
TEST(TextInputDialogBuilderTest, TheRenameDialogsGeometry)
{
    NullListener listener;
    TextInputDialogValueHolder::Listener holder;
    TextInputDialogBuilder rename(&listener, 6013, 6014);
    rename.valueHolder = &holder;
    rename.x = 318;
    rename.y = 244;
    rename.centred = true;
    rename.title = "RENAME PRESET";
    rename.setMessage("Change preset name to:");
    rename.lineCount += 1;
    rename.text = "Preset 1";
    CViewContainer* box = rename.build();
    const CRect r = box->getViewSize();
    EXPECT_EQ(r.getHeight(), 112.0);
    EXPECT_EQ(r.getWidth(), std::max(rename.textWidth + 32, 80));
    EXPECT_EQ(r.getCenter().y, 244.0);
    const auto labels = viewsOf<CTextLabel>(box);
    EXPECT_EQ(labels[1]->getViewSize().top, 24.0);
    EXPECT_EQ(labels[1]->getViewSize().bottom, 40.0);
    const auto fields = viewsOf<CTextEdit>(box);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->getViewSize(), CRect(16, 40, rename.textWidth + 16, 56));
    EXPECT_EQ(fields[0]->getText(), "Preset 1");
    EXPECT_EQ(fields[0]->getListener(), &holder);
    EXPECT_EQ(fields[0]->getFrameColour(), Colour(255, 0, 0, 255));
    EXPECT_TRUE(fields[0]->getImmediateTextChange());
    EXPECT_TRUE(fields[0]->wantsFocus());
    for (const auto* button : buttonsOf(box))
    {
        EXPECT_EQ(button->getViewSize().top, 72.0);
        EXPECT_EQ(button->getViewSize().bottom, 96.0);
    }
    box->forget();
}

// type() sends one key-down per code point. The holder stores UTF-8, and getLength counts
// characters: "Crème" is 6 bytes but length 5. Backspace removes the whole two-byte è.
TEST(TextInputDialogBuilderTest, TypingUpdatesTheValueHolderOnEveryKeystroke)
{
    OffscreenFrame frame(636, 488);
    NullListener listener;
    TextInputDialogValueHolder::Listener holder;
    TextInputDialogBuilder rename(&listener, 6013, 6014);
    rename.valueHolder = &holder;
    rename.setMessage("Change preset name to:");
    rename.lineCount += 1;
    ASSERT_TRUE(frame->setModalView(rename.build()));
    frame.type(U"Cr");
    EXPECT_EQ(holder.getText(), String("Cr"));
    frame.type(U"\u00e8me");
    EXPECT_EQ(holder.getText(), String("Cr\xC3\xA8me"));
    EXPECT_EQ(holder.getLength(), 5);
    frame.key(VirtualKey::back);
    EXPECT_EQ(holder.getText(), String("Cr\xC3\xA8m"));
    // The holder keeps its text after the dialog.
    frame->setModalView(nullptr);
    frame->idle();
    EXPECT_EQ(holder.getLength(), 4);
}

// A view that reports its destruction.
struct Probe : View
{
    // A 1 by 1 child whose destructor sets the referenced flag, so the test can tell when the
    // dialog's children are destroyed.
    explicit Probe(bool& gone) : View(CRect(0, 0, 1, 1)), gone(gone) {}
    ~Probe() override { gone = true; }
    bool& gone;
};

// Closes the dialog from its OK button's handler, as the wrapper does.
struct ClosingListener : IControlListener
{
    CFrame* frame = nullptr;
    // Clears the frame's modal view only when the control's value is exactly 1.0.
    void valueChanged(CControl* c) override
    {
        if (c->getValue() == 1.0f)
            frame->setModalView(nullptr);
    }
};

// Mouse-down on OK removes the modal view at once, but the box survives until the mouse-up and the
// following idle. The refused second dialog is never adopted by the frame, so the test forgets it.
TEST(DialogModalTest, ADialogClosedByItsOwnButtonIsReleasedAtTheEndOfIdle)
{
    OffscreenFrame frame(200, 200);
    ClosingListener closer;
    closer.frame = frame.get();
    AlertDialogBuilder alert(&closer, 6012);
    CViewContainer* box = alert.build();
    bool gone = false;
    box->addView(new Probe(gone));
    ASSERT_TRUE(frame->setModalView(box));

    // A second dialog while the first is shown is refused (and stays the caller's).
    AlertDialogBuilder other(&closer, 6012);
    CViewContainer* second = other.build();
    EXPECT_FALSE(frame->setModalView(second));
    second->forget();

    const CRect ok = buttonsOf(box)[0]->getViewSize();
    // Presses 5 pixels inside the OK button's top-left corner.
    frame->platformMouseDown(CPoint(ok.left + 5, ok.top + 5), CButtonState::kLButton, 1);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_FALSE(gone); // the button still runs its handler's end
    frame->platformMouseUp(CPoint(ok.left + 5, ok.top + 5), 0);
    frame->idle();
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace tarvex
