// The editor's pictures are compiled in as the pixels Cairo decodes from the
// committed artwork, and are drawn from the binary in place.

#include "gui/kit/Bitmap.h"
#include "gui/kit/RawBitmap.h"
#include "tests/gui/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

bool tarvexResources_TarvexArtwork();

namespace tarvex {
namespace {

TEST(ArtworkResourcesTest, EveryCommittedPictureIsCompiledInAsItsDecodedPixels)
{
    ASSERT_TRUE(tarvexResources_TarvexArtwork());
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TARVEX_SOURCE_DIR "/product/artwork"))
    {
        if (entry.path().extension() != ".png")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++pictures;
        Bitmap* shared = Bitmap::getShared(name.c_str());
        Bitmap* decoded = kittest::decodeFile(entry.path().string());
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(decoded, nullptr);
        EXPECT_TRUE(kittest::samePicture(shared, decoded));
        EXPECT_EQ(cairo_image_surface_get_data(shared->getSurface()),
                  Bitmap::findResource(name.c_str())->data + sizeof(RawBitmapHeader));
        shared->forget();
        decoded->forget();
    }
    EXPECT_GT(pictures, 0);
}

} // namespace
} // namespace tarvex
