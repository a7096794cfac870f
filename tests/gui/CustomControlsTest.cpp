/*
 * Tests the custom controls in two ways: by drawing them into an offscreen frame and reading
 * pixels back, or by clicking them and reading the listener calls the Recorder saw. Generated
 * bitmaps give each filmstrip frame or switch state a known colour, so a pixel's red channel tells
 * which frame is shown. Each test drops its own reference to a generated bitmap with forget once
 * the control holds it. Menus that are never added to a frame are given up with forget at the end
 * of their test.
 */
#include "kit/KitTestSupport.h"
#include "tests/support/GeneratedBitmap.h"

#include "gui/FilmstripKnob.h"
#include "gui/OnOffSwitch.h"
#include "gui/OptionMenu.h"
#include "gui/TextButton.h"
#include "gui/VectorSimpleKnob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex {
namespace {

using kittest::OffscreenFrame;
using kittest::Recorder;
using kittest::sameColour;
using test::generatedBitmap;

// 99 frames of 4 x 4 pixels; frame i has red = i.
Bitmap* knobStrip()
{
    // The strip is 4 pixels wide and 396 tall, and frame i covers rows 4i to 4i + 3, so y / 4 is
    // the frame's index.
    return generatedBitmap(4, 4 * 99, [](int, int y) { return Colour(static_cast<uint8_t>(y / 4), 50, 60); });
}

struct FrameCase
{
    float value;
    int frame;
};

TEST(FilmstripKnobTest, EachOfTheFramesGetsAnEqualShareOfTheRange)
{
    // With 99 frames each gets 1/99 of the range, so the frame shown is floor(v * 99) and never
    // more than 98. For example 0.0100 * 99 = 0.99 gives 0, 0.0102 * 99 = 1.0098 gives 1, 0.5
    // gives 49.5 and so 49, and 1.0 gives 99, which is held at 98.
    const FrameCase cases[] = {
        {0.0f, 0}, {0.0100f, 0}, {0.0102f, 1}, {0.5f, 49}, {0.99f, 98}, {0.999f, 98}, {1.0f, 98},
    };
    OffscreenFrame frame(10, 10);
    Bitmap* strip = knobStrip();
    auto* knob = new FilmstripKnob(CRect(2, 2, 6, 6), nullptr, 0, strip);
    strip->forget();
    frame->addView(knob);
    EXPECT_EQ(knob->getNumSubPixmaps(), 99);
    for (const FrameCase& c : cases)
    {
        knob->setValueNormalized(c.value);
        frame->idle();
        // Pixel (3, 3) lies inside the knob's rect (2, 2, 6, 6), so its red is the index of the
        // frame drawn.
        EXPECT_EQ(frame->getPixel(3, 3).red, c.frame) << c.value;
        // Frames are 4 pixels tall, so frame k starts 4k pixels down the strip.
        EXPECT_EQ(knob->frameOffset(c.value), 4.0 * c.frame) << c.value;
    }
}

TEST(FilmstripKnobTest, TheKitsOwnKnobSpreadsOneIntervalLess)
{
    OffscreenFrame frame(10, 10);
    Bitmap* strip = knobStrip();
    auto* kitKnob = new CAnimKnob(CRect(2, 2, 6, 6), nullptr, 0, strip);
    strip->forget();
    frame->addView(kitKnob);
    kitKnob->setValueNormalized(0.999f);
    frame->idle();
    // The kit's knob spreads the range over 98 intervals, so 0.999 * 98 = 97.9 gives frame 97,
    // where FilmstripKnob shows 98.
    EXPECT_EQ(frame->getPixel(3, 3).red, 97);
}

TEST(FilmstripKnobTest, InverseBitmapAndMissingBitmap)
{
    OffscreenFrame frame(10, 10);
    frame->setBackgroundColour(Colour(9, 9, 9));
    Bitmap* strip = knobStrip();
    auto* knob = new FilmstripKnob(CRect(2, 2, 6, 6), nullptr, 0, strip);
    strip->forget();
    knob->setInverseBitmap(true);
    knob->setValueNormalized(0.0f);
    frame->addView(knob);
    frame->idle();
    // With the bitmap inverted, value 0 shows the last frame, 98.
    EXPECT_EQ(frame->getPixel(3, 3).red, 98);

    auto* bare = new FilmstripKnob(CRect(6, 6, 10, 10), nullptr, 1, nullptr);
    frame->addView(bare);
    frame->idle();
    // A knob without a bitmap draws nothing, so the frame's background colour shows through.
    EXPECT_TRUE(sameColour(frame->getPixel(7, 7), Colour(9, 9, 9)));
}

TEST(OnOffSwitchTest, ThePictureChangesAtTheMiddle)
{
    OffscreenFrame frame(10, 10);
    // Two 4 x 4 states stacked: rows 0 to 3 hold the off picture and rows 4 to 7 the on picture.
    Bitmap* states = generatedBitmap(4, 8, [](int, int y) { return y < 4 ? Colour(10, 20, 30) : Colour(200, 100, 50); });
    auto* sw = new OnOffSwitch(CRect(0, 0, 4, 4), nullptr, 2, states);
    states->forget();
    frame->addView(sw);
    const struct
    {
        float value;
        Colour shown;
    } cases[] = {{0.0f, Colour(10, 20, 30)}, {0.49f, Colour(10, 20, 30)}, {0.5f, Colour(200, 100, 50)},
                 {1.0f, Colour(200, 100, 50)}};
    for (const auto& c : cases)
    {
        sw->setValueNormalized(c.value);
        frame->idle();
        EXPECT_TRUE(sameColour(frame->getPixel(1, 1), c.shown)) << c.value;
    }
}

TEST(OnOffSwitchTest, AClickInItsSensitiveAreaFlipsItAsOneGesture)
{
    OffscreenFrame frame(40, 40);
    Recorder recorder;
    auto* sw = new OnOffSwitch(CRect(0, 0, 40, 40), &recorder, 0, nullptr);
    sw->setMouseableArea(CRect(10, 10, 20, 20));
    frame->addView(sw);
    // (5, 5) lies outside the mouseable area, so the listener gets no call at all.
    frame.click(5, 5);
    EXPECT_TRUE(recorder.calls.empty());
    frame.click(15, 15);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "end"}));
    EXPECT_EQ(sw->getValue(), 1.0f);
    sw->setValueNormalized(0.7f); // shown as on: a click turns it off
    frame.click(15, 15);
    EXPECT_EQ(sw->getValue(), 0.0f);
}

