// The editor's pictures are compiled in as the pixels Cairo decodes from the
// committed artwork, and are drawn from the binary in place; the pictures for
// scaled screens (Name@2x.png) come packed or ready and draw the same pixels.

#include "gui/kit/Bitmap.h"
#include "gui/kit/PackedPixels.h"
#include "gui/kit/RawBitmap.h"
#include "tests/gui/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

// The test requires a true result from this before it looks up any picture by name.
bool tarvexResources_TarvexArtwork();

namespace tarvex {
namespace {

TEST(ArtworkResourcesTest, EveryCommittedPictureIsCompiledInAsItsDecodedPixels)
{
    ASSERT_TRUE(tarvexResources_TarvexArtwork());
    int pictures = 0;
    // Only .png files in the source tree's artwork folder count; other files are skipped without
    // being counted.
    for (const auto& entry : std::filesystem::directory_iterator(TARVEX_SOURCE_DIR "/product/artwork"))
    {
        if (entry.path().extension() != ".png")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++pictures;
        const size_t at = name.find("@2x");
        if (at != std::string::npos)
        {
            const std::string base = name.substr(0, at) + name.substr(at + 3);
            Bitmap* shared = Bitmap::getShared(base.c_str());
            Bitmap* decoded = kittest::decodeFile(entry.path().string());
            ASSERT_NE(shared, nullptr);
            ASSERT_NE(decoded, nullptr);
            // The base picture must carry scale 2, which is why the decoded @2x file must measure
            // exactly twice its width and height.
            ASSERT_EQ(shared->getScaledPixelScale(), 2.0);
            EXPECT_EQ(decoded->getWidth(), 2 * shared->getWidth());
            EXPECT_EQ(decoded->getHeight(), 2 * shared->getHeight());
            const PackedPixels* packed = shared->getScaledPixels();
            // Rows are prepared at scale 2 over the full height, and the surface is flushed before
            // its raw bytes are read.
            shared->prepareRows(2.0, 0.0, shared->getHeight());
            cairo_surface_t* sa = packed->getSurface();
            cairo_surface_t* sb = decoded->getSurface();
            cairo_surface_flush(sa);
            ASSERT_EQ(cairo_image_surface_get_format(sa), cairo_image_surface_get_format(sb));
            // Each row is compared over width × 4 bytes at each surface's own stride, so any
            // padding after the pixels is ignored.
            const size_t rowBytes = static_cast<size_t>(decoded->getWidth()) * 4;
            int differingRows = 0;
            for (int y = 0; y < decoded->getHeight(); ++y)
                differingRows += std::memcmp(cairo_image_surface_get_data(sa) + y * cairo_image_surface_get_stride(sa),
                                             cairo_image_surface_get_data(sb) + y * cairo_image_surface_get_stride(sb),
                                             rowBytes)
                                     != 0;
            EXPECT_EQ(differingRows, 0);
            shared->forget();
            decoded->forget();
            continue;
        }
        Bitmap* shared = Bitmap::getShared(name.c_str());
        Bitmap* decoded = kittest::decodeFile(entry.path().string());
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(decoded, nullptr);
        EXPECT_TRUE(kittest::samePicture(shared, decoded));
        // For unscaled pictures, the surface's pixel pointer must be the resource's bytes just
        // past its RawBitmapHeader, meaning the pixels are drawn in place without a copy.
        EXPECT_EQ(cairo_image_surface_get_data(shared->getSurface()),
                  Bitmap::findResource(name.c_str())->data + sizeof(RawBitmapHeader));
        shared->forget();
        decoded->forget();
    }
    // Guards against an empty or wrong directory, where the loop would pass without checking
    // anything.
    EXPECT_GT(pictures, 0);
}

} // namespace
} // namespace tarvex
