/*
 * Draws a two-state switch by showing one half of a bitmap whose two states are stacked
 * vertically.
 */
#include "gui/OnOffSwitch.h"

#include "gui/kit/DrawContext.h"

namespace tarvex {

OnOffSwitch::OnOffSwitch(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* bitmap, int32_t style)
    : COnOffButton(size, listener, tag, bitmap, style)
{
}

void OnOffSwitch::draw(DrawContext& context)
{
    if (bitmap != nullptr)
    {
        // For a bitmap 40 pixels high and a value of 0.7, y is 20, so the lower half is shown.
        const double y = getValueNormalized() >= 0.5f ? bitmap->getHeight() / 2.0 : 0.0;
        context.drawBitmap(*bitmap, size, CPoint(0.0, y), 1.0f);
    }
    setDirty(false);
}

} // namespace tarvex
