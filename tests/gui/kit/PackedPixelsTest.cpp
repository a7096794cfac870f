// Pictures for scaled screens come packed in bands that unpack only where
// they are drawn; a blob that does not add up gives no picture, a band that
// does not inflate stays empty.

#include "gui/kit/PackedPixels.h"
#include "gui/kit/RawBitmap.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarvex {
namespace {

constexpr int width = 7; // four pixels at a time and three alone
constexpr int height = 10;
// With four rows per band, the ten rows form three bands: rows 0 to 3, rows 4 to 7, and rows 8 and
// 9.
constexpr uint32_t bandRows = 4;

uint32_t pixelAt(int x, int y)
{
    // Opaque pixels whose lower bytes change with x and y, so a pixel from the wrong place or a
    // band left empty shows.
    return 0xff000000u | static_cast<uint32_t>(x * 40 + y * 7) << 8 | static_cast<uint32_t>(y * 20);
}

// The layout tools/embed writes: header, band offsets, one zstd frame per
// band of rows stored as differences from the pixel to the left, with its checksum.
std::vector<uint32_t> pack()
{
    RawBitmapHeader header {};
    header.magic = RawBitmapHeader::magicValue;
    header.format = CAIRO_FORMAT_ARGB32;
    header.width = width;
    header.height = height;
    header.stride = width * 4;
    header.bandRows = bandRows;
    // Rounds up: (10 + 3) / 4 gives 3 bands.
    header.bandCount = (height + bandRows - 1) / bandRows;
    // Offsets start at 0 and gain the end of each band's stream, so three bands give four offsets.
    std::vector<uint32_t> offsets(1, 0);
    std::string streams;
    for (uint32_t b = 0; b < header.bandCount; ++b)
    {
        std::vector<unsigned char> rows;
        for (uint32_t y = b * bandRows; y < std::min<uint32_t>((b + 1) * bandRows, height); ++y)
        {
            std::vector<unsigned char> row(width * 4);
            for (int x = 0; x < width; ++x)
            {
                const uint32_t p = pixelAt(x, static_cast<int>(y));
                std::memcpy(&row[x * 4], &p, 4);
            }
            // Runs from the end, so each byte subtracts its left neighbour's original value; the
            // first pixel of each row is kept as is.
            for (size_t i = row.size(); i-- > 4;)
                row[i] = static_cast<unsigned char>(row[i] - row[i - 4]);
            rows.insert(rows.end(), row.begin(), row.end());
        }
        std::vector<unsigned char> out(ZSTD_compressBound(rows.size()));
        ZSTD_CCtx* context = ZSTD_createCCtx();
        // The checksum lets a damaged band be detected when it is inflated.
        ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
        const size_t length = ZSTD_compress2(context, out.data(), out.size(), rows.data(), rows.size());
        ZSTD_freeCCtx(context);
        streams.append(reinterpret_cast<const char*>(out.data()), length);
        offsets.push_back(static_cast<uint32_t>(streams.size()));
    }
    std::string blob(reinterpret_cast<const char*>(&header), sizeof(header));
    blob.append(reinterpret_cast<const char*>(offsets.data()), offsets.size() * 4);
    blob.append(streams);
    // Copied into 32-bit words so the blob is 4-byte aligned. The byte size goes in a last word
    // because the word count rounds up.
    std::vector<uint32_t> aligned((blob.size() + 3) / 4);
    std::memcpy(aligned.data(), blob.data(), blob.size());
    aligned.push_back(static_cast<uint32_t>(blob.size())); // the size, kept beside the words
    return aligned;
}

uint32_t pixel(const PackedPixels& p, int x, int y)
{
    cairo_surface_t* s = p.getSurface();
    cairo_surface_flush(s);
    uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    return v;
}

TEST(PackedPixelsTest, OnlyTheBandsOfTheRowsAskedForAreUnpacked)
{
    std::vector<uint32_t> blob = pack();
    const size_t size = blob.back();
    std::unique_ptr<PackedPixels> p(PackedPixels::wrap(reinterpret_cast<const unsigned char*>(blob.data()), size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getWidth(), width);
    EXPECT_EQ(p->getHeight(), height);
    EXPECT_EQ(p->getBandsUnpacked(), 0);
    // Rows 5 to 7 all lie in band 1, which covers rows 4 to 7.
    p->prepareRows(5, 7); // band 1 only
    EXPECT_EQ(p->getBandsUnpacked(), 1);
    EXPECT_EQ(pixel(*p, 2, 6), pixelAt(2, 6));
    EXPECT_EQ(pixel(*p, 2, 0), 0u) << "band 0 is still untouched";
    // Rows outside the picture are ignored, so this range unpacks only the two remaining bands.
    p->prepareRows(-5, 100);
    EXPECT_EQ(p->getBandsUnpacked(), 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(pixel(*p, x, y), pixelAt(x, y)) << x << ", " << y;
    p->prepareRows(0, height);
    EXPECT_EQ(p->getBandsUnpacked(), 3) << "each band once";
}

TEST(PackedPixelsTest, ABlobThatDoesNotAddUpGivesNoPicture)
{
    const std::vector<uint32_t> good = pack();
    const size_t size = good.back();
    const auto bytes = [](const std::vector<uint32_t>& b) { return reinterpret_cast<const unsigned char*>(b.data()); };
    // Null data, a blob shorter than a header, and a blob one byte short of its streams must all
    // give null.
    EXPECT_EQ(PackedPixels::wrap(nullptr, size), nullptr);
    EXPECT_EQ(PackedPixels::wrap(bytes(good), sizeof(RawBitmapHeader) - 1), nullptr);
    EXPECT_EQ(PackedPixels::wrap(bytes(good), size - 1), nullptr) << "streams end where the last offset says";
    const struct
    {
        const char* what;
        size_t word;
        uint32_t value;
    } broken[] = {
        {"no bands: ready pixels of another size", offsetof(RawBitmapHeader, bandRows) / 4, 0},
        {"a band count that does not fit the rows", offsetof(RawBitmapHeader, bandCount) / 4, 2},
        {"a wrong stride", offsetof(RawBitmapHeader, stride) / 4, 8},
        {"a giant height", offsetof(RawBitmapHeader, height) / 4, 1u << 30},
        {"an offset going back", sizeof(RawBitmapHeader) / 4 + 2, 0},
        {"a first offset past 0", sizeof(RawBitmapHeader) / 4, 1},
    };
    // Each case rewrites one 32-bit word of a good blob, at the byte offset divided by 4. For
    // example, a band count of 2 covers only 8 of the 10 rows, a stride of 8 is not 7 times 4, and
    // zeroing the third offset puts it below the second.
    for (const auto& b : broken)
    {
        std::vector<uint32_t> blob = good;
        blob[b.word] = b.value;
        EXPECT_EQ(PackedPixels::wrap(bytes(blob), size), nullptr) << b.what;
    }
}

TEST(PackedPixelsTest, ABandThatDoesNotInflateStaysEmptyAndTheOthersDraw)
{
    std::vector<uint32_t> blob = pack();
    const size_t size = blob.back();
    const size_t streams = sizeof(RawBitmapHeader) + 4 * 4; // three bands, four offsets
    auto* bytes = reinterpret_cast<unsigned char*>(blob.data());
    uint32_t secondBand;
    // Reads the second offset, where band 1's stream begins within the streams.
    std::memcpy(&secondBand, bytes + sizeof(RawBitmapHeader) + 4, 4);
    bytes[streams + secondBand + 2] ^= 0xff; // inside band 1's stream
    std::unique_ptr<PackedPixels> p(PackedPixels::wrap(bytes, size));
    ASSERT_NE(p, nullptr);
    // Band 1 fails to inflate, so rows 4 to 7 stay zero while bands 0 and 2 still draw.
    p->prepareRows(0, height);
    EXPECT_EQ(pixel(*p, 1, 0), pixelAt(1, 0));
    EXPECT_EQ(pixel(*p, 1, 5), 0u);
    EXPECT_EQ(pixel(*p, 1, 9), pixelAt(1, 9));
}

} // namespace
} // namespace tarvex
