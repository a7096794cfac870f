/*
 * Loads one fixed TrueType file through FreeType into a Cairo font face once, at construction, and
 * reuses that face for every caption. Impl holds the FreeType library, the face and the Cairo face
 * that wraps it, and the destructor releases them in that order. addText builds a scaled font on
 * each call with hinting off, lays out the glyphs, spreads and centres them by hand, and appends
 * their outlines to the caller's path without filling it.
 */
#include "tools/artwork/PrintFont.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <vector>

namespace tarvex::artwork {

namespace {
const char* const kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
}

struct PrintFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* fontFace = nullptr;
};

PrintFont::PrintFont()
    : impl(new Impl)
{
    // Either failure ends construction here: a library that did initialise is released and impl is
    // deleted by hand, because a destructor does not run for an object whose constructor throws.
    if (FT_Init_FreeType(&impl->library) != 0 || FT_New_Face(impl->library, kFontFile, 0, &impl->face) != 0) {
        if (impl->library)
            FT_Done_FreeType(impl->library);
        delete impl;
        throw std::runtime_error(std::string("cannot load ") + kFontFile + " (package fonts-liberation2)");
    }
    impl->fontFace = cairo_ft_font_face_create_for_ft_face(impl->face, 0);
}

PrintFont::~PrintFont()
{
    // The Cairo face wraps face, and face belongs to library, so they are released in this order.
    cairo_font_face_destroy(impl->fontFace);
    FT_Done_Face(impl->face);
    FT_Done_FreeType(impl->library);
    delete impl;
}

double PrintFont::addText(cairo_t* cr, const std::string& text, double centreX, double baseline, double size,
    double tracking, double stretch) const
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_matrix_t fontMatrix, identity;
    // The em is size wide times stretch and size tall; size 10 with stretch 0.9 gives glyphs 9
    // units wide per em and 10 tall. The identity matrix makes the metrics ignore cr's current
    // transform.
    cairo_matrix_init_scale(&fontMatrix, size * stretch, size);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* font = cairo_scaled_font_create(impl->fontFace, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);

    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_scaled_font_text_to_glyphs(font, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &count,
        nullptr, nullptr, nullptr);
    std::vector<cairo_glyph_t> placed(glyphs, glyphs + count);
    cairo_glyph_free(glyphs);

    double width = 0;
    if (count > 0) {
        for (int i = 0; i < count; ++i)
            placed[i].x += tracking * i;
        cairo_text_extents_t last;
        cairo_scaled_font_glyph_extents(font, &placed[count - 1], 1, &last);
        // Width runs from the first glyph's origin to the end of the last glyph's advance. If the
        // last glyph is at x 40 with advance 8, the width is 48, and centreX 100 then shifts every
        // glyph by 76.
        width = placed[count - 1].x + last.x_advance;
        for (auto& g : placed) {
            g.x += centreX - width * 0.5;
            g.y += baseline;
        }
        cairo_set_scaled_font(cr, font);
        // Empty text leaves the path unchanged and returns 0.
        cairo_glyph_path(cr, placed.data(), count);
    }
    cairo_scaled_font_destroy(font);
    return width;
}

} // namespace tarvex::artwork
