#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/GUIWrapperParameterBinder.h"
#include "gui/OptionMenu.h"
#include "gui/ViewContainer.h"
#include "gui/kit/Bitmap.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/PackedPixels.h"
#include "gui/kit/Preload.h"
#include "product/TarvexApplication.h"
#include "product/editor/TarvexEditor.h"
#include "product/editor/TarvexParameterBinder.h"
#include "tests/gui/EditorTestSupport.h"
#include "tests/support/EditorScaleChoice.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"

#include "tests/support/GoldenPixels.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarvex {
namespace {

using editortest::WindowDriver;

// The panel's origin in the window: the content area starts at (1, 24) and
// the panel sits 139 pixels into it.
constexpr double panelX = 140.0;
constexpr double panelY = 24.0;

enum Parameter
{
    gain = 1,
    bass = 2,
    loMids = 3,
    shape = 7,
    power = 11
};

// A plug-in instance as the factory builds it, with its window open off-screen.
class TarvexWindowTest : public ::testing::Test
{
protected:
    TarvexWindowTest()
        : app(createApplication()), core(*app->getCore()), wrapper(*app->getEditor()),
          panel(static_cast<TarvexEditor&>(*wrapper.getSlave(0))), window(wrapper)
    {
    }
    ~TarvexWindowTest() override { wrapper.close(); }

    float value(int index) const { return core.getParameter(index)->getNormalisedValue(); }
    CRect panelRect(int32_t tag) const { return panel.getControl(tag)->getViewSize(); }