// The brightness along the pointer, 60 % of the way out, at `angle`.
int pointerBrightness(CFrame* frame, double angle)
{
    const double r = 11.0;
    // floor picks the pixel that holds the point, measured from the centre of the 40 x 40 knob at
    // 19.5.
    const int x = static_cast<int>(std::floor(19.5 + std::cos(angle) * r));
    const int y = static_cast<int>(std::floor(19.5 + std::sin(angle) * r));
    return frame->getPixel(x, y).red;
}

TEST(VectorSimpleKnobTest, ThePointerTurnsClockwiseFromLowerLeftToLowerRight)
{
    OffscreenFrame frame(40, 40);
    auto* knob = new VectorSimpleKnob(CRect(0, 0, 40, 40), nullptr, 0);
    frame->addView(knob);
    EXPECT_EQ(knob->getLineWidth(), 2.0);
    // Angles grow clockwise because y points down. The start is 3π/4 (lower left), so 0.5 gives
    // 3π/4 + 3π/4 = 3π/2 (straight up), and 1 gives 3π/4 + 3π/2 = 9π/4, the same as π/4 (lower
    // right).
    EXPECT_FLOAT_EQ(knob->getStartAngle(), 3.0f * M_PI / 4.0f);
    EXPECT_FLOAT_EQ(knob->getRangeAngle(), 3.0f * M_PI / 2.0f);
    const double lowerLeft = 3.0 * M_PI / 4.0;
    const double up = 3.0 * M_PI / 2.0;
    const double lowerRight = M_PI / 4.0;
    const struct
    {
        float value;
        double pointsAt;
    } cases[] = {{0.0f, lowerLeft}, {0.5f, up}, {1.0f, lowerRight}};
    for (const auto& c : cases)
    {
        knob->setValueNormalized(c.value);
        frame->idle();
        for (double other : {lowerLeft, up, lowerRight})
        {
            // Only the angle that the value points at may be bright; the other two must stay dark,
            // so a single pointer is drawn.
            if (other == c.pointsAt)
                EXPECT_GT(pointerBrightness(frame.get(), other), 200) << c.value;
            else
                EXPECT_LT(pointerBrightness(frame.get(), other), 40) << c.value << " " << other;
        }
        // The circle is drawn whatever the value: its top.
        EXPECT_GT(frame->getPixel(19, 1).red, 100);
    }
}

TEST(OptionMenuTest, TheNormalisedValueSelectsTheEntryOfItsShare)
{
    Recorder recorder;
    auto* menu = new OptionMenu(CRect(0, 0, 60, 16), &recorder, 2, nullptr, nullptr, COptionMenu::kCheckStyle);
    menu->addEntry("2x");
    menu->addEntry("4x");
    menu->addEntry("8x");
    const struct
    {
        float v;
        int32_t entry;
    } cases[] = {{1.0f, 2}, {0.34f, 1}, {0.5f / 3 + 2.0f / 3, 2}, {0.0f, 0}, {0.33f, 0}, {-3.0f, 0}, {7.0f, 2}};
    for (const auto& c : cases)
    {
        menu->setValueNormalized(c.v);
        EXPECT_EQ(menu->getCurrentIndex(), c.entry) << c.v;
        EXPECT_EQ(menu->getValue(), static_cast<float>(c.entry));
        EXPECT_EQ(menu->getText(), menu->getEntry(c.entry));
        // The kit's normalised value index / (n - 1) maps back to the same entry.
        const float back = menu->getValueNormalized();
        // For example entry 1 gives back 1 / 2 = 0.5, and 0.5 * 3 = 1.5 selects entry 1 again;
        // entry 2 gives back 1.0, which is held to 2.
        menu->setValueNormalized(back);
        EXPECT_EQ(menu->getCurrentIndex(), c.entry) << c.v;
    }
    EXPECT_TRUE(recorder.calls.empty()); // setting a value is not an edit
    EXPECT_EQ(menu->getFont(), Font::arial(10));
    EXPECT_EQ(menu->getFontColour(), Colour(255, 255, 255, 255));
    EXPECT_EQ(menu->getFrameColour(), Colour(127, 127, 127, 255));
    menu->forget();
}

