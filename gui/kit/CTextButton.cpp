/*
 * Draws a text button over an optional vertical gradient and frame, using the highlighted colours
 * and gradient when isHighlighted() holds, and turns left clicks into value changes. In
 * kOnOffStyle a press flips the value between the range ends as one gesture; in any other style
 * the button is momentary: a press begins an edit and sets the maximum, and the release sets the
 * minimum and ends that edit. The pressed flag links the two mouse handlers. Gradients are
 * reference counted: each setter takes the new one before releasing the old, and the destructor
 * releases both.
 */
#include "gui/kit/CTextButton.h"

#include "gui/kit/DrawContext.h"

namespace tarvex {

CTextButton::CTextButton(const CRect& size, IControlListener* listener, int32_t tag, const char* title, int32_t style)
    : CControl(size, listener, tag), title(title != nullptr ? title : ""), style(style)
{
    defaultValue = 0.0f;
    setWantsFocus(false);
}

CTextButton::~CTextButton()
{
    if (gradient != nullptr)
        gradient->forget();
    if (gradientHighlighted != nullptr)
        gradientHighlighted->forget();
}

void CTextButton::setTitle(const char* utf8)
{
    title = utf8 != nullptr ? utf8 : "";
    invalid();
}

void CTextButton::setFont(const Font& f)
{
    font = f;
    invalid();
}

void CTextButton::setTextColour(const Colour& c)
{
    textColour = c;
    invalid();
}

void CTextButton::setTextColourHighlighted(const Colour& c)
{
    textColourHighlighted = c;
    invalid();
}

void CTextButton::setFrameColour(const Colour& c)
{
    frameColour = c;
    invalid();
}

void CTextButton::setFrameColourHighlighted(const Colour& c)
{
    frameColourHighlighted = c;
    invalid();
}

void CTextButton::setGradient(Gradient* g)
{
    // Taking the new gradient before releasing the old keeps it alive when the same gradient is
    // set again.
    if (g != nullptr)
        g->remember();
    if (gradient != nullptr)
        gradient->forget();
    gradient = g;
    invalid();
}

void CTextButton::setGradientHighlighted(Gradient* g)
{
    if (g != nullptr)
        g->remember();
    if (gradientHighlighted != nullptr)
        gradientHighlighted->forget();
    gradientHighlighted = g;
    invalid();
}

void CTextButton::setRoundRadius(double r)
{
    roundRadius = r;
    invalid();
}

void CTextButton::setFrameWidth(double w)
{
    frameWidth = w;
    invalid();
}

void CTextButton::draw(DrawContext& context)
{
    const bool highlighted = isHighlighted();
    // Without a gradient for the current state the background is left unpainted; the gradient runs
    // from top to bottom.
    if (Gradient* g = highlighted ? gradientHighlighted : gradient)
        context.fillLinearGradient(size, *g, CPoint(size.left, size.top), CPoint(size.left, size.bottom),
                                   roundRadius);
    if (frameWidth > 0.0)
    {
        // Antialiased only for rounded corners; a zero frame width draws no frame at all.
        context.setDrawMode(roundRadius > 0.0 ? DrawMode::antiAliased : DrawMode::aliased);
        context.setLineWidth(frameWidth);
        context.setFrameColour(highlighted ? frameColourHighlighted : frameColour);
        context.drawRoundRect(size, roundRadius, DrawStyle::stroked);
    }
    context.setFont(font);
    context.setFontColour(highlighted ? textColourHighlighted : textColour);
    context.drawString(title, size, HoriAlign::centre);
    setDirty(false);
}

MouseResult CTextButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    if (!buttons.isLeftButton())
        return MouseResult::notHandled;
    SharedReference keep(this);
    if (style == kOnOffStyle)
    {
        // Flips between the range ends in one gesture, leaving no press state for the release to
        // close.
        performGesture(isHighlighted() ? minValue : maxValue);
        return MouseResult::handledNoCapture;
    }
    pressed = true;
    beginEdit();
    setValue(maxValue);
    // The listener may close the window part this button is in; the kit
    // keeps the button until the end of the frame's idle.
    valueChanged();
    return MouseResult::handled;
}

MouseResult CTextButton::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // Only a release after this button's own momentary press ends an edit; any other is passed on.
    if (!pressed)
        return MouseResult::notHandled;
    SharedReference keep(this);
    pressed = false;
    setValue(minValue);
    valueChanged();
    endEdit();
    return MouseResult::handled;
}

} // namespace tarvex
