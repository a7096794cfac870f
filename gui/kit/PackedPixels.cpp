/*
 * Unpacks compiled-in pictures. wrap checks a blob's header and takes one of two paths: it draws
 * ready pixels straight from the blob, or it sets up a zero-filled surface plus a table of
 * per-band zstd streams. prepareRows then unpacks, on demand, each band that covers the requested
 * rows. It decompresses the band into the surface memory and undoes the byte differences row by
 * row. Each band is unpacked at most once, and rows read before prepareRows covers them are still
 * zero.
 */
#include "gui/kit/PackedPixels.h"

#include "gui/kit/Pages.h"
#include "gui/kit/RawBitmap.h"

#include <emmintrin.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarvex {

namespace {

// Each byte of a row was stored as its difference from the same byte of the
// pixel to the left: a running sum per channel, modulo 256, restores it.
// Four pixels at a time (SSE2 is the baseline): sums within the four, then
// the last pixel of the four before added to each.
void undoDifferences(unsigned char* row, int pixels)
{
    // Holds the last restored pixel of the previous group of four in every lane; zero for the
    // first group, so the first pixel keeps its stored value.
    __m128i left = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= pixels; i += 4)
    {
        auto* at = reinterpret_cast<__m128i*>(row + 4 * i);
        __m128i v = _mm_loadu_si128(at);
        // With lanes d0 d1 d2 d3, this step gives d0, d0+d1, d1+d2, d2+d3; the next gives d0,
        // d0+d1, d0+d1+d2, d0+d1+d2+d3.
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi8(v, left);
        _mm_storeu_si128(at, v);
        // Copies lane 3, the group's last pixel, into all four lanes for the next group.
        left = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    }
    // Bytes past the last whole group: for 6 pixels the vector loop stops at i = 4 and this covers
    // bytes 16 to 23. With fewer than four pixels i is 0, and the first pixel is skipped because
    // it has no left neighbour.
    for (int b = 4 * std::max(i, 1); b < 4 * pixels; ++b)
        row[b] = static_cast<unsigned char>(row[b] + row[b - 4]);
}

} // namespace

PackedPixels* PackedPixels::wrap(const unsigned char* blob, size_t size)
{
    // The offsets table is read as uint32_t in place, so the blob must be 4-byte aligned.
    if (blob == nullptr || size < sizeof(RawBitmapHeader) || reinterpret_cast<uintptr_t>(blob) % 4 != 0)
        return nullptr;
    RawBitmapHeader header;
    std::memcpy(&header, blob, sizeof(header));
    // The stride must equal Cairo's own for this width and format, or the surfaces made below
    // would not match the data.
    if (header.magic != RawBitmapHeader::magicValue
        || (header.format != CAIRO_FORMAT_ARGB32 && header.format != CAIRO_FORMAT_RGB24) || header.width <= 0
        || header.height <= 0 || header.width > 32767 || header.height > 32767
        || header.stride != cairo_format_stride_for_width(static_cast<cairo_format_t>(header.format), header.width))
        return nullptr;
    // A bandRows of zero means the pixels follow the header unpacked.
    if (header.bandRows == 0)
        return wrapReady(blob, size, header);
    // The band count must be height / bandRows rounded up: height 100 with bandRows 32 gives 4.
    if (header.bandCount != (static_cast<uint32_t>(header.height) + header.bandRows - 1) / header.bandRows)
        return nullptr;
    // There are bandCount + 1 offsets, and band b spans table[b] to table[b + 1] in the streams.
    const size_t tableBytes = (static_cast<size_t>(header.bandCount) + 1) * sizeof(uint32_t);
    if (size - sizeof(header) < tableBytes)
        return nullptr;
    const auto* table = reinterpret_cast<const uint32_t*>(blob + sizeof(header));
    const size_t streamBytes = size - sizeof(header) - tableBytes;
    // The first offset must be 0 and the last must equal the bytes after the table, so every
    // stream lies inside the blob.
    if (table[0] != 0 || table[header.bandCount] != streamBytes)
        return nullptr;
    // Offsets must not decrease, so no band length comes out negative.
    for (uint32_t b = 0; b < header.bandCount; ++b)
        if (table[b + 1] < table[b])
            return nullptr;
    // calloc'd memory of this size comes straight from the kernel as untouched
    // zero pages: only the bands unpacked into it take memory.
    auto* pixels = static_cast<unsigned char*>(
        std::calloc(static_cast<size_t>(header.stride) * static_cast<size_t>(header.height), 1));
    if (pixels == nullptr)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, static_cast<cairo_format_t>(header.format),
                                                             header.width, header.height, header.stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        std::free(pixels);
        return nullptr;
    }
    auto* packed = new PackedPixels();
    // streams and offsets point into the blob, which must outlive this object.
    packed->streams = blob + sizeof(header) + tableBytes;
    packed->offsets = table;
    packed->pixels = pixels;
    packed->surface = s;
    packed->ready.assign(header.bandCount, false);
    packed->width = header.width;
    packed->height = header.height;
    packed->stride = header.stride;
    packed->bandRows = header.bandRows;
    return packed;
}

