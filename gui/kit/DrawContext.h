#pragma once

#include "gui/kit/Bitmap.h"
#include "gui/kit/Colour.h"
#include "gui/kit/Font.h"
#include "gui/kit/Gradient.h"
#include "gui/kit/KitGeometry.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace tarvex {

enum class HoriAlign
{
    left,
    centre,
    right
};

enum class DrawStyle
{
    stroked,
    filled,
    filledAndStroked
};

enum class DrawMode
{
    // Shapes on whole pixels, edges not smoothed.
    aliased,
    // Smoothed edges at any coordinate.
    antiAliased
};

enum class LineStyle
{
    solid,
    dotted
};

// Drawing on a Cairo surface in view coordinates: every operation is moved
// by the current offset (the origin of the container being drawn) and
// multiplied by the global alpha. All text goes through drawString and
// getStringWidth, the one place a text shaper would replace.
//
// At a scale above 1 (a screen at 150 % or 200 %) view coordinates stay the
// same and Cairo's transform maps them to `scale` device pixels each: shapes
// and text are drawn at the device's resolution, pictures from their scaled
// pixels where they have them.
class DrawContext
{
public:
    // Draws on `surface` (not owned); the context starts with offset (0, 0),
    // alpha 1, white frame and font colours, a black fill and 10-pixel Arial.
    explicit DrawContext(cairo_surface_t* surface, double scale = 1.0);
    ~DrawContext();

    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    void setFrameColour(const Colour& c) { frameColour = c; }
    void setFillColour(const Colour& c) { fillColour = c; }
    void setFontColour(const Colour& c) { fontColour = c; }
    void setFont(const Font& f) { font = f; }
    void setLineWidth(double w) { lineWidth = w; }
    void setLineStyle(LineStyle s) { lineStyle = s; }
    void setDrawMode(DrawMode m) { drawMode = m; }
    void setGlobalAlpha(float a) { globalAlpha = a; }
    const Colour& getFrameColour() const { return frameColour; }
    const Font& getFont() const { return font; }
    double getLineWidth() const { return lineWidth; }
    DrawMode getDrawMode() const { return drawMode; }
    float getGlobalAlpha() const { return globalAlpha; }

    void drawLine(const CPoint& from, const CPoint& to);
    void drawRect(const CRect& rect, DrawStyle style);
    void drawRoundRect(const CRect& rect, double radius, DrawStyle style);
    void drawEllipse(const CRect& rect, DrawStyle style);
    // Fills `rect` with the gradient running from `start` to `end`.
    void fillLinearGradient(const CRect& rect, const Gradient& gradient, const CPoint& start, const CPoint& end,
                            double roundRadius = 0.0);
    // Draws the part of `bitmap` that starts at `offset` into `dest`.
    void drawBitmap(const Bitmap& bitmap, const CRect& dest, const CPoint& offset = CPoint(), float alpha = 1.0f);
    // One line of UTF-8 text, vertically centred in `rect` and clipped to it.
    void drawString(const std::string& utf8, const CRect& rect, HoriAlign align = HoriAlign::centre,
                    bool antialias = true);
    double getStringWidth(const std::string& utf8);

    // The origin of the coordinates, relative to the surface; offsets nest.
    void pushOffset(const CPoint& origin);
    void popOffset();
    CPoint getOffset() const { return offset; }
    // Intersects the clip with `rect` (in current coordinates) until the matching pop.
    void pushClip(const CRect& rect);
    void popClip();
    // The bounding box of the current clip in current coordinates.
    CRect getClipRect() const;
    // Everything until endGroup is composited at once with `alpha`.
    void beginGroup();
    void endGroup(float alpha);

    cairo_t* getCairo() const { return cr; }
    double getScale() const { return scale; }

private:
    void applyColour(const Colour& c);
    void applyFont();
    void applyLine();
    void pathRect(const CRect& rect, bool forStroke);
    // `rect` as a new sub-path, with round corners for a positive radius (at
    // most half the shorter side).
    void pathRoundRect(const CRect& rect, double radius);

    cairo_t* cr;
    double scale;
    CPoint offset;
    std::vector<CPoint> offsets;
    Colour frameColour = colours::white;
    Colour fillColour = colours::black;
    Colour fontColour = colours::white;
    Font font = Font::arial(10);
    double lineWidth = 1.0;
    LineStyle lineStyle = LineStyle::solid;
    DrawMode drawMode = DrawMode::aliased;
    float globalAlpha = 1.0f;
};

// Font options every surface uses, so a window and an off-screen render
// produce the same pixels: grey antialiasing, slight hinting, hinted metrics.
void applyKitFontOptions(cairo_t* cr);

} // namespace tarvex
