/*
 * Draws a CAnimKnob from a filmstrip and picks the frame by splitting the range evenly.
 */
#include "gui/FilmstripKnob.h"

#include "gui/kit/DrawContext.h"

#include <cmath>

namespace tarvex {

FilmstripKnob::FilmstripKnob(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* filmstrip)
    : CAnimKnob(size, listener, tag, filmstrip, CPoint(0.0, 0.0))
{
}

double FilmstripKnob::frameOffset(float v) const
{
    const double h = heightOfOneImage;
    // Negative or NaN values, and a zero frame height, show the first frame.
    if (!(v >= 0.0f) || !(h > 0.0))
        return 0.0;
    const double t = inverseBitmap ? 1.0 - v : v;
    const double total = h * subPixmaps;
    double y = std::floor(t * total);
    // Only a value of exactly 1 lands past the end; it shows the last frame.
    if (y == total)
        y = total - h;
    const int64_t yi = static_cast<int64_t>(y);
    const int64_t hi = static_cast<int64_t>(h);
    // Snaps down to a frame boundary. With 10 frames of 20 px, 0.37 gives 74, then 60.
    return static_cast<double>(hi > 0 ? yi - yi % hi : yi);
}

void FilmstripKnob::draw(DrawContext& context)
{
    if (background != nullptr)
        context.drawBitmap(*background, size, CPoint(0.0, frameOffset(getValueNormalized())), 1.0f);
    setDirty(false);
}

} // namespace tarvex
