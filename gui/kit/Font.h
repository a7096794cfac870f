#pragma once

#include <string>

namespace tarvex {

// A font by family, pixel size and style. Sizes are pixels of the em:
// "10-point Arial" is 10 pixels high. Families are resolved through
// fontconfig, so "Arial" is Liberation Sans where fonts-liberation2 is
// installed (the same metrics as Arial).
struct Font
{
    enum Style : int
    {
        plain = 0,
        bold = 1,
        italic = 2
    };

    std::string family = "Arial";
    double size = 12.0;
    int style = plain;

    Font() = default;
    Font(std::string family, double size, int style = plain) : family(std::move(family)), size(size), style(style) {}

    // The kit's standard fonts: Arial in the given pixel size.
    static Font arial(double size) { return Font("Arial", size); }

    // Advance width of UTF-8 text in pixels, with the same font options as drawing.
    double getStringWidth(const std::string& utf8) const;

    bool operator==(const Font& o) const { return family == o.family && size == o.size && style == o.style; }
};

// The family fontconfig picks for `family` (e.g. "Liberation Sans" for
// "Arial"); empty when fontconfig finds nothing.
std::string resolveFontFamily(const std::string& family);

} // namespace tarvex
