// The desktop's scale as the X server's resources give it (Xft.dpi), read
// from a server of the test's own whose RESOURCE_MANAGER the test sets.

#include "tests/support/XServer.h"

#include "gui/kit/PlatformWindow.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace tarvex {
namespace {

using test::XServer;

// Sets the root window's resource string, as xrdb does; null removes it. The
// connection stays open: a server left without clients resets, and its
// properties with it.
void setResources(Display* display, const char* text)
{
    const Window root = DefaultRootWindow(display);
    if (text == nullptr)
        XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::string(text).size()));
    XSync(display, False);
}

TEST(DesktopDpi, XftDpiIsReadAndAnythingElseCountsAsNone)
{
    if (test::findProgram("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is needed (scripts/install-deps.sh installs it)";
    auto server = std::make_unique<XServer>(1700, 900);
    ASSERT_TRUE(server->running());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const struct
    {
        const char* resources;
        double dpi;
    } cases[] = {
        { nullptr, 0.0 },
        { "Xft.dpi:\t192\n", 192.0 },
        { "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0 },
        { "Xft.dpi:\t120", 120.0 },
        { "Xft.dpi:\tlarge\n", 0.0 },
        { "Xft.dpi:\t96 dpi\n", 0.0 },
        { "Xft.dpi:\t\n", 0.0 },
        { "Xft.dpix:\t192\n", 0.0 },
        { "Xcursor.size:\t24\n", 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resources != nullptr ? c.resources : "(none)");
        setResources(display, c.resources);
        EXPECT_EQ(readDesktopDpi(), c.dpi);
    }
    XCloseDisplay(display);
}

} // namespace
} // namespace tarvex
