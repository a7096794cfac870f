#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex {

struct RawBitmapHeader;

// A compiled-in picture for scaled screens. Packed in bands (see
// RawBitmapHeader): an image surface over zero-filled memory whose bands are
// unpacked the first time rows of them are asked for, so memory the picture
// never shows (the frames of a filmstrip nobody turns to) costs nothing. Or
// ready pixels, drawn from the binary in place.
class PackedPixels
{
public:
    // Null when the blob does not describe a picture of exactly `size` bytes.
    static PackedPixels* wrap(const unsigned char* blob, size_t size);
    ~PackedPixels();

    PackedPixels(const PackedPixels&) = delete;
    PackedPixels& operator=(const PackedPixels&) = delete;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    cairo_surface_t* getSurface() const { return surface; }
    // Unpacks the bands that hold rows top to bottom - 1 (clamped to the picture).
    void prepareRows(int top, int bottom);
    // Bands unpacked so far (tests, benchmarks).
    int getBandsUnpacked() const { return unpacked; }

private:
    PackedPixels() = default;
    static PackedPixels* wrapReady(const unsigned char* blob, size_t size, const RawBitmapHeader& header);
    void unpack(uint32_t band);

    const unsigned char* streams = nullptr;
    const uint32_t* offsets = nullptr;
    unsigned char* pixels = nullptr;
    cairo_surface_t* surface = nullptr;
    std::vector<bool> ready;
    int width = 0;
    int height = 0;
    int stride = 0;
    uint32_t bandRows = 0;
    int unpacked = 0;
};

} // namespace tarvex