    std::unique_ptr<AudioApplication> app;
    AudioApplicationCore& core;
    DefaultGUIWrapper& wrapper;
    TarvexEditor& panel;
    WindowDriver window;
};

TEST_F(TarvexWindowTest, TheFactoryCentresThePanelAsSlaveZeroOfTheWrapper)
{
    EXPECT_EQ(wrapper.getWidth(), 636);
    EXPECT_EQ(wrapper.getHeight(), 488);
    EXPECT_EQ(panel.getId(), 0);
    EXPECT_EQ(panel.getMaster(), &wrapper);
    EXPECT_EQ(panel.getX(), 139);
    EXPECT_EQ(panel.getY(), 0);
    EXPECT_EQ(panel.getWidth(), 358);
    EXPECT_EQ(panel.getHeight(), 451);
    EXPECT_EQ(panel.getBinder(), &TarvexParameterBinder::getInstance());
    EXPECT_EQ(wrapper.getBinder(), &GUIWrapperParameterBinder::getInstance());

    std::unique_ptr<AudioApplication> other(createApplication());
    EXPECT_NE(other->getCore(), app->getCore());
    EXPECT_NE(other->getEditor(), app->getEditor());
    EXPECT_NE(other->getEditor()->getSlave(0), &panel);
    EXPECT_EQ(other->getEditor()->getSlave(0)->getBinder(), panel.getBinder());
    EXPECT_EQ(&other->getCore()->getDescriptor(), &core.getDescriptor());
}

TEST_F(TarvexWindowTest, EveryControlSitsWhereThePanelPictureDrawsIt)
{
    window.open();
    const struct
    {
        int32_t tag;
        CRect rect;
        CRect mouseArea;
    } cases[] = {
        {3, CRect(15, 8, 115, 108), CRect(40, 33, 90, 83)},        // Bass
        {4, CRect(91, 8, 191, 108), CRect(116, 33, 166, 83)},      // Lo Mids
        {5, CRect(167, 8, 267, 108), CRect(192, 33, 242, 83)},     // Hi Mids
        {6, CRect(243, 8, 343, 108), CRect(268, 33, 318, 83)},     // Treble
        {1, CRect(15, 86, 115, 186), CRect(40, 111, 90, 161)},     // Gain
        {7, CRect(243, 86, 343, 186), CRect(268, 111, 318, 161)},  // Volume
        {2, CRect(162, 56, 196, 124), CRect(162, 56, 196, 124)},   // Shape
        {0, CRect(153, 142, 217, 412), CRect(157, 351, 200, 396)}, // Power
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(panel.getControl(c.tag), nullptr) << c.tag;
        EXPECT_EQ(panelRect(c.tag), c.rect) << c.tag;
        EXPECT_EQ(panel.getControl(c.tag)->getMouseableArea(), c.mouseArea) << c.tag;
    }
    for (int32_t tag = 8; tag < 12; ++tag)
        EXPECT_EQ(panel.getControl(tag), nullptr);
}

TEST_F(TarvexWindowTest, TheControlsShowTheCurrentProgramAsSoonAsTheWindowOpens)
{
    core.setParameterValue(bass, 0.8f);
    core.setParameterValue(shape, 1.0f);
    core.setParameterValue(power, 0.0f);
    window.open();
    EXPECT_EQ(panel.getControlValue(3), 0.8f);
    EXPECT_EQ(panel.getControlValue(2), 1.0f);
    EXPECT_EQ(panel.getControlValue(0), 0.0f);
    EXPECT_EQ(panel.getControl(3)->getDefaultValue(), core.getProgramBank().getDefaultProgram().getValue(bass));
}

TEST_F(TarvexWindowTest, TurningBassChangesParameterTwoAndNothingElse)
{
    window.open();
    float before[12];
    for (int i = 0; i < 12; ++i)
        before[i] = value(i);
    const CRect bassKnob = panelRect(3);
    const double x = panelX + bassKnob.getCenter().x;
    const double y = panelY + bassKnob.getCenter().y;
    window.press(x, y);
    window.drag(x, y - 50);
    window.release(x, y - 50);
    for (int i = 0; i < 12; ++i)
    {
        if (i == bass)
            EXPECT_FLOAT_EQ(value(i), before[i] + 0.25f);
        else
            EXPECT_EQ(value(i), before[i]) << i;
    }
    EXPECT_EQ(std::string(wrapper.getPresetMenu()->getEntry(0)), "Default*");
}

TEST_F(TarvexWindowTest, AKnobBeingDraggedIgnoresTheHostUntilItIsReleased)
{
    window.open();
    const CRect bassKnob = panelRect(3);
    const double x = panelX + bassKnob.getCenter().x;
    const double y = panelY + bassKnob.getCenter().y;
    window.press(x, y);
    window.drag(x, y - 20);
    const float dragged = panel.getControlValue(3);
    core.setParameterValueFromHost(bass, 0.05f);
    window.idle();
    EXPECT_EQ(panel.getControlValue(3), dragged);
    window.release(x, y - 20);
    window.idle();
    EXPECT_EQ(panel.getControlValue(3), 0.05f);
}

TEST_F(TarvexWindowTest, OnlyThePedalOfTheFootswitchPictureTakesTheMouse)
{
    window.open();
    const float on = value(power);
    ASSERT_GE(on, 0.5f);
    const struct
    {
        double x, y;
        bool toggles;
    } clicks[] = {
        {155, 200, false}, // inside the picture, above the pedal
        {210, 380, false}, // right of the pedal, still in the picture
        {178, 350, false}, // just above the pedal's area
        {157, 351, true},  // its top-left corner
        {199, 395, true},  // its bottom-right pixel
        {178, 373, true},  // its middle
    };
    float expected = on;
    for (const auto& c : clicks)
    {
        window.click(panelX + c.x, panelY + c.y);
        if (c.toggles)
            expected = expected >= 0.5f ? 0.0f : 1.0f;
        EXPECT_EQ(value(power), expected) << c.x << ", " << c.y;
        EXPECT_EQ(panel.getControlValue(0), expected);
    }
}

TEST_F(TarvexWindowTest, HostAutomationIsDrawnOnTheNextIdleTick)
{
    window.open();
    window.idle();
    const CRect knob = panelRect(1).offset(panelX, panelY);
    auto snapshot = [&] {
        std::vector<Colour> pixels;
        for (int y = static_cast<int>(knob.top); y < static_cast<int>(knob.bottom); ++y)
            for (int x = static_cast<int>(knob.left); x < static_cast<int>(knob.right); ++x)
                pixels.push_back(window.frame()->getPixel(x, y));
        return pixels;
    };
    const std::vector<Colour> before = snapshot();
    core.setParameterValueFromHost(gain, 1.0f);
    window.idle();
    EXPECT_EQ(panel.getControlValue(1), 1.0f);
    EXPECT_TRUE(window.frame()->getDirtyRects().empty());
    const std::vector<Colour> after = snapshot();
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    EXPECT_GT(changed, 100); // the pointer moved from 12 to 5 o'clock
}

TEST_F(TarvexWindowTest, ReopeningRebuildsThePanelWithTheValuesOfTheMeantime)
{
    window.open();
    wrapper.close();
    EXPECT_EQ(panel.getControl(3), nullptr);
    EXPECT_FALSE(panel.getIsOpen());
    core.setParameterValue(loMids, 0.9f);
    window.open();
    ASSERT_NE(panel.getControl(4), nullptr);
    EXPECT_TRUE(panel.getIsOpen());
    EXPECT_EQ(panel.getControlValue(4), 0.9f);
    EXPECT_EQ(panel.getContainer()->getParentView()->getViewSize(), CRect(1, 24, 635, 464));
}

// Differing pixels of the back buffer against a PNG; the render goes to
// `failName` in the test's folder when any differ.
int64_t pixelsDifferingFrom(CFrame& frame, const std::string& pngPath, const char* failName)
{
    const int64_t differing = test::pixelsDiffering(frame, pngPath);
    if (differing != 0)
        frame.writePNG(failName);
    return differing;
}

// The window at default settings, pixel for pixel, at 100 % and at 200 %.
// The pictures are made by scripts/update-golden.sh (tarvex-window-png); the
// README shows the same files.
TEST_F(TarvexWindowTest, TheWindowAtDefaultSettingsMatchesItsPictureAtEveryScaleThatHasOne)
{
    const struct
    {
        double scale;
        const char* golden;
        int width;
        int height;
    } cases[] = {
        {1.0, "TarvexWindow.png", 636, 488},
        {2.0, "TarvexWindow@2x.png", 1272, 976},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        wrapper.setScale(c.scale);
        window.open();
        window.frame()->renderAll();
        EXPECT_EQ(window.frame()->getDeviceWidth(), c.width);
        EXPECT_EQ(window.frame()->getDeviceHeight(), c.height);
        const std::string path = std::string(TARVEX_SOURCE_DIR) + "/tests/product/golden/" + c.golden;
        const std::string failName = std::string("actual-") + c.golden;
        EXPECT_EQ(pixelsDifferingFrom(*window.frame(), path, failName.c_str()), 0)
            << "pixels differ; the render is in " << failName;
        wrapper.close();
    }
}

// The same process, the pictures of the whole window unpacked for 200 % and
// the fonts set up by the preload a plug-in starts as it loads; the window
// opened at once, while the preload may still run.
class TarvexWindowPreloadTest : public TarvexWindowTest
{
protected:
    TarvexWindowPreloadTest()
    {
        environment.set("XDG_CONFIG_HOME", config.getPath());
        test::writeEditorScaleChoice(config.getPath(), "200");
        // Only set, never connected to: the preload draws nothing on a screen.
        environment.set("DISPLAY", ":99");
        environment.unset("GDK_SCALE");
        environment.unset("QT_SCALE_FACTOR");
    }

