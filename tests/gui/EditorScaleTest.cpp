/*
 * Tests for EditorScale. resolve takes the first usable source in the order user choice, host,
 * GDK_SCALE, QT_SCALE_FACTOR, Xft.dpi. It skips non-finite, non-positive and absurd values and
 * clamps plausible ones to 1–3. parseNumber accepts only a whole C-locale number. The user's
 * choice is stored as per-cent text in a file under the configuration folder. The fixtures give
 * every test its own temporary folder and environment, undone in TearDown. ScaleMenuTest drives
 * the lower bar's size menu in an off-screen editor and checks that a choice rescales the frame,
 * writes the file and reports the new device size.
 */
#include "gui/DefaultGUIWrapper.h"
#include "gui/EditorScale.h"
#include "gui/GUIWrapperParameterBinder.h"
#include "gui/OptionMenu.h"
#include "tests/gui/EditorTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

using editortest::EditorTestCore;
using editortest::WindowDriver;

// Non-finite host scales that resolve must refuse rather than clamp.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(EditorScaleTest, TheFirstSoundSourceWinsAndHostileValuesFallThrough)
{
    using S = EditorScale::Sources;
    // The Sources fields are, in order, user, host, GDK, Qt and Xft.dpi. Dpi is divided by 96 and
    // rounded to hundredths: 144 gives 1.5, and 110 gives 1.1458, kept as 1.15. A value that is
    // too small falls through to the next source, while 0.8 is clamped to 1 and GDK's 2.0 is
    // ignored.
    const struct
    {
        const char* what;
        S sources;
        double expected;
    } cases[] = {
        {"nothing anywhere", S {}, 1.0},
        {"the user's choice first", S {1.5, 2.0, 3.0, 2.5, 192.0}, 1.5},
        {"then the host's", S {0.0, 2.0, 3.0, 2.5, 192.0}, 2.0},
        {"then GDK_SCALE", S {0.0, 0.0, 3.0, 2.5, 192.0}, 3.0},
        {"then QT_SCALE_FACTOR", S {0.0, 0.0, 0.0, 2.5, 192.0}, 2.5},
        {"then Xft.dpi, 96 dpi being 100 %", S {0.0, 0.0, 0.0, 0.0, 144.0}, 1.5},
        {"Xft.dpi of 120", S {0.0, 0.0, 0.0, 0.0, 120.0}, 1.25},
        {"a negative host scale", S {0.0, -2.0, 0.0, 0.0, 192.0}, 2.0},
        {"a host scale that is not a number", S {0.0, nan, 1.75, 0.0, 0.0}, 1.75},
        {"an infinite host scale", S {0.0, inf, 0.0, 0.0, 0.0}, 1.0},
        {"a giant host scale", S {0.0, 1e9, 0.0, 0.0, 0.0}, 1.0},
        {"a tiny one", S {0.0, 1e-9, 2.0, 0.0, 0.0}, 2.0},
        {"a plausible one below 1 is 1", S {0.0, 0.8, 2.0, 0.0, 0.0}, 1.0},
        {"a plausible one above 3 is 3", S {0.0, 4.0, 0.0, 0.0, 0.0}, 3.0},
        {"Xft.dpi of 0", S {0.0, 0.0, 0.0, 0.0, 0.0}, 1.0},
        {"Xft.dpi far beyond a screen", S {0.0, 0.0, 0.0, 0.0, 100000.0}, 1.0},
        {"Xft.dpi negative", S {0.0, 0.0, 0.0, 0.0, -96.0}, 1.0},
        {"an odd Xft.dpi is kept to hundredths", S {0.0, 0.0, 0.0, 0.0, 110.0}, 1.15},
    };
    // On failure the case's description is printed.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(EditorScale::resolve(c.sources), c.expected) << c.what;
}

