#pragma once

// Pictures made in memory for tests and benchmarks, encoded as PNG so that
// they reach the editor the way resources do.

#include "gui/kit/Bitmap.h"
#include "gui/kit/Colour.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tarvex::test {

// PNG bytes of a `width` x `height` ARGB picture that `paint` draws.
inline std::vector<unsigned char> encodePng(int width, int height, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    paint(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> png;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            auto* out = static_cast<std::vector<unsigned char>*>(closure);
            out->insert(out->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    return png;
}

// A picture decoded the way resources are, whose opaque pixels `pixel(x, y)` gives.
inline Bitmap* generatedBitmap(int width, int height, const std::function<Colour(int, int)>& pixel)
{
    const std::vector<unsigned char> png = encodePng(width, height, [&](cairo_t* cr) {
        cairo_surface_t* s = cairo_get_target(cr);
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Colour c = pixel(x, y);
                const uint32_t v = 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
                *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = v;
            }
        cairo_surface_mark_dirty(s);
    });
    return Bitmap::decode(png.data(), png.size());
}

} // namespace tarvex::test
