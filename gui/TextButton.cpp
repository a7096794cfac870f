/*
 * Builds the editors' push button with fixed colours and two gradients from dark grey to black,
 * one for the normal state and one for the pressed state.
 */
#include "gui/TextButton.h"

namespace tarvex {

namespace {
constexpr Colour top(40, 40, 40, 255);
constexpr Colour bottom(0, 0, 0, 255);
} // namespace

TextButton::TextButton(const CRect& size, IControlListener* listener, int32_t tag, const String& title,
                       int32_t style)
    : CTextButton(size, listener, tag, title.hasText() ? title.toRawUTF8() : "", style),
      normalGradient(Gradient::create(top, bottom)), highlightedGradient(Gradient::create(top, bottom))
{
    setFont(Font::arial(10));
    setTextColour(Colour(255, 255, 255, 255));
    setTextColourHighlighted(Colour(255, 0, 0, 255));
    setFrameColour(Colour(127, 127, 127, 255));
    setFrameColourHighlighted(Colour(255, 0, 0, 255));
    setGradient(normalGradient);
    setGradientHighlighted(highlightedGradient);
    setRoundRadius(0.0);
}

TextButton::~TextButton()
{
    // forget releases the reference that create gave this object to each gradient.
    normalGradient->forget();
    highlightedGradient->forget();
}

} // namespace tarvex
