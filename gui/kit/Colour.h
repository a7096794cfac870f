/*
 * A plain 8-bit RGBA value with exact field-by-field equality. Default-constructed colours are
 * opaque black.
 */
#pragma once

#include <cstdint>

namespace tarvex {

// 8-bit red, green, blue and alpha; alpha 255 is opaque.
struct Colour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    constexpr Colour() = default;
    constexpr Colour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : red(red), green(green), blue(blue), alpha(alpha)
    {
    }

    bool operator==(const Colour& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const Colour& o) const { return !(*this == o); }

    // Only alpha 0 counts, so a colour with alpha 1 is still drawn. Labels and containers use this
    // test to skip painting a background or frame.
    bool isTransparent() const { return alpha == 0; }
};

namespace colours {
constexpr Colour transparent(0, 0, 0, 0);
constexpr Colour black(0, 0, 0, 255);
constexpr Colour white(255, 255, 255, 255);
constexpr Colour grey(127, 127, 127, 255);
constexpr Colour red(255, 0, 0, 255);
} // namespace colours

} // namespace tarvex
