#pragma once

#include <cstdint>

namespace tarvex {

// The layout of a picture compiled in as ready pixels: this header, then
// `height` rows of `stride` bytes exactly as Cairo holds an image surface
// (`format` is a cairo_format_t). The build's embedding tool writes it in the
// machine's byte order; Bitmap::getShared draws straight from it.
struct RawBitmapHeader
{
    static constexpr uint32_t magicValue = 0x31425854; // "TXB1" in little-endian bytes

    uint32_t magic;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    uint32_t reserved[3];
};

// A multiple of 16, so that rows start as aligned as the blob itself.
static_assert(sizeof(RawBitmapHeader) == 32, "RawBitmapHeader is 32 bytes");

} // namespace tarvex
