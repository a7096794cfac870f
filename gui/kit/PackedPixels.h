#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex {

// A compiled-in picture packed in bands (gui/kit/RawBitmapHeader): an image
// surface over zero-filled memory whose bands are unpacked the first time
// rows of them are asked for. Memory the picture never shows (the frames of a
// filmstrip nobody turns to) is never touched, so it costs nothing.
class PackedPixels
{
public:
    // Null when the blob does not describe a packed picture of exactly `size` bytes.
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
