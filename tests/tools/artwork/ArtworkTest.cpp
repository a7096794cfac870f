// tarvex-make-artwork redraws the committed bitmaps byte for byte, at the sizes the
// editor lays out, with the knob frames and switch states where the controls expect them.

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tarvex::test::readBytes;

struct Picture {
    const char* name;
    int width, height;
};

const Picture kPictures[] = {
    { "ContainerBackground.png", 634, 440 },
    { "TarvexFrontPanel.png", 358, 451 },
    { "PlasticKnobWhite.png", 100, 99 * 100 },
    { "MetalSwitch.png", 34, 2 * 68 },
    { "Footswitch.png", 64, 2 * 270 },
};
// The same pictures drawn for screens at 200 %.
const Picture kScaledPictures[] = {
    { "ContainerBackground@2x.png", 2 * 634, 2 * 440 },
    { "TarvexFrontPanel@2x.png", 2 * 358, 2 * 451 },
    { "PlasticKnobWhite@2x.png", 2 * 100, 2 * 99 * 100 },
    { "MetalSwitch@2x.png", 2 * 34, 2 * 2 * 68 },
    { "Footswitch@2x.png", 2 * 64, 2 * 2 * 270 },
};

// Decoded pixel with straight (not premultiplied) channels.
struct Pixel {
    int r, g, b, a;
};

class Image {
public:
    explicit Image(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(surface); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    Pixel at(int x, int y) const
    {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
        const int a = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>(v >> 24);
        const auto straight = [a](std::uint32_t c) { return a == 0 ? 0 : static_cast<int>((c & 0xff) * 255 / a); };
        return { straight(v >> 16), straight(v >> 8), straight(v), a };
    }

private:
    cairo_surface_t* surface;
};

class ArtworkGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
#ifdef TARVEX_MAKE_ARTWORK
        char pattern[] = "/tmp/tarvex-artwork-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string command = std::string("'") + TARVEX_MAKE_ARTWORK + "' '" + folder + "'";
        exitStatus = std::system(command.c_str());
        if (WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0)
            exitStatus = std::system((command + " --scale 2").c_str());
#endif
    }
    static void TearDownTestSuite()
    {
        if (!folder.empty()) {
            for (const Picture& p : kPictures)
                std::remove((folder + "/" + p.name).c_str());
            for (const Picture& p : kScaledPictures)
                std::remove((folder + "/" + p.name).c_str());
            rmdir(folder.c_str());
        }
        cairo_debug_reset_static_data();
    }
    void SetUp() override
    {
#ifndef TARVEX_MAKE_ARTWORK
        GTEST_SKIP() << "tarvex-make-artwork is not built (Cairo or FreeType missing)";
#endif
        ASSERT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << "the generator failed";
    }

    static std::string generated(const char* name) { return folder + "/" + name; }
    static std::string committed(const char* name) { return std::string(TARVEX_SOURCE_DIR) + "/product/artwork/" + name; }

    static std::string folder;
    static int exitStatus;
};

std::string ArtworkGenerator::folder;
int ArtworkGenerator::exitStatus = -1;

TEST_F(ArtworkGenerator, RedrawsTheCommittedFilesByteForByteAtTheirSizes)
{
    std::vector<Picture> all(std::begin(kPictures), std::end(kPictures));
    all.insert(all.end(), std::begin(kScaledPictures), std::end(kScaledPictures));
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        const std::string made = readBytes(generated(p.name));
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == readBytes(committed(p.name)))
            << "run tarvex-make-artwork product/artwork (and with --scale 2) to update";
        const Image image(generated(p.name));
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.width(), p.width);
        EXPECT_EQ(image.height(), p.height);
    }
}

// Frame i of n covers the values i/n to (i + 1)/n; frame 0 points to 7 o'clock, the middle
// frame (value 0.5) straight up, the last to 5 o'clock. The pointer line is dark on white.
TEST_F(ArtworkGenerator, KnobFramesPointAcrossTheSweep)
{
    const Image strip(generated("PlasticKnobWhite.png"));
    ASSERT_TRUE(strip.ok());
    struct Case {
        int frame;
        double degrees; // clockwise from 12 o'clock
    };
    const Case cases[] = { { 0, -150 }, { 49, 0 }, { 98, 150 }, { 24, -150 + 300.0 * 24 / 98 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const double a = c.degrees * 3.14159265358979 / 180.0;
        const auto brightness = [&](double angle, double radius) {
            const Pixel p = strip.at(static_cast<int>(50 + std::sin(angle) * radius),
                c.frame * 100 + static_cast<int>(50 - std::cos(angle) * radius));
            return p.r + p.g + p.b;
        };
        EXPECT_LT(brightness(a, 9.0), 200);
        EXPECT_GT(brightness(a + 3.14159265358979 / 2, 9.0), 450);
    }
}

// Off above on; the footswitch is transparent above its LED, so the panel's printing shows,
// and it is opaque where the mouse reacts: (157, 351)-(200, 396) in the panel, the picture
// starting at (153, 142). The LED at (179, 322) is lit only in the on state.
TEST_F(ArtworkGenerator, FootswitchStatesAndLed)
{
    const Image picture(generated("Footswitch.png"));
    ASSERT_TRUE(picture.ok());
    const int state = picture.height() / 2;
    ASSERT_GE(142 + state, 396);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        for (int y = 0; y < 150; y += 7)
            for (int x = 0; x < picture.width(); x += 5)
                ASSERT_EQ(picture.at(x, s * state + y).a, 0) << x << "," << y;
        EXPECT_EQ(picture.at(178 - 153, s * state + 373 - 142).a, 255);
    }
    const Pixel off = picture.at(179 - 153, 322 - 142);
    const Pixel on = picture.at(179 - 153, state + 322 - 142);
    EXPECT_LT(off.r, 140);
    EXPECT_GT(on.r, 230);
}

TEST_F(ArtworkGenerator, ToggleLeverUpWhenOn)
{
    const Image picture(generated("MetalSwitch.png"));
    ASSERT_TRUE(picture.ok());
    const int state = picture.height() / 2, cx = picture.width() / 2, cy = state / 2;
    // 15 pixels above and below the pivot: lever there in one state, plain panel in the other.
    EXPECT_EQ(picture.at(cx, cy + 15).a, 255);
    EXPECT_EQ(picture.at(cx, cy - 15).a, 0);
    EXPECT_EQ(picture.at(cx, state + cy - 15).a, 255);
    EXPECT_LT(picture.at(cx, state + cy + 15).a, 255);
}

TEST_F(ArtworkGenerator, PanelAndBackgroundAreOpaqueAndJoinWithoutSeam)
{
    const Image background(generated("ContainerBackground.png"));
    const Image panel(generated("TarvexFrontPanel.png"));
    ASSERT_TRUE(background.ok() && panel.ok());
    // The panel sits at x = 139 of the background; its visible rows are the background's.
    for (int y = 0; y < 440; y += 11)
        for (int x = 0; x < 358; x += 13) {
            const Pixel a = panel.at(x, y), b = background.at(139 + x, y);
            ASSERT_EQ(a.a, 255);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
        }
}

} // namespace
