/*
 * Wraps one cairo context over a surface, scaled once by `scale` so callers work in logical units.
 * Font, colours, line settings and global alpha live in the object and are sent to cairo by the
 * apply helpers at each draw. pushOffset and pushClip both use cairo's save stack, so their pops
 * must come in exact reverse order, as CViewContainer::draw nests them.
 */
#include "gui/kit/DrawContext.h"

#include "gui/kit/Preload.h"

#include <cmath>

namespace tarvex {

// Grey antialiasing with slight, metric-hinted glyphs for every context.
void applyKitFontOptions(cairo_t* cr)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

DrawContext::DrawContext(cairo_surface_t* surface, double scale) : cr(cairo_create(surface)), scale(scale)
{
    // A preload still setting up fontconfig and glyphs is waited for rather
    // than raced, so the work is done once.
    Preload::finish();
    applyKitFontOptions(cr);
    // After this, one logical unit spans `scale` device pixels, which is why the rounding below
    // multiplies and divides by it.
    if (scale != 1.0)
        cairo_scale(cr, scale, scale);
}

DrawContext::~DrawContext()
{
    cairo_destroy(cr);
}

void DrawContext::applyColour(const Colour& c)
{
    // Every solid colour is also faded by the context's global alpha.
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0 * globalAlpha);
}

void DrawContext::applyFont()
{
    cairo_select_font_face(cr, font.family.c_str(),
                           (font.style & Font::italic) != 0 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (font.style & Font::bold) != 0 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font.size);
}