TEST(EditorScaleTest, NumbersAreReadWholeInTheCLocale)
{
    // 0.0 means "no number". Trailing text, a decimal comma, nan, inf, an overflow such as 1e400,
    // or a second number all give it, while surrounding whitespace is allowed.
    const std::pair<const char*, double> cases[] = {
        {"2", 2.0},     {" 1.5\n", 1.5}, {"2x", 0.0}, {"", 0.0},       {"1,5", 0.0},
        {"nan", 0.0},   {"inf", 0.0},    {"1e400", 0.0}, {"two", 0.0}, {"1.5 2", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorScale::parseNumber(c.first), c.second) << '"' << c.first << '"';
}

// A scratch configuration folder and environment of the test's own.
class ScaleEnvironment : public ::testing::Test
{
protected:
    // Both scale variables are unset so the calling shell's values cannot leak into the tests.
    // XDG_CONFIG_HOME and HOME both point at the scratch folder, so either path form lands inside
    // it.
    void SetUp() override
    {
        for (const char* name : {"GDK_SCALE", "QT_SCALE_FACTOR"})
            environment.unset(name);
        char pattern[] = "/tmp/tarvex-scale-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        environment.set("XDG_CONFIG_HOME", folder);
        environment.set("HOME", folder);
    }
    // Removes the files under both possible layouts, then the folders deepest first, because rmdir
    // only removes empty folders. It restores the environment last.
    void TearDown() override
    {
        std::remove(choiceFile().c_str());
        rmdir((folder + "/tarvex").c_str());
        std::remove((folder + "/.config/tarvex/editor-scale").c_str());
        rmdir((folder + "/.config/tarvex").c_str());
        rmdir((folder + "/.config").c_str());
        rmdir(folder.c_str());
        environment.restore();
    }
    std::string choiceFile() const { return folder + "/tarvex/editor-scale"; }
    // Writes the bytes exactly, with no newline added, creating the tarvex folder if needed.
    void writeChoiceFile(const std::string& bytes)
    {
        mkdir((folder + "/tarvex").c_str(), 0700);
        std::ofstream(choiceFile(), std::ios::binary) << bytes;
    }
    std::string readChoiceFile() const
    {
        std::ifstream in(choiceFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder;
    test::ScopedEnvironment environment;
};

using EditorScaleChoiceTest = ScaleEnvironment;

// 200 is stored as "200\n" and read back as 2.0. 137 is refused and leaves the stored 200 in
// place. 0 deletes the file, and deleting a missing file still succeeds. A relative
// XDG_CONFIG_HOME falls back to HOME/.config, and without HOME there is no path, so reads give 0
// and writes fail.
TEST_F(EditorScaleChoiceTest, TheUsersChoiceIsKeptAsPerCentInTheConfigurationFolder)
{
    EXPECT_EQ(EditorScale::userChoicePath(), choiceFile());
    EXPECT_EQ(EditorScale::readUserChoice(), 0.0);
    ASSERT_TRUE(EditorScale::writeUserChoice(200));
    EXPECT_EQ(readChoiceFile(), "200\n");
    EXPECT_EQ(EditorScale::readUserChoice(), 2.0);
    EXPECT_FALSE(EditorScale::writeUserChoice(137)) << "only the offered steps";
    EXPECT_EQ(EditorScale::readUserChoice(), 2.0);
    ASSERT_TRUE(EditorScale::writeUserChoice(0));
    EXPECT_EQ(access(choiceFile().c_str(), F_OK), -1) << "Auto forgets the choice";
    EXPECT_TRUE(EditorScale::writeUserChoice(0)) << "forgetting nothing is no failure";

    // XDG_CONFIG_HOME must be absolute; otherwise ~/.config.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(EditorScale::userChoicePath(), folder + "/.config/tarvex/editor-scale");
    ASSERT_TRUE(EditorScale::writeUserChoice(125));
    EXPECT_EQ(EditorScale::readUserChoice(), 1.25);
    unsetenv("HOME");
    EXPECT_EQ(EditorScale::userChoicePath(), "");
    EXPECT_EQ(EditorScale::readUserChoice(), 0.0);
    EXPECT_FALSE(EditorScale::writeUserChoice(150));
}

// The file content is rejected when empty, non-numeric, trailed by text, or outside 100–300 per
// cent ("99" and "301" fail). Surrounding whitespace is accepted, as " 250\n" reads as 2.5.
TEST_F(EditorScaleChoiceTest, AnUnusableChoiceFileCountsAsNoChoice)
{
    const char* hostile[] = {"", "0", "-200", "abc", "99", "301", "99999", "nan", "200 %", "2e2x",
                             "\xff\xfe", "1111111111111111111111111111111111111111111111111111111111111111111111"};
    for (const char* bytes : hostile)
    {
        writeChoiceFile(bytes);
        EXPECT_EQ(EditorScale::readUserChoice(), 0.0) << '"' << bytes << '"';
    }
    writeChoiceFile(" 250\n");
    EXPECT_EQ(EditorScale::readUserChoice(), 2.5);
}

// readSources copies its argument into host and parses the two variables, so "lots" becomes 0.
// With GDK_SCALE at "0" skipped, Qt's 1.75 wins. A file holding "300" then outranks a host scale
// of 2.0.
TEST_F(EditorScaleChoiceTest, TheEnvironmentIsReadAndItsNonsenseSkipped)
{
    setenv("GDK_SCALE", "2", 1);
    setenv("QT_SCALE_FACTOR", "lots", 1);
    const EditorScale::Sources sources = EditorScale::readSources(1.25);
    EXPECT_EQ(sources.user, 0.0);
    EXPECT_EQ(sources.host, 1.25);
    EXPECT_EQ(sources.gdk, 2.0);
    EXPECT_EQ(sources.qt, 0.0);
    setenv("GDK_SCALE", "0", 1);
    setenv("QT_SCALE_FACTOR", "1.75", 1);
    EXPECT_EQ(EditorScale::resolve(EditorScale::readSources(0.0)), 1.75);
    writeChoiceFile("300");
    EXPECT_EQ(EditorScale::resolve(EditorScale::readSources(2.0)), 3.0);
}

// The singleton is reached through a const reference, while the wrapper's constructor takes a
// non-const binder pointer.
ParameterBinder* wrapperBinder()
{
    return const_cast<GUIWrapperParameterBinder*>(&GUIWrapperParameterBinder::getInstance());
}

// The size menu of the lower bar, over a test core.
class ScaleMenuTest : public ScaleEnvironment
{
protected:
    // The handler is registered before the window opens, so sizes records every size reported from
    // then on.
    void open()
    {
        wrapper.setSizeChangedHandler([this](int w, int h) { sizes.emplace_back(w, h); });
        window.open();
    }
    // The wrapper is closed before the base fixture deletes the choice file and restores the
    // environment.
    void TearDown() override
    {
        wrapper.close();
        ScaleEnvironment::TearDown();
    }
    // Opens the size menu's list and clicks entry `index` (16 pixels a row).
    void choose(int index)
    {
        OptionMenu* menu = wrapper.getScaleMenu();
        ASSERT_NE(menu, nullptr);
        const CPoint at = menu->localToFrame(menu->getViewSize()).getCenter();
        window.hover(at.x, at.y);
        window.idle();
        ASSERT_TRUE(menu->isVisible());
        window.click(at.x, at.y);
        View* list = window.frame()->getPopupView();
        ASSERT_NE(list, nullptr);
        const CRect r = list->getViewSize();
        window.click(r.left + 10, r.top + 16 * index + 8);
        window.idle();
    }

    EditorTestCore core;
    // The device sizes checked below are a 636 by 488 frame times the scale: 2.0 gives 1272 by
    // 976, and 1.25 gives 795 by 610.
    DefaultGUIWrapper wrapper {&core, wrapperBinder(), 634, 440, 1};
    WindowDriver window {wrapper};
    std::vector<std::pair<int, int>> sizes;
};

TEST_F(ScaleMenuTest, TheMenuShowsOnlyWhileThePointerIsOverTheBarsFreeSpace)
{
    open();
    OptionMenu* menu = wrapper.getScaleMenu();
    ASSERT_NE(menu, nullptr);
    // Hovering at 250 on the bar's row shows the menu, and hovering over the INPUT knob at 100
    // hides it again. Entry 0 is Auto, followed by one entry per step.
    EXPECT_EQ(menu->localToFrame(menu->getViewSize()), CRect(116, 468, 168, 484));
    EXPECT_EQ(menu->getNbEntries(), 1 + EditorScale::numSteps);
    EXPECT_EQ(std::string(menu->getEntry(0)), "Auto");
    EXPECT_EQ(std::string(menu->getEntry(5)), "200 %");
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    window.idle();
    EXPECT_FALSE(menu->isVisible());
    window.hover(250, 476);
    window.idle();
    EXPECT_TRUE(menu->isVisible());
    window.hover(100, 476); // the INPUT knob
    window.idle();
    EXPECT_FALSE(menu->isVisible());
}

// One choice changes the scale, the frame's device size and the back buffer, calls the size
// handler once and writes the file. After closing, updateScale reads the file again and overrides
// setScale(1.0).
TEST_F(ScaleMenuTest, AChoiceTakesEffectAtOnceIsRememberedAndTellsTheHost)
{
    open();
    choose(5); // 200 %
    EXPECT_EQ(wrapper.getScale(), 2.0);
    EXPECT_EQ(window.frame()->getScale(), 2.0);
    EXPECT_EQ(window.frame()->getDeviceWidth(), 1272);
    EXPECT_EQ(window.frame()->getDeviceHeight(), 976);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(1272, 976));
    EXPECT_EQ(readChoiceFile(), "200\n");
    window.frame()->renderAll();
    EXPECT_EQ(cairo_image_surface_get_width(window.frame()->getBackBuffer()), 1272);

    // Shared with every later window: a new one opens at 200 % and shows it.
    wrapper.close();
    wrapper.setScale(1.0);
    wrapper.updateScale();
    EXPECT_EQ(wrapper.getScale(), 2.0);
    window.open();
    EXPECT_EQ(wrapper.getScaleMenu()->getCurrentIndex(), 5);

    // Auto forgets the choice; the next source (here GDK_SCALE) decides.
    setenv("GDK_SCALE", "1.25", 1);
    choose(0);
    EXPECT_EQ(access(choiceFile().c_str(), F_OK), -1);
    EXPECT_EQ(wrapper.getScale(), 1.25);
    EXPECT_EQ(sizes.back(), std::make_pair(795, 610));
}

// The host's 2.0 beats GDK_SCALE's 3, and a stored 150 then beats the host's 2.5, which gives
// 636×1.5 by 488×1.5.
TEST_F(ScaleMenuTest, TheHostsScaleCountsOnlyWithoutAChoiceOfTheUser)
{
    setenv("GDK_SCALE", "3", 1);
    wrapper.setHostScale(2.0);
    wrapper.updateScale();
    EXPECT_EQ(wrapper.getScale(), 2.0);
    writeChoiceFile("150");
    wrapper.setHostScale(2.5);
    wrapper.updateScale();
    EXPECT_EQ(wrapper.getScale(), 1.5);
    EXPECT_EQ(wrapper.getDeviceWidth(), 954);
    EXPECT_EQ(wrapper.getDeviceHeight(), 732);
}

} // namespace
} // namespace tarvex