    static int bandsUnpacked(const char* name)
    {
        Bitmap* picture = Bitmap::getShared(name);
        if (picture == nullptr || picture->getScaledPixels() == nullptr)
            return -1;
        const int bands = picture->getScaledPixels()->getBandsUnpacked();
        picture->forget();
        return bands;
    }

    test::ScratchFolder config;
    test::ScopedEnvironment environment;
};

TEST_F(TarvexWindowPreloadTest, UnpacksThePicturesShownWholeAndLeavesTheWindowPixelForPixelItsPicture)
{
    const int knobBands = bandsUnpacked("PlasticKnobWhite.png");
    wrapper.preload();
    EXPECT_TRUE(Preload::isPending());
    wrapper.setScale(2.0);
    window.open();
    window.frame()->renderAll();
    EXPECT_FALSE(Preload::isPending());
    const std::string golden = std::string(TARVEX_SOURCE_DIR) + "/tests/product/golden/TarvexWindow@2x.png";
    EXPECT_EQ(pixelsDifferingFrom(*window.frame(), golden, "actual-preloaded-TarvexWindow@2x.png"), 0);
    wrapper.close();

    // Every band of the panel (902 rows, 32 a band); of the filmstrip's 619
    // only the few the six knobs drew.
    EXPECT_EQ(bandsUnpacked("TarvexFrontPanel.png"), 29);
    EXPECT_LT(bandsUnpacked("PlasticKnobWhite.png") - knobBands, 619 / 10);
    // Once per process: a second request starts nothing.
    wrapper.preload();
    EXPECT_FALSE(Preload::isPending());
}

// Sharpness of an image area: how many neighbouring pixels (across and down)
// differ by a steep step in grey. Edges drawn at the device's resolution step
// from ink to ground within a pixel; an enlarged picture spreads each step
// over two, and no texture of the artwork steps that far.
double detail(cairo_surface_t* s, int left, int top, int width, int height)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    constexpr double steep = 60.0;
    auto grey = [&](int x, int y) {
        uint32_t p;
        std::memcpy(&p, data + y * stride + x * 4, 4);
        return 0.3 * ((p >> 16) & 0xff) + 0.59 * ((p >> 8) & 0xff) + 0.11 * (p & 0xff);
    };
    double sum = 0.0;
    for (int y = top; y < top + height - 1; ++y)
        for (int x = left; x < left + width - 1; ++x)
            sum += (std::abs(grey(x + 1, y) - grey(x, y)) > steep ? 1 : 0)
                 + (std::abs(grey(x, y + 1) - grey(x, y)) > steep ? 1 : 0);
    return sum;
}

