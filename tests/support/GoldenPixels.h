#pragma once

#include "gui/kit/CFrame.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvex::test {

// Pixels of `frame`'s back buffer in rows [0, rows) that differ from a PNG
// (all rows, and the same height, for -1); -1 when the sizes differ. Alpha
// is not compared.
inline int64_t pixelsDiffering(CFrame& frame, const std::string& pngPath, int rows = -1)
{
    cairo_surface_t* golden = cairo_image_surface_create_from_png(pngPath.c_str());
    EXPECT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << pngPath;
    cairo_surface_t* actual = frame.getBackBuffer();
    cairo_surface_flush(actual);
    const int w = cairo_image_surface_get_width(actual);
    const int h = rows < 0 ? cairo_image_surface_get_height(actual) : rows;
    int64_t differing = -1;
    if (cairo_image_surface_get_width(golden) == w
        && (rows < 0 ? cairo_image_surface_get_height(golden) == h : cairo_image_surface_get_height(golden) >= h))
    {
        differing = 0;
        for (int y = 0; y < h; ++y)
        {
            const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(actual)
                                                              + y * cairo_image_surface_get_stride(actual));
            const auto* g = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(golden)
                                                              + y * cairo_image_surface_get_stride(golden));
            for (int x = 0; x < w; ++x)
                differing += (a[x] & 0xffffffu) != (g[x] & 0xffffffu) ? 1 : 0;
        }
    }
    cairo_surface_destroy(golden);
    return differing;
}

} // namespace tarvex::test
