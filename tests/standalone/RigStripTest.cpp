// tarvex's window with the rig's strip, drawn off-screen, and the rig's
// controller behind it.

#include "standalone/RigStripPicture.h"

#include "gui/DefaultGUIWrapper.h"
#include "gui/OptionMenu.h"
#include "gui/TextButton.h"
#include "gui/kit/CFrame.h"
#include "rig/BuiltInCabinets.h"
#include "standalone/RigStrip.h"
#include "tests/gui/EditorTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include "tests/support/GoldenPixels.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvex {
namespace {

using editortest::WindowDriver;

// The strip's inside starts one pixel in from the window's left and 23 up from its bottom.
constexpr double stripLeft = 1.0;
constexpr double stripTop = 488.0 + 1.0;

using test::pixelsDiffering;

class RigStripTest : public ::testing::Test
{
protected:
    RigStrip& strip() const { return *static_cast<RigStrip*>(picture.getEditor().getStrip()); }
    void openWindow()
    {
        ASSERT_TRUE(picture.open(1.0));
        picture.getEditor().getFrame()->setClock([] { return uint64_t{ 1000 }; });
    }
    // Lets the controller take a finished load, then the window follow it.
    void settle()
    {
        picture.getController().waitForLoads();
        window.idle();
    }

    RigStripPicture picture;
    WindowDriver window{ picture.getEditor() };
};

// The window, pixel for pixel, at 100 % and 200 % (scripts/update-golden.sh
// draws the pictures; the README shows them). Above the strip it is the
// plug-ins' window, pixel for pixel: the strip changes nothing of theirs.
TEST_F(RigStripTest, TheWindowMatchesItsPictureAndAboveTheStripThePlugInsWindow)
{
    const struct
    {
        double scale;
        const char* golden;
        const char* plugInGolden;
        int width, height;
    } cases[] = {
        { 1.0, "TarvexStandaloneWindow.png", "TarvexWindow.png", 636, 512 },
        { 2.0, "TarvexStandaloneWindow@2x.png", "TarvexWindow@2x.png", 1272, 1024 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(picture.open(c.scale));
        CFrame& frame = *picture.getEditor().getFrame();
        EXPECT_EQ(frame.getDeviceWidth(), c.width);
        EXPECT_EQ(frame.getDeviceHeight(), c.height);
        const std::string folder = std::string(TARVEX_SOURCE_DIR) + "/tests/";
        const int64_t differing = pixelsDiffering(frame, folder + "standalone/golden/" + c.golden);
        if (differing != 0)
            frame.writePNG((std::string("actual-") + c.golden).c_str());
        EXPECT_EQ(differing, 0) << "the render is in actual-" << c.golden;
        EXPECT_EQ(pixelsDiffering(frame, folder + "product/golden/" + c.plugInGolden, c.height - c.height * 24 / 512),
                  0);
        picture.getEditor().close();
    }
}

TEST_F(RigStripTest, TheStripWorksTheRigAndShowsARefusalInTheEditorsAlert)
{
    openWindow();
    RigController& controller = picture.getController();
    ASSERT_TRUE(picture.getChain().getGate().isEnabled());

    window.click(stripLeft + 53, stripTop + 11);
    EXPECT_FALSE(picture.getChain().getGate().isEnabled());
    EXPECT_FALSE(controller.getSettings().gateOn);

    // Up from the default -60 dB, in whole decibels.
    const double knobX = stripLeft + 146, knobY = stripTop + 11;
    window.press(knobX, knobY);
    window.drag(knobX, knobY - 35);
    window.idle();
    const float threshold = controller.getSettings().thresholdDb;
    EXPECT_GT(threshold, -55.0f);
    EXPECT_LT(threshold, -20.0f);
    EXPECT_EQ(threshold, std::round(threshold));
    EXPECT_EQ(picture.getChain().getGate().getThresholdDb(), threshold);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.0f dB", static_cast<double>(threshold));
    EXPECT_TRUE(strip().getThresholdDisplay()->isVisible());
    EXPECT_EQ(strip().getThresholdDisplay()->getText(), shown);
    window.release(knobX, knobY - 35);

    // The third built-in, as the menu lists it after "Off".
    const std::string third = builtInCabinets()[2].name;
    strip().getCabinetMenu()->select(3);
    EXPECT_EQ(strip().getStatusLabel()->getText(), "Loading " + third + "...");
    settle();
    EXPECT_EQ(controller.getSettings().cabinet, CabinetChoice::builtIn(third));
    EXPECT_EQ(strip().getStatusLabel()->getText(), third);
    EXPECT_EQ(std::string(strip().getCabinetMenu()->getEntry(strip().getCabinetMenu()->getCurrentIndex())), third);

    const test::ScratchFolder scratch;
    const std::string missing = scratch.getPath() + "/no such cabinet.wav";
    controller.chooseCabinet(CabinetChoice::file(missing));
    settle();
    EXPECT_NE(picture.getEditor().getFrame()->getModalView(), nullptr) << "no alert";
    EXPECT_EQ(controller.getSettings().cabinet, CabinetChoice::builtIn(third));
    EXPECT_TRUE(controller.getSettings().recentFiles.empty());
    EXPECT_EQ(strip().getStatusLabel()->getText(), third);
}

// While tarvex has no audio server the strip's status says so in place of
// the cabinet's name, and once the server is back the window is its
// picture again.
TEST_F(RigStripTest, TheStatusShowsAMissingAudioServerUntilItIsBack)
{
    ASSERT_TRUE(picture.open(1.0));
    RigController& controller = picture.getController();
    const std::string playing = strip().getStatusLabel()->getText();
    EXPECT_FALSE(playing.empty());
    controller.setNotice("No audio server", "waiting");
    window.idle();
    EXPECT_EQ(strip().getStatusLabel()->getText(), "No audio server");
    EXPECT_EQ(strip().getStatusLabel()->getTooltipText(), "waiting");
    controller.setNotice(std::string());
    window.idle();
    EXPECT_EQ(strip().getStatusLabel()->getText(), playing);
    EXPECT_EQ(pixelsDiffering(*picture.getEditor().getFrame(),
                              std::string(TARVEX_SOURCE_DIR) + "/tests/standalone/golden/TarvexStandaloneWindow.png"),
              0);
}

// At start-up a file that cannot be loaded stays the choice (it loads at a
// later start once it is back) while the default built-in plays.
TEST(RigControllerTest, AFileMissingAtStartUpStaysTheChoiceWhileTheDefaultPlays)
{
    const test::ScratchFolder scratch;
    const std::string missing = scratch.getPath() + "/cab.wav";
    RigChain chain;
    RigController controller(chain);
    RigSettings settings;
    settings.cabinet = CabinetChoice::file(missing);
    settings.recentFiles = { missing };
    controller.start(settings);
    controller.waitForLoads();
    EXPECT_EQ(controller.getSettings(), settings);
    EXPECT_EQ(controller.getShownChoice(), CabinetChoice::fallback());
    EXPECT_EQ(controller.getStatusText(),
              RigController::displayName(CabinetChoice::fallback()) + " in place of cab.wav (not loaded)");
    EXPECT_NE(controller.getStatusDetail().find(missing), std::string::npos) << controller.getStatusDetail();
    EXPECT_EQ(controller.takeAlert(), "");
}

} // namespace
} // namespace tarvex