void DrawContext::applyLine()
{
    cairo_set_line_width(cr, lineWidth);
    if (lineStyle == LineStyle::dotted)
    {
        const double dash = lineWidth;
        // A single dash entry gives equal on and off lengths, each one line width long.
        cairo_set_dash(cr, &dash, 1, 0.0);
    }
    else
    {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
    // Aliased mode turns off antialiasing for shapes, so edges fall on whole pixels.
    cairo_set_antialias(cr, drawMode == DrawMode::aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

void DrawContext::pathRect(const CRect& rect, bool forStroke)
{
    if (forStroke)
    {
        // A stroke is centred on the path: inset by half the width so the
        // line stays inside the rectangle, on whole pixels for odd widths.
        const double h = lineWidth / 2.0;
        cairo_rectangle(cr, rect.left + h, rect.top + h, rect.getWidth() - lineWidth, rect.getHeight() - lineWidth);
    }
    else
    {
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    }
}

void DrawContext::drawLine(const CPoint& from, const CPoint& to)
{
    applyLine();
    applyColour(frameColour);
    double shift = 0.0;
    // An odd-width line is centred on pixel centres by the half-pixel shift. A 1 px line from x=3
    // is drawn at 3.5 and fills exactly column 3.
    if (drawMode == DrawMode::aliased && static_cast<long>(std::lround(lineWidth)) % 2 == 1)
        shift = 0.5;
    cairo_move_to(cr, from.x + shift, from.y + shift);
    cairo_line_to(cr, to.x + shift, to.y + shift);
    cairo_stroke(cr);
}

void DrawContext::drawRect(const CRect& rect, DrawStyle style)
{
    drawRoundRect(rect, 0.0, style);
}

void DrawContext::drawRoundRect(const CRect& rect, double radius, DrawStyle style)
{
    applyLine();
    // The fill pass runs first and the stroke pass second, so the frame is drawn over the fill.
    // Each style skips the pass it doesn't use.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool stroke = pass == 1;
        if (stroke && style == DrawStyle::filled)
            break;
        if (!stroke && style == DrawStyle::stroked)
            continue;
        CRect r = rect;
        // Inset by half the width, so the stroke stays inside the given rectangle.
        if (stroke)
            r.inset(lineWidth / 2.0, lineWidth / 2.0);
        pathRoundRect(r, radius);
        applyColour(stroke ? frameColour : fillColour);
        if (stroke)
            cairo_stroke(cr);
        else
            cairo_fill(cr);
    }
}

void DrawContext::pathRoundRect(const CRect& rect, double radius)
{
    if (radius <= 0.0)
    {
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        return;
    }
    // The radius is capped at half the shorter side. A 10x30 rect with radius 8 uses 5.
    const double rr = std::min(radius, std::min(rect.getWidth(), rect.getHeight()) / 2.0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.right - rr, rect.top + rr, rr, -M_PI / 2.0, 0.0);
    cairo_arc(cr, rect.right - rr, rect.bottom - rr, rr, 0.0, M_PI / 2.0);
    cairo_arc(cr, rect.left + rr, rect.bottom - rr, rr, M_PI / 2.0, M_PI);
    cairo_arc(cr, rect.left + rr, rect.top + rr, rr, M_PI, 3.0 * M_PI / 2.0);
    cairo_close_path(cr);
}

void DrawContext::drawEllipse(const CRect& rect, DrawStyle style)
{
    applyLine();
    const double w = rect.getWidth();
    const double h = rect.getHeight();
    if (w <= 0.0 || h <= 0.0)
        return;
    auto path = [&] {
        cairo_save(cr);
        cairo_translate(cr, rect.left + w / 2.0, rect.top + h / 2.0);
        // Scaling the unit circle by the half-sizes makes the ellipse. The path is restored to
        // normal space before stroking, so the line width is not scaled.
        cairo_scale(cr, w / 2.0, h / 2.0);
        cairo_new_path(cr);
        cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
        cairo_restore(cr);
    };
    if (style != DrawStyle::stroked)
    {
        path();
        applyColour(fillColour);
        cairo_fill(cr);
    }
    if (style != DrawStyle::filled)
    {
        path();
        applyColour(frameColour);
        cairo_stroke(cr);
    }
}

void DrawContext::fillLinearGradient(const CRect& rect, const Gradient& gradient, const CPoint& start,
                                     const CPoint& end, double roundRadius)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const auto& stop : gradient.getStops())
        cairo_pattern_add_color_stop_rgba(pattern, stop.position, stop.colour.red / 255.0, stop.colour.green / 255.0,
                                          stop.colour.blue / 255.0, stop.colour.alpha / 255.0 * globalAlpha);
    applyLine();
    pathRoundRect(rect, roundRadius);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void DrawContext::drawBitmap(const Bitmap& bitmap, const CRect& dest, const CPoint& from, float alpha)
{
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    double pixelScale = 1.0;
    cairo_surface_t* pixels = bitmap.getSurfaceFor(scale, pixelScale);
    // At unit scale the bitmap is copied pixel for pixel with no filtering.
    if (pixelScale == 1.0 && scale == 1.0)
    {
        cairo_set_source_surface(cr, pixels, dest.left - from.x, dest.top - from.y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    }
    else
    {
        // Only the rows from `from.y` over the destination height are prepared.
        bitmap.prepareRows(pixelScale, from.y, from.y + dest.getHeight());
        cairo_translate(cr, dest.left - from.x, dest.top - from.y);
        cairo_scale(cr, 1.0 / pixelScale, 1.0 / pixelScale);
        // The pixels have the screen's resolution: pixel for pixel, the
        // picture moved by under half a device pixel onto the device grid
        // where its place falls between two.
        double x = 0.0, y = 0.0;
        cairo_user_to_device(cr, &x, &y);
        double dx = std::round(x) - x, dy = std::round(y) - y;
        cairo_device_to_user_distance(cr, &dx, &dy);
        cairo_translate(cr, dx, dy);
        cairo_set_source_surface(cr, pixels, 0.0, 0.0);
        // Nearest filtering is used when the bitmap pixels match the device pixels; otherwise
        // pixels are blended.
        cairo_pattern_set_filter(cairo_get_source(cr), pixelScale == scale ? CAIRO_FILTER_NEAREST
                                                                           : CAIRO_FILTER_BILINEAR);
    }
    cairo_paint_with_alpha(cr, alpha * globalAlpha);
    cairo_restore(cr);
}

void DrawContext::drawString(const std::string& utf8, const CRect& rect, HoriAlign align, bool antialias)
{
    if (utf8.empty() || rect.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
    applyFont();
    // The font options changed here are undone by the cairo_restore at the end.
    if (!antialias)
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(cr, options);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, utf8.c_str(), &te);
    double x = rect.left;
    if (align == HoriAlign::centre)
        x = rect.left + (rect.getWidth() - te.x_advance) / 2.0;
    else if (align == HoriAlign::right)
        x = rect.right - te.x_advance;
    // Whole-device-pixel origins keep hinted glyphs sharp and renders repeatable.
    const double y = std::round((rect.top + (rect.getHeight() + fe.ascent - fe.descent) / 2.0) * scale) / scale;
    applyColour(fontColour);
    cairo_move_to(cr, std::round(x * scale) / scale, y);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
}

double DrawContext::getStringWidth(const std::string& utf8)
{
    if (utf8.empty())
        return 0.0;
    applyFont();
    cairo_text_extents_t te;
    cairo_text_extents(cr, utf8.c_str(), &te);
    // Hinted advances are whole pixels; their sum picks up rounding noise
    // (80 comes out a hair above 80), which would break "fits" tests and
    // integer truncation.
    return std::round(te.x_advance * 1024.0) / 1024.0;
}

void DrawContext::pushOffset(const CPoint& origin)
{
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    // The offset is tracked beside cairo's transform so it can be read back, and it is restored by
    // popOffset.
    offsets.push_back(offset);
    offset.offset(origin.x, origin.y);
}

void DrawContext::popOffset()
{
    cairo_restore(cr);
    offset = offsets.back();
    offsets.pop_back();
}

void DrawContext::pushClip(const CRect& rect)
{
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
}

void DrawContext::popClip()
{
    cairo_restore(cr);
}

CRect DrawContext::getClipRect() const
{
    double x1, y1, x2, y2;
    // Extents are in current user space, so they follow any pushOffset translation.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return CRect(x1, y1, x2, y2);
}

void DrawContext::beginGroup()
{
    cairo_push_group(cr);
}

void DrawContext::endGroup(float alpha)
{
    cairo_pop_group_to_source(cr);
    // The group's alpha is applied alone, without the global alpha.
    cairo_paint_with_alpha(cr, alpha);
}

} // namespace tarvex
