/*
 * Checks the kit's drawing on off-screen frames. Bitmaps come from a process-wide cache keyed by
 * resource name. They are either decoded from PNG or used as ready pixels behind a
 * RawBitmapHeader, and a failed lookup gives null. Rendering tests build view trees on an
 * OffscreenFrame, render them and read single pixels back. Other tests check how invalidated
 * rectangles are merged and clipped, that a series of idle redraws matches one full render, font
 * widths and truncation, and that a frame with no display still idles and closes.
 */
#include "KitTestSupport.h"

#include "gui/kit/Bitmap.h"
#include "gui/kit/CAnimKnob.h"
#include "gui/kit/CTextLabel.h"
#include "gui/kit/CViewContainer.h"
#include "gui/kit/Font.h"
#include "gui/kit/RawBitmap.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvex {
namespace {

using kittest::OffscreenFrame;
using kittest::sameColour;

// Called during static initialisation, so its result is ready before any test runs; the first
// bitmap test asserts it.
const bool resourcesLinked = tarvexResources_KitTestBitmaps();

// Every pixel of two frames' back buffers.
bool samePixels(CFrame* a, CFrame* b)
{
    cairo_surface_t* sa = a->getBackBuffer();
    cairo_surface_t* sb = b->getBackBuffer();
    const int h = cairo_image_surface_get_height(sa);
    const int stride = cairo_image_surface_get_stride(sa);
    // Frames of a different height or row stride count as different. The width is read from the
    // first frame only.
    if (h != cairo_image_surface_get_height(sb) || stride != cairo_image_surface_get_stride(sb))
        return false;
    const int w = cairo_image_surface_get_width(sa);
    // Compares three of each pixel's four bytes, so a difference in the fourth byte alone is not
    // reported.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::memcmp(cairo_image_surface_get_data(sa) + y * stride + x * 4,
                            cairo_image_surface_get_data(sb) + y * stride + x * 4, 3)
                != 0)
                return false;
    return true;
}

TEST(KitBitmapTest, CompiledInPicturesAreDecodedOnceAndShared)
{
    ASSERT_TRUE(resourcesLinked);
    Bitmap* a = Bitmap::getShared("Filmstrip4.png");
    Bitmap* b = Bitmap::getShared("Filmstrip4.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getWidth(), 8);
    EXPECT_EQ(a->getHeight(), 32);
    // Worked count: a and b each add one reference on top of the cache's own. After both forget
    // and c takes one, the count is held minus one.
    const int32_t held = a->getNbReference();
    a->forget();
    b->forget();
    // The cache keeps its own reference for the life of the process.
    Bitmap* c = Bitmap::getShared("Filmstrip4.png");
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->getNbReference(), held - 1);
    c->forget();
}

