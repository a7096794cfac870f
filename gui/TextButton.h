#pragma once

#include "core/String.h"
#include "gui/kit/CTextButton.h"

namespace tarvex {

// The editors' button: 10-pixel Arial, white text in a grey frame over a
// dark gradient, red text and frame while pressed, square corners.
class TextButton : public CTextButton
{
public:
    TextButton(const CRect& size, IControlListener* listener, int32_t tag, const String& title,
               int32_t style = kKickStyle);
    ~TextButton() override;

private:
    Gradient* normalGradient;
    Gradient* highlightedGradient;
};

} // namespace tarvex
