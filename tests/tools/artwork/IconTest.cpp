// tarvex-make-artwork --icons draws the application icon into a hicolor tree, one
// picture per usual size: square, at the size its folder names, a tile with
// transparent corners, and the same bytes on every run.

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

#ifdef TARVEX_MAKE_ARTWORK

using tarvex::test::readBytes;

// Each size is looked up in its own NxN folder, so a size the tool does not draw fails the load
// assertion for that size.
const int kSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

// Runs the tool through the shell and returns the std::system status, so 0 means both the shell
// and the tool succeeded. The single quotes keep a folder path with spaces as one argument.
int drawIcons(const std::string& folder)
{
    const std::string command = std::string("'") + TARVEX_MAKE_ARTWORK + "' --icons '" + folder + "'";
    return std::system(command.c_str());
}

std::string iconPath(const std::string& folder, int size)
{
    // For folder /tmp/a and size 48 this gives /tmp/a/48x48/apps/tarvex.png.
    return folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/tarvex.png";
}

// Cairo keeps an ARGB32 pixel as a native-endian 32-bit word with alpha in the top byte. The row
// is found by stride, which may exceed width times 4, and the word is shifted right by 24.
int alphaAt(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return static_cast<int>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24);
}

TEST(Icon, EveryUsualSizeIsATileWithTransparentCornersAndTheSameOnEveryRun)
{
    // Two runs into two fresh folders, so the byte comparison at the end catches output that
    // differs between runs.
    tarvex::test::ScratchFolder first, second;
    ASSERT_EQ(drawIcons(first.getPath()), 0);
    ASSERT_EQ(drawIcons(second.getPath()), 0);
    for (const int size : kSizes) {
        SCOPED_TRACE(size);
        const std::string path = iconPath(first.getPath(), size);
        cairo_surface_t* icon = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(icon), CAIRO_STATUS_SUCCESS) << path;
        EXPECT_EQ(cairo_image_surface_get_format(icon), CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(cairo_image_surface_get_width(icon), size);
        EXPECT_EQ(cairo_image_surface_get_height(icon), size);
        // The corners must be fully transparent and the centre fully opaque. For size 16 the edge
        // probe is at x 1, y 8; for size 256 it is at x 25, y 128.
        EXPECT_EQ(alphaAt(icon, 0, 0), 0);
        EXPECT_EQ(alphaAt(icon, size - 1, size - 1), 0);
        EXPECT_EQ(alphaAt(icon, size / 2, size / 2), 255);
        EXPECT_EQ(alphaAt(icon, size / 10, size / 2), 255) << "the tile reaches the edge's middle";
        // Cairo surfaces are reference counted, so the surface is released by hand before the next
        // size.
        cairo_surface_destroy(icon);
        // Whole files are compared, so any difference in encoding or metadata between the runs
        // fails too.
        EXPECT_EQ(readBytes(path), readBytes(iconPath(second.getPath(), size)));
    }
}

#endif

} // namespace