PackedPixels* PackedPixels::wrapReady(const unsigned char* blob, size_t size, const RawBitmapHeader& header)
{
    const size_t bytes = static_cast<size_t>(header.stride) * static_cast<size_t>(header.height);
    if (size - sizeof(header) != bytes)
        return nullptr;
    // Drawn from the binary's read-only pixels in place, like a 100 % picture.
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(blob + sizeof(header)),
                                            static_cast<cairo_format_t>(header.format), header.width, header.height,
                                            header.stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto* ready = new PackedPixels();
    ready->surface = s;
    ready->width = header.width;
    ready->height = header.height;
    ready->stride = header.stride;
    return ready;
}

PackedPixels::~PackedPixels()
{
    // The surface goes first because it points into pixels; pixels is null for ready pictures, and
    // free does nothing then.
    cairo_surface_destroy(surface);
    std::free(pixels);
}

void PackedPixels::prepareRows(int top, int bottom)
{
    if (bandRows == 0)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    if (top >= bottom)
        return;
    // For example, rows 30 to 69 with bandRows 32 need bands 0 to 2.
    const uint32_t first = static_cast<uint32_t>(top) / bandRows;
    const uint32_t last = static_cast<uint32_t>(bottom - 1) / bandRows;
    bool changed = false;
    for (uint32_t b = first; b <= last; ++b)
    {
        if (!ready[b])
        {
            unpack(b);
            changed = true;
        }
    }
    // Cairo is told the pixels changed, because they were written directly, not through Cairo.
    if (changed)
        cairo_surface_mark_dirty(surface);
}

void PackedPixels::unpack(uint32_t band)
{
    ready[band] = true; // a broken band stays transparent (or black) rather than retried on every draw
    ++unpacked;
    const uint32_t firstRow = band * bandRows;
    // The last band may be short: with height 100 and bandRows 32, band 3 has 4 rows.
    const uint32_t rows = std::min(bandRows, static_cast<uint32_t>(height) - firstRow);
    unsigned char* out = pixels + static_cast<size_t>(firstRow) * stride;
    const size_t expected = static_cast<size_t>(rows) * static_cast<size_t>(stride);
    // Pages in the whole band in one call before decompression writes it; if this fails, the pages
    // come in as touched.
    populatePagesForWriting(out, expected);
    const size_t length = ZSTD_decompress(out, expected, streams + offsets[band], offsets[band + 1] - offsets[band]);
    // An error or a short output leaves the band all zeros.
    if (ZSTD_isError(length) || length != expected)
    {
        std::memset(out, 0, expected);
        return;
    }
    // Each row starts its own running sum, since a row's first pixel has no left neighbour.
    for (uint32_t r = 0; r < rows; ++r)
        undoDifferences(out + static_cast<size_t>(r) * stride, width);
}

} // namespace tarvex
