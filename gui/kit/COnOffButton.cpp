#include "gui/kit/COnOffButton.h"

#include "gui/kit/DrawContext.h"

namespace tarvex {

COnOffButton::COnOffButton(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* bitmap,
                           int32_t style)
    : CControl(size, listener, tag), bitmap(bitmap), style(style)
{
    if (bitmap != nullptr)
        bitmap->remember();
}

COnOffButton::~COnOffButton()
{
    if (bitmap != nullptr)
        bitmap->forget();
}

void COnOffButton::draw(DrawContext& context)
{
    if (bitmap != nullptr)
    {
        const double y = value == maxValue ? bitmap->getHeight() / 2 : 0.0;
        context.drawBitmap(*bitmap, size, CPoint(0.0, y));
    }
    setDirty(false);
}

void COnOffButton::toggle()
{
    // Judged at the middle of the range, so a value a host left between the
    // ends flips to the other state rather than to the one it shows.
    performGesture(getValueNormalized() >= 0.5f ? minValue : maxValue);
}

MouseResult COnOffButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    if (!buttons.isLeftButton())
        return MouseResult::notHandled;
    if (style == kToggleOnPress)
    {
        toggle();
        return MouseResult::handledNoCapture;
    }
    return MouseResult::handled;
}

MouseResult COnOffButton::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)buttons;
    if (style == kToggleOnRelease && hitTest(where))
        toggle();
    return MouseResult::handled;
}

} // namespace tarvex
