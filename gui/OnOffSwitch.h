#pragma once

#include "gui/kit/COnOffButton.h"

namespace tarvex {

// A two-state switch whose picture changes at the middle of its range: the
// upper half of the bitmap (off) below 0.5, the lower half (on) from 0.5.
class OnOffSwitch : public COnOffButton
{
public:
    OnOffSwitch(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* bitmap, int32_t style = 0);

    void draw(DrawContext& context) override;
};

} // namespace tarvex
