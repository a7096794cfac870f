#pragma once

#include "gui/kit/Bitmap.h"
#include "gui/kit/CControl.h"

namespace tarvex {

// A two-state button drawn from a bitmap holding both pictures, off above
// on. A click flips it between the ends of its range as one gesture.
class COnOffButton : public CControl
{
public:
    enum Style : int32_t
    {
        // Flips when the button goes down.
        kToggleOnPress = 0,
        // Flips when it is released over the button.
        kToggleOnRelease = 1
    };

    COnOffButton(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* bitmap,
                 int32_t style = kToggleOnPress);
    ~COnOffButton() override;

    // Shows the on picture when the value is at the top of the range.
    void draw(DrawContext& context) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

    Bitmap* getBitmap() const { return bitmap; }
    int32_t getStyle() const { return style; }

protected:
    Bitmap* bitmap;

private:
    void toggle();

    int32_t style;
};

} // namespace tarvex
