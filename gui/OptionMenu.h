#pragma once

#include "gui/kit/COptionMenu.h"

namespace tarvex {

// The editors' option menu: 10-pixel Arial, white text, grey frame, and a
// normalised value that selects the entry whose share of 0 to 1 it lies in
// (entry c of n is the middle value 0.5 / n + c / n).
class OptionMenu : public COptionMenu
{
public:
    OptionMenu(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* background = nullptr,
               Bitmap* backgroundPressed = nullptr, int32_t style = 0);

    // Clamped to 0 to 1; entry floor(n × v), the last one for 1. Without
    // entries there is nothing to select and nothing changes.
    void setValueNormalized(float normalised) override;
};

} // namespace tarvex
