// Lettering for the printed captions: Liberation Sans Bold loaded from its file (never a
// fontconfig fallback, which would change the pictures), drawn as unhinted outlines so
// the result does not depend on the FreeType hinter either.
#pragma once

#include <cairo.h>

#include <string>

namespace tarvex::artwork {

class PrintFont {
public:
    // Throws std::runtime_error when the font file cannot be loaded.
    PrintFont();
    ~PrintFont();
    PrintFont(const PrintFont&) = delete;
    PrintFont& operator=(const PrintFont&) = delete;

    // Adds the outline of text to cr's path, centred on centreX with its baseline at
    // baseline; size is the em in pixels, tracking the extra space after each letter,
    // stretch the horizontal scale. Returns the text's width.
    double addText(cairo_t* cr, const std::string& text, double centreX, double baseline, double size,
        double tracking = 0.0, double stretch = 1.0) const;

private:
    struct Impl;
    Impl* impl;
};

} // namespace tarvex::artwork
