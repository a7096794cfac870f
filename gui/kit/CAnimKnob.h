#pragma once

#include "gui/kit/CKnob.h"

namespace tarvex {

// A knob drawn from a filmstrip: frames as high as the control, stacked
// vertically in one bitmap.
class CAnimKnob : public CKnob
{
public:
    // The frame height is the rectangle's height; the number of frames is
    // the bitmap's height divided by it.
    CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* filmstrip,
              const CPoint& offset = CPoint());

    void draw(DrawContext& context) override;

    double getHeightOfOneImage() const { return heightOfOneImage; }
    int32_t getNumSubPixmaps() const { return subPixmaps; }
    void setInverseBitmap(bool state) { inverseBitmap = state; }
    bool getInverseBitmap() const { return inverseBitmap; }

protected:
    double heightOfOneImage;
    int32_t subPixmaps;
    bool inverseBitmap = false;
};

} // namespace tarvex
