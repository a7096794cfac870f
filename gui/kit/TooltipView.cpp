/*
 * Sizes and places a one-line tooltip box from its text and the pointer, then paints it as a dark
 * framed rectangle with the text at its left. place() must run before draw(), which uses the
 * rectangle and text that place() stores.
 */
#include "gui/kit/TooltipView.h"

#include "gui/kit/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {
const Font tooltipFont = Font::arial(10);
constexpr double padding = 4.0;
constexpr double boxHeight = 16.0;
// Below the pointer's hot spot, clear of a standard arrow cursor.
constexpr double belowPointer = 20.0;
} // namespace

TooltipView::TooltipView() : View(CRect())
{
}

void TooltipView::place(const std::string& newText, const CPoint& pointer, const CRect& bounds)
{
    text = newText;
    const double w = std::ceil(tooltipFont.getStringWidth(text)) + 2.0 * padding;
    double left = std::floor(pointer.x);
    double top = std::floor(pointer.y) + belowPointer;
    // The box flips above the pointer when it would cross the bottom: with the pointer at y 100
    // and a bottom of 130, top is 120, and 120 + 16 > 130, so top becomes 100 - 16 - 4 = 80.
    if (top + boxHeight > bounds.bottom)
        top = std::floor(pointer.y) - boxHeight - 4.0;
    left = std::min(left, bounds.right - w);
    // Left is clamped after right, so a box wider than `bounds` starts at bounds.left, and bound()
    // then applies `bounds` to the result.
    left = std::max(left, bounds.left);
    top = std::max(top, bounds.top);
    size = CRect(left, top, left + w, top + boxHeight);
    size.bound(bounds);
    // `size` is set directly rather than through setViewSize(), so the mouse area is made to
    // follow by hand.
    mouseableArea = size;
}

void TooltipView::draw(DrawContext& context)
{
    context.setDrawMode(DrawMode::aliased);
    context.setLineWidth(1.0);
    context.setFillColour(Colour(32, 32, 32, 255));
    context.setFrameColour(colours::grey);
    context.drawRect(size, DrawStyle::filledAndStroked);
    context.setFont(tooltipFont);
    context.setFontColour(colours::white);
    CRect textRect = size;
    textRect.inset(padding, 0.0);
    context.drawString(text, textRect, HoriAlign::left);
    setDirty(false);
}

} // namespace tarvex
