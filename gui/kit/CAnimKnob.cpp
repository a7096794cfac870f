/*
 * Draws a knob by picking one frame of a vertically stacked filmstrip from the control's
 * normalised value. The constructor sets the frame count by truncating division, so a 3200-pixel
 * strip on a 64-pixel-high control gives 50 frames.
 */
#include "gui/kit/CAnimKnob.h"

#include "gui/kit/DrawContext.h"

#include <cmath>

namespace tarvex {

CAnimKnob::CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* filmstrip,
                     const CPoint& offset)
    : CKnob(size, listener, tag, filmstrip, nullptr, offset), heightOfOneImage(size.getHeight()),
      subPixmaps(filmstrip != nullptr && size.getHeight() > 0.0
                     ? static_cast<int32_t>(filmstrip->getHeight() / size.getHeight())
                     : 0)
{
}

void CAnimKnob::draw(DrawContext& context)
{
    if (background != nullptr && subPixmaps > 0)
    {
        float t = getValueNormalized();
        if (inverseBitmap)
            t = 1.0f - t;
        // n - 1 intervals: the last frame shows only at the top of the range.
        int32_t frame = static_cast<int32_t>(std::floor(t * static_cast<float>(subPixmaps - 1)));
        // getValueNormalized does not clamp, so a value outside the range could index past the
        // strip. Example: t = 1 with 50 frames gives floor(49) = frame 49, the last one.
        frame = frame < 0 ? 0 : (frame >= subPixmaps ? subPixmaps - 1 : frame);
        // The source is moved down by whole frames: frame 3 of 64-pixel frames starts 192 pixels
        // below offset.y.
        context.drawBitmap(*background, size, CPoint(offset.x, offset.y + frame * heightOfOneImage));
    }
    // Cleared even when nothing was drawn, for example when there is no bitmap or no whole frame.
    setDirty(false);
}

} // namespace tarvex
