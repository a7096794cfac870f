#pragma once

#include "gui/kit/CAnimKnob.h"

namespace tarvex {

// A knob drawn from a filmstrip in which each of the n frames covers an
// equal share of the range: frame i shows the values from i / n to
// (i + 1) / n, and 1 shows the last frame.
class FilmstripKnob : public CAnimKnob
{
public:
    // The frame height is the rectangle's height; the frames are the
    // bitmap's height divided by it. The bitmap may be null (nothing drawn).
    FilmstripKnob(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* filmstrip);

    void draw(DrawContext& context) override;
    // The top of the frame that shows `normalised`, in bitmap pixels.
    double frameOffset(float normalised) const;
};

} // namespace tarvex