TEST(KitBitmapTest, MissingAndUndecodablePicturesGiveNull)
{
    // The resource exists but does not decode, so getShared gives null, and asking a second time
    // still gives null.
    EXPECT_NE(Bitmap::findResource("Broken.png"), nullptr);
    EXPECT_EQ(Bitmap::getShared("Broken.png"), nullptr);
    EXPECT_EQ(Bitmap::getShared("Broken.png"), nullptr);
    EXPECT_EQ(Bitmap::getShared("NoSuchPicture.png"), nullptr);
    EXPECT_EQ(Bitmap::getShared(nullptr), nullptr);
    EXPECT_EQ(Bitmap::decode(nullptr, 0), nullptr);
    const unsigned char truncated[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
    // decode must reject this ten-byte input and give null.
    EXPECT_EQ(Bitmap::decode(truncated, sizeof(truncated)), nullptr);
}

TEST(KitBitmapTest, CompiledInPicturesAreCairosPixelsOfThePngsDrawnInPlace)
{
    for (const char* name : {"Filmstrip4.png", "Switch2.png", "Solid4.png"})
    {
        SCOPED_TRACE(name);
        Bitmap* shared = Bitmap::getShared(name);
        // The same PNG, decoded at run time from the source tree, is the reference the embedded
        // pixels must match.
        Bitmap* decoded = kittest::decodeFile(std::string(TARVEX_SOURCE_DIR "/tests/gui/kit/resources/") + name);
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(decoded, nullptr);
        EXPECT_TRUE(kittest::samePicture(shared, decoded));
        // No copy: the surface reads the binary's bytes.
        EXPECT_EQ(cairo_image_surface_get_data(shared->getSurface()),
                  Bitmap::findResource(name)->data + sizeof(RawBitmapHeader));
        // Both references are released, so each pass leaves the cache's counts as it found them.
        shared->forget();
        decoded->forget();
    }
}

// Ready pixels whose header does not describe them exactly are no picture.
TEST(KitBitmapTest, MalformedReadyPixelsGiveNull)
{
    struct Case
    {
        const char* name;
        int32_t format, width, height, stride;
        size_t pixelBytes;
        size_t offset; // from 16-byte alignment
        bool valid;
    };
    // Worked sizes: a 2 by 2 ARGB32 picture has stride 8 and needs 2 times 8, or 16, pixel bytes,
    // so 12 is too few and 20 too many. The A8 case adds up but uses a rejected format. The
    // stride-12 case adds up but differs from the stride cairo gives for that width.
    const Case cases[] = {
        {"RawGood", CAIRO_FORMAT_ARGB32, 2, 2, 8, 16, 0, true},
        {"RawGoodRgb", CAIRO_FORMAT_RGB24, 2, 2, 8, 16, 0, true},
        {"RawStrideNotCairos", CAIRO_FORMAT_ARGB32, 2, 2, 12, 24, 0, false},
        {"RawNegativeStride", CAIRO_FORMAT_ARGB32, 2, 2, -8, 16, 0, false},
        {"RawPixelsMissing", CAIRO_FORMAT_ARGB32, 2, 2, 8, 12, 0, false},
        {"RawPixelsLeftOver", CAIRO_FORMAT_ARGB32, 2, 2, 8, 20, 0, false},
        {"RawNoPixelsAtAll", CAIRO_FORMAT_ARGB32, 2, 2, 8, 0, 0, false},
        {"RawZeroWidth", CAIRO_FORMAT_ARGB32, 0, 2, 0, 0, 0, false},
        {"RawNegativeHeight", CAIRO_FORMAT_ARGB32, 2, -2, 8, 16, 0, false},
        {"RawFormatNotFromPng", CAIRO_FORMAT_A8, 4, 2, 4, 8, 0, false},
        {"RawFormatUnknown", 99, 2, 2, 8, 16, 0, false},
        {"RawMisaligned", CAIRO_FORMAT_ARGB32, 2, 2, 8, 16, 2, false},
    };
    constexpr size_t caseCount = sizeof(cases) / sizeof(cases[0]);
    // The lookup keeps pointers to registered bytes for the life of the process.
    alignas(16) static unsigned char storage[caseCount][64];
    static EmbeddedResource table[caseCount];
    for (size_t i = 0; i < caseCount; ++i)
    {
        RawBitmapHeader header {};
        header.magic = RawBitmapHeader::magicValue;
        header.format = cases[i].format;
        header.width = cases[i].width;
        header.height = cases[i].height;
        header.stride = cases[i].stride;
        // A non-zero offset moves the blob off the 16-byte boundary of its storage row, which the
        // misaligned case relies on.
        unsigned char* blob = storage[i] + cases[i].offset;
        std::memcpy(blob, &header, sizeof(header));
        // Pixel bytes are filled with one fixed value; only their count affects validity.
        std::memset(blob + sizeof(header), 0x80, cases[i].pixelBytes);
        table[i] = EmbeddedResource {cases[i].name, blob, sizeof(header) + cases[i].pixelBytes};
    }
    // A header cut short.
    const EmbeddedResource truncated {"RawHeaderCutShort", storage[0], sizeof(RawBitmapHeader) - 4};
    // Registration comes before any lookup of these names, and the two tables are registered
    // separately.
    Bitmap::registerResources(table, caseCount);
    Bitmap::registerResources(&truncated, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bitmap* picture = Bitmap::getShared(c.name);
        EXPECT_EQ(picture != nullptr, c.valid);
        if (picture != nullptr)
        {
            // Valid cases must report exactly the header's width and height.
            EXPECT_EQ(picture->getWidth(), c.width);
            EXPECT_EQ(picture->getHeight(), c.height);
            picture->forget();
        }
    }
    EXPECT_EQ(Bitmap::getShared("RawHeaderCutShort"), nullptr);
}

TEST(KitBitmapTest, ViewsWithoutTheirPictureDrawNothing)
{
    OffscreenFrame frame(40, 40);
    frame->setBackgroundColour(Colour(1, 2, 3));
    // getShared gives null for Broken.png, so the knob has no picture. Both it and the container
    // with no background must leave the frame colour untouched.
    frame->addView(new CAnimKnob(CRect(0, 0, 20, 20), nullptr, 0, Bitmap::getShared("Broken.png")));
    auto* container = new CViewContainer(CRect(20, 20, 40, 40));
    container->setBackground(nullptr);
    frame->addView(container);
    frame->renderAll();
    EXPECT_TRUE(sameColour(frame->getPixel(5, 5), Colour(1, 2, 3)));
    EXPECT_TRUE(sameColour(frame->getPixel(30, 30), Colour(1, 2, 3)));
}

TEST(KitRenderTest, ContainersDrawBackgroundsBitmapsAndChildrenInTheirCoordinates)
{
    OffscreenFrame frame(60, 40);
    frame->setBackgroundColour(colours::black);
    auto* outer = new CViewContainer(CRect(10, 10, 50, 30));
    outer->setBackgroundColour(Colour(200, 0, 0));
    auto* inner = new CViewContainer(CRect(4, 4, 8, 8)); // frame (14, 14) to (18, 18)
    Bitmap* solid = Bitmap::getShared("Solid4.png");
    inner->setBackground(solid);
    // The container still draws the bitmap later, so it keeps a reference of its own; the lookup's
    // reference is released here.
    solid->forget();
    outer->addView(inner);
    frame->addView(outer);
    frame->renderAll();
    EXPECT_TRUE(sameColour(frame->getPixel(5, 5), colours::black));
    EXPECT_TRUE(sameColour(frame->getPixel(10, 10), Colour(200, 0, 0)));
    // Solid4 fills the inner container's 4 by 4 pixels, from 14 to 17. Pixel 18 lies past its
    // right and bottom edges and shows the outer red again.
    EXPECT_TRUE(sameColour(frame->getPixel(14, 14), Colour(0x33, 0x66, 0x99)));
    EXPECT_TRUE(sameColour(frame->getPixel(17, 17), Colour(0x33, 0x66, 0x99)));
    EXPECT_TRUE(sameColour(frame->getPixel(18, 18), Colour(200, 0, 0)));
    // (50, 30) is the outer container's bottom-right corner, which lies outside it, so black
    // shows.
    EXPECT_TRUE(sameColour(frame->getPixel(50, 30), colours::black));

    // Coordinates: the inner container's origin is (14, 14) in the frame.
    EXPECT_EQ(inner->localToFrame(CPoint(4, 4)), CPoint(14, 14));
    EXPECT_EQ(inner->frameToLocal(CPoint(14, 14)), CPoint(4, 4));
}

TEST(KitRenderTest, AlphaAndVisibility)
{
    OffscreenFrame frame(30, 10);
    frame->setBackgroundColour(colours::black);
    auto* half = new CViewContainer(CRect(0, 0, 10, 10));
    half->setBackgroundColour(colours::white);
    half->setAlphaValue(0.5f);
    auto* hidden = new CViewContainer(CRect(10, 0, 20, 10));
    hidden->setBackgroundColour(colours::white);
    hidden->setVisible(false);
    auto* translucentColour = new CViewContainer(CRect(20, 0, 30, 10));
    translucentColour->setBackgroundColour(Colour(255, 255, 255, 16));
    frame->addView(half);
    frame->addView(hidden);
    frame->addView(translucentColour);
    frame->renderAll();
    // Worked values: white at alpha 0.5 over black gives about 128, and white with alpha 16 of 255
    // gives 16, each within a tolerance of 1. The hidden view leaves black.
    EXPECT_TRUE(sameColour(frame->getPixel(5, 5), Colour(128, 128, 128), 1));
    EXPECT_TRUE(sameColour(frame->getPixel(15, 5), colours::black));
    EXPECT_TRUE(sameColour(frame->getPixel(25, 5), Colour(16, 16, 16), 1));
}

TEST(KitRenderTest, DirtyRectanglesMergeAndStayInsideTheFrame)
{
    OffscreenFrame frame(100, 100);
    // redraw leaves no dirty rectangles, so the list starts empty.
    frame->redraw();
    EXPECT_TRUE(frame->getDirtyRects().empty());
    frame->invalidLocalRect(CRect(10, 10, 20, 20));
    frame->invalidLocalRect(CRect(15.5, 15, 30, 20.2)); // overlaps: one rectangle, whole pixels
    frame->invalidLocalRect(CRect(60, 60, 70, 70));
    frame->invalidLocalRect(CRect(90, 90, 150, 150)); // clipped to the frame
    frame->invalidLocalRect(CRect(-20, -20, -10, -10)); // outside: nothing
    ASSERT_EQ(frame->getDirtyRects().size(), 3u);
    // The first two overlap and merge into their union, with 20.2 rounded out to 21. The rectangle
    // reaching 150 is clipped to 100, and the one off the frame is dropped.
    EXPECT_EQ(frame->getDirtyRects()[0], CRect(10, 10, 30, 21));
    EXPECT_EQ(frame->getDirtyRects()[1], CRect(60, 60, 70, 70));
    EXPECT_EQ(frame->getDirtyRects()[2], CRect(90, 90, 100, 100));
    // idle draws the pending rectangles and empties the list.
    frame->idle();
    EXPECT_TRUE(frame->getDirtyRects().empty());
    // Many scattered rectangles become their bounding rectangle.
    for (int i = 0; i < 20; ++i)
        frame->invalidLocalRect(CRect(i * 5, i * 5, i * 5 + 2, i * 5 + 2));
    // Twenty small rectangles arrive; the test only requires that no more than sixteen are kept.
    EXPECT_LE(frame->getDirtyRects().size(), 16u);
}

// A tree with text, bitmaps, alpha and nested containers.
void buildScene(CFrame* frame, CTextLabel*& label, CAnimKnob*& knob, CViewContainer*& panel)
{
    frame->setBackgroundColour(Colour(10, 10, 10));
    panel = new CViewContainer(CRect(5, 5, 115, 75));
    panel->setBackgroundColour(Colour(255, 255, 255, 16));
    label = new CTextLabel(CRect(4, 4, 100, 20), "Cutoff Frequency");
    label->setFont(Font::arial(10));
    label->setBackColour(colours::black);
    label->setFrameColour(colours::grey);
    panel->addView(label);
    Bitmap* strip = Bitmap::getShared("Filmstrip4.png");
    // The knob shows the 8-pixel-wide filmstrip at 8 by 8, with no listener and tag 1. It keeps
    // its own reference, so the lookup's is released next.
    knob = new CAnimKnob(CRect(40, 30, 48, 38), nullptr, 1, strip);
    strip->forget();
    panel->addView(knob);
    auto* faded = new CTextLabel(CRect(4, 44, 100, 60), "faded");
    faded->setAlphaValue(0.4f);
    panel->addView(faded);
    frame->addView(panel);
}

TEST(KitRenderTest, IncrementalRedrawsEqualAFreshFullRender)
{
    OffscreenFrame a(120, 80);
    OffscreenFrame b(120, 80);
    CTextLabel* labelA;
    CAnimKnob* knobA;
    CViewContainer* panelA;
    CTextLabel* labelB;
    CAnimKnob* knobB;
    CViewContainer* panelB;
    buildScene(a.get(), labelA, knobA, panelA);
    buildScene(b.get(), labelB, knobB, panelB);
    a->renderAll();
    const char* texts[] = {"Bass", "A much longer text that will not fit", "", "Gain 10"};
    // Forty rounds change the knob, the text and sometimes the label's position, and idle redraws
    // only the dirty parts each time.
    for (int i = 0; i < 40; ++i)
    {
        knobA->setValueNormalized((i % 9) / 8.0f);
        labelA->setText(texts[i % 4]);
        if (i % 7 == 0)
            labelA->setViewSize(CRect(4 + i % 3, 4, 100, 20));
        a->idle();
    }
    // Worked final state: at i equal to 39 the knob is 3/8 and the text is "Gain 10". The last
    // move, at i equal to 35, put the label at x = 4 + 35 mod 3 = 6. b copies this state and
    // renders once.
    knobB->setValueNormalized(knobA->getValueNormalized());
    labelB->setText(labelA->getText().c_str());
    labelB->setViewSize(labelA->getViewSize());
    b->renderAll();
    // Any area that an incremental redraw missed or drew wrongly shows up as a pixel difference.
    EXPECT_TRUE(samePixels(a.get(), b.get()));
}

TEST(KitTextTest, ArialIsLiberationSansWithArialMetrics)
{
    EXPECT_EQ(resolveFontFamily("Arial"), "Liberation Sans");
    // "Cutoff Frequency" at size 10 is exactly 80 wide, which the truncation test below uses as
    // its limit.
    EXPECT_EQ(Font::arial(10).getStringWidth("Cutoff Frequency"), 80.0);
    EXPECT_EQ(Font::arial(10).getStringWidth(""), 0.0);
}

TEST(KitTextTest, TextThatDoesNotFitEndsWithAnEllipsis)
{
    const Font font = Font::arial(10);
    const std::string full = "Cutoff Frequency";
    // A limit equal to the text's width keeps it whole, so fitting includes equality.
    EXPECT_EQ(CTextLabel::truncated(full, font, 80.0, CTextLabel::Truncate::tail), full);
    const std::string cut = CTextLabel::truncated(full, font, 50.0, CTextLabel::Truncate::tail);
    EXPECT_LE(font.getStringWidth(cut), 50.0);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(cut.compare(0, 3, "Cut"), 0);
    // Head truncation drops characters from the start instead and keeps the end.
    const std::string head = CTextLabel::truncated(full, font, 50.0, CTextLabel::Truncate::head);
    EXPECT_EQ(head.substr(0, 3), "\xE2\x80\xA6");
    EXPECT_EQ(head.substr(head.size() - 3), "ncy");
    // Multi-byte characters are cut whole.
    const std::string accented = CTextLabel::truncated("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", font, 20.0,
                                                       CTextLabel::Truncate::tail);
    EXPECT_EQ(accented.size() % 2, 1u); // pairs of bytes plus the three of the ellipsis
}

} // namespace
} // namespace tarvex

namespace tarvex {
namespace {

TEST(KitRenderTest, TheFramesOwnBackgroundAsksForARedraw)
{
    kittest::OffscreenFrame frame(20, 20);
    frame->renderAll();
    // Changing the frame's own background must invalidate exactly one rectangle, and idle then
    // paints the new colour.
    frame->setBackgroundColour(Colour(1, 2, 3));
    ASSERT_EQ(frame->getDirtyRects().size(), 1u);
    frame->idle();
    EXPECT_TRUE(kittest::sameColour(frame->getPixel(10, 10), Colour(1, 2, 3)));
}

TEST(KitWindowTest, WithoutADisplayOpenFailsAndTheFrameStillWorksOffscreen)
{
    test::ScopedEnvironment environment;
    // With DISPLAY unset, open must fail without creating a window, so the window id stays 0.
    environment.unset("DISPLAY");
    auto* frame = new CFrame(CRect(0, 0, 50, 50), nullptr);
    EXPECT_FALSE(frame->open(nullptr));
    EXPECT_FALSE(frame->isWindowOpen());
    EXPECT_EQ(frame->getWindowId(), 0u);
    // The frame still idles and closes with no window.
    frame->idle();
    frame->close();
}

} // namespace
} // namespace tarvex
