#pragma once

#include "gui/kit/CKnob.h"

namespace tarvex {

// A knob drawn as a white circle with a pointer from a tenth of the radius
// out to the circle; it turns clockwise from the lower left (3π/4) through
// 3π/2 to the lower right.
class VectorSimpleKnob : public CKnob
{
public:
    VectorSimpleKnob(const CRect& size, IControlListener* listener, int32_t tag);

    void draw(DrawContext& context) override;

    void setLineWidth(double width);
    double getLineWidth() const { return lineWidth; }

private:
    double lineWidth = 2.0;
};

} // namespace tarvex
