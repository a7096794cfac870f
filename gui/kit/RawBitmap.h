#pragma once

#include <cstdint>

namespace tarvex {

// The layout of a picture compiled in as ready pixels: this header, then
// `height` rows of `stride` bytes exactly as Cairo holds an image surface
// (`format` is a cairo_format_t). The build's embedding tool writes it in the
// machine's byte order; Bitmap::getShared draws straight from it.
//
// A picture drawn for scaled screens (a name with "@2x") is too big to carry
// unpacked; it comes packed (`bandRows` > 0): after the header, `bandCount`
// + 1 offsets (uint32, relative to the end of the offsets) delimit one zstd
// frame per band of `bandRows` rows (the last may be shorter). In a band each
// row's bytes are stored as differences from the same byte of the pixel to
// their left, which packs far better. Bands unpack when first drawn.
struct RawBitmapHeader
{
    static constexpr uint32_t magicValue = 0x31425854; // "TXB1" in little-endian bytes

    uint32_t magic;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    uint32_t bandRows;
    uint32_t bandCount;
    uint32_t reserved;
};

// A multiple of 16, so that rows start as aligned as the blob itself.
static_assert(sizeof(RawBitmapHeader) == 32, "RawBitmapHeader is 32 bytes");

} // namespace tarvex
