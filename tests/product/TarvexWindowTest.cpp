#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/GUIWrapperParameterBinder.h"
#include "gui/OptionMenu.h"
#include "gui/TarvexParameterBinder.h"
#include "gui/ViewContainer.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"
#include "product/TarvexEditor.h"
#include "tests/gui/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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

// The window at default settings, pixel for pixel. The picture is made by
// scripts/update-golden.sh (tarvex-window-png); the README shows the same file.
TEST_F(TarvexWindowTest, TheWindowAtDefaultSettingsMatchesItsPicture)
{
    window.open();
    window.frame()->renderAll();
    const std::string goldenPath = std::string(TARVEX_SOURCE_DIR) + "/tests/product/golden/TarvexWindow.png";
    cairo_surface_t* golden = cairo_image_surface_create_from_png(goldenPath.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << goldenPath;
    cairo_surface_t* actual = window.frame()->getBackBuffer();
    cairo_surface_flush(actual);
    const int w = cairo_image_surface_get_width(actual);
    const int h = cairo_image_surface_get_height(actual);
    ASSERT_EQ(cairo_image_surface_get_width(golden), w);
    ASSERT_EQ(cairo_image_surface_get_height(golden), h);
    int64_t differing = 0;
    for (int y = 0; y < h; ++y)
    {
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(actual)
                                                          + y * cairo_image_surface_get_stride(actual));
        const auto* g = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(golden)
                                                          + y * cairo_image_surface_get_stride(golden));
        for (int x = 0; x < w; ++x)
            if ((a[x] & 0xffffffu) != (g[x] & 0xffffffu))
                ++differing;
    }
    cairo_surface_destroy(golden);
    if (differing != 0)
        window.frame()->writePNG("TarvexWindow.actual.png");
    EXPECT_EQ(differing, 0) << "pixels differ; the render is in TarvexWindow.actual.png";
}

} // namespace
} // namespace tarvex