TEST(OptionMenuTest, WithoutEntriesNothingIsSelected)
{
    auto* menu = new OptionMenu(CRect(0, 0, 60, 16), nullptr, 2);
    menu->setValueNormalized(0.5f);
    // With no entries there is nothing to select, so the index is -1 whatever the value.
    EXPECT_EQ(menu->getCurrentIndex(), -1);
    EXPECT_EQ(menu->getValueNormalized(), 0.0f);
    menu->addEntry("only");
    menu->setValueNormalized(0.9f);
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    EXPECT_EQ(menu->getValueNormalized(), 0.0f); // one entry: an empty range
    menu->forget();
}

TEST(OptionMenuTest, TheMultipleCheckStyleFlipsTheCurrentEntrysMark)
{
    auto* menu = new OptionMenu(CRect(0, 0, 60, 16), nullptr, 0, nullptr, nullptr, COptionMenu::kMultipleCheckStyle);
    menu->addEntry("a");
    menu->addEntry("b");
    // In this style, setting a value toggles the check mark of the entry it selects (here entry
    // 1), and the other entries keep theirs.
    menu->setValueNormalized(0.9f);
    EXPECT_TRUE(menu->isCheckEntry(1));
    menu->setValueNormalized(0.9f);
    EXPECT_FALSE(menu->isCheckEntry(1));
    EXPECT_FALSE(menu->isCheckEntry(0));
    menu->forget();
}

bool anyPixel(CFrame* frame, const CRect& r, const std::function<bool(const Colour&)>& test)
{
    // The scan stops at the first pixel that passes; the right and bottom edges of r are excluded.
    for (int y = static_cast<int>(r.top); y < r.bottom; ++y)
        for (int x = static_cast<int>(r.left); x < r.right; ++x)
            if (test(frame->getPixel(x, y)))
                return true;
    return false;
}

TEST(TextButtonTest, RedTextAndFrameWhilePressed)
{
    OffscreenFrame frame(60, 30);
    Recorder recorder;
    auto* button = new TextButton(CRect(5, 5, 53, 29), &recorder, 6012, String("OK"));
    frame->addView(button);
    // The kick style sends 1 while pressed and 0 on release.
    EXPECT_EQ(button->getStyle(), CTextButton::kKickStyle);
    EXPECT_EQ(button->getRoundRadius(), 0.0);
    // A rect around the title's centre, inside the button, used to find the title's colour.
    const CRect text(20, 10, 40, 24);
    auto reddish = [](const Colour& c) { return c.red > 150 && c.green < 60 && c.blue < 60; };
    auto whitish = [](const Colour& c) { return c.red > 150 && c.green > 150 && c.blue > 150; };

    frame->renderAll();
    // (5, 15) lies on the button's left frame line.
    EXPECT_TRUE(sameColour(frame->getPixel(5, 15), colours::grey));
    EXPECT_TRUE(anyPixel(frame.get(), text, whitish));
    EXPECT_FALSE(anyPixel(frame.get(), text, reddish));
    // The gradient: (40, 40, 40) at the top to black at the bottom.
    EXPECT_GT(frame->getPixel(10, 6).red, frame->getPixel(10, 27).red);

    // A press that is held: the button redraws pressed before any release.
    frame->platformMouseDown(CPoint(10, 10), CButtonState::kLButton, 1);
    frame->idle();
    EXPECT_TRUE(sameColour(frame->getPixel(5, 15), colours::red));
    EXPECT_TRUE(sameColour(frame->getPixel(30, 5), colours::red));
    EXPECT_TRUE(anyPixel(frame.get(), text, reddish));
    EXPECT_FALSE(anyPixel(frame.get(), text, whitish));

    frame->platformMouseUp(CPoint(10, 10), 0);
    frame->idle();
    EXPECT_TRUE(sameColour(frame->getPixel(5, 15), colours::grey));
    // One gesture holding both values: 1 on press and 0 on release.
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"begin", "change", "change", "end"}));
    EXPECT_EQ(recorder.values, (std::vector<float> {1.0f, 0.0f}));
}

} // namespace
} // namespace tarvex