// At 150 % text and artwork are drawn at the device's resolution, not a 100 %
// picture enlarged: the lettering of the bar and of the panel has clearly
// sharper edges than the 100 % window scaled up by 1.5.
TEST_F(TarvexWindowTest, AtOneHundredAndFiftyPerCentTextAndArtworkAreDrawnCrisply)
{
    window.open();
    window.frame()->renderAll();
    cairo_surface_t* enlarged = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 954, 732);
    cairo_t* cr = cairo_create(enlarged);
    cairo_scale(cr, 1.5, 1.5);
    cairo_set_source_surface(cr, window.frame()->getBackBuffer(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    wrapper.close();

    wrapper.setScale(1.5);
    window.open();
    window.frame()->renderAll();
    ASSERT_EQ(window.frame()->getDeviceWidth(), 954);
    ASSERT_EQ(window.frame()->getDeviceHeight(), 732);
    cairo_surface_t* drawn = window.frame()->getBackBuffer();
    const struct
    {
        const char* what;
        int left, top, width, height; // view pixels
    } areas[] = {
        {"BANK caption and field", 1, 1, 120, 22},
        {"OVERSAMPLING caption", 270, 468, 90, 16},
        {"BASS caption on the panel", 180, 30, 60, 14},
        {"TARVEX lettering", 210, 236, 220, 50},
        {"Bass knob", 155, 32, 100, 100},
    };
    for (const auto& a : areas)
    {
        const auto d = [&](cairo_surface_t* s) {
            return detail(s, static_cast<int>(a.left * 1.5), static_cast<int>(a.top * 1.5),
                          static_cast<int>(a.width * 1.5), static_cast<int>(a.height * 1.5));
        };
        EXPECT_GT(d(drawn), 1.2 * d(enlarged)) << a.what << ": " << d(drawn) << " against " << d(enlarged);
    }
    cairo_surface_destroy(enlarged);
}

// Layout, mouse areas and drags keep their view-pixel sizes at 200 %: the
// controls sit where they sit at 100 %, the footswitch answers only on its
// pedal, and a drag of 50 view pixels (100 device pixels, which the window
// turns into 50) moves a knob by a quarter of its range.
TEST_F(TarvexWindowTest, AtTwoHundredPerCentMouseAreasAndDragsKeepTheirViewSizes)
{
    wrapper.setScale(2.0);
    window.open();
    EXPECT_EQ(panelRect(3), CRect(15, 8, 115, 108));
    EXPECT_EQ(panel.getControl(0)->getMouseableArea(), CRect(157, 351, 200, 396));
    const double k = window.frame()->getScale();
    auto device = [&](double deviceX, double deviceY) { return CPoint(deviceX / k, deviceY / k); };

    const CRect bassKnob = panelRect(3);
    const CPoint centre = device((panelX + bassKnob.getCenter().x) * 2, (panelY + bassKnob.getCenter().y) * 2);
    const float before = value(bass);
    window.press(centre.x, centre.y);
    const CPoint up = device((panelX + bassKnob.getCenter().x) * 2, (panelY + bassKnob.getCenter().y - 50) * 2);
    window.drag(up.x, up.y);
    window.release(up.x, up.y);
    EXPECT_FLOAT_EQ(value(bass), before + 0.25f);

    const float power = value(Parameter::power);
    const CPoint offPedal = device((panelX + 155) * 2, (panelY + 373) * 2);
    window.click(offPedal.x, offPedal.y);
    EXPECT_EQ(value(Parameter::power), power);
    const CPoint onPedal = device((panelX + 179) * 2, (panelY + 373) * 2);
    window.click(onPedal.x, onPedal.y);
    EXPECT_NE(value(Parameter::power), power);
}

// A redraw of only what changed gives the pixels a full redraw gives, at a
// scale whose device pixels do not line up with view pixels.
TEST_F(TarvexWindowTest, AtOneHundredAndTwentyFivePerCentPartialRedrawsEqualAFullOne)
{
    wrapper.setScale(1.25);
    window.open();
    window.frame()->renderAll();
    core.setParameterValueFromHost(gain, 0.9f);
    core.setParameterValueFromHost(shape, 1.0f);
    window.idle();
    cairo_surface_t* frameBuffer = window.frame()->getBackBuffer();
    cairo_surface_flush(frameBuffer);
    const int stride = cairo_image_surface_get_stride(frameBuffer);
    const int h = cairo_image_surface_get_height(frameBuffer);
    const std::vector<unsigned char> incremental(cairo_image_surface_get_data(frameBuffer),
                                                 cairo_image_surface_get_data(frameBuffer) + stride * h);
    window.frame()->renderAll();
    cairo_surface_flush(frameBuffer);
    EXPECT_EQ(std::memcmp(incremental.data(), cairo_image_surface_get_data(frameBuffer), incremental.size()), 0);
}

} // namespace
} // namespace tarvex
