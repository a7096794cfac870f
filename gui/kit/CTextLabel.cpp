/*
 * Draws one line of text over an optional bitmap or colour background and a frame. Setters store
 * the value and invalidate. Those that change how the text fits also clear shownValid, so the next
 * draw recomputes the cut string through truncated. The background bitmap is remembered for the
 * label's lifetime and forgotten in the destructor.
 */
#include "gui/kit/CTextLabel.h"

#include "gui/kit/Utf8.h"

namespace tarvex {

namespace {
const char* const ellipsis = "\xE2\x80\xA6";
}

CTextLabel::CTextLabel(const CRect& size, const char* initialText, Bitmap* background, int32_t style)
    : CControl(size), text(initialText != nullptr ? initialText : ""), background(background), style(style)
{
    // The label holds its own reference to the bitmap.
    if (background != nullptr)
        background->remember();
}

CTextLabel::~CTextLabel()
{
    if (background != nullptr)
        background->forget();
}

void CTextLabel::setText(const char* utf8)
{
    const std::string t = utf8 != nullptr ? utf8 : "";
    // Identical text skips the cache reset and the redraw.
    if (t == text)
        return;
    text = t;
    shownValid = false;
    invalid();
}

void CTextLabel::setFont(const Font& f)
{
    font = f;
    shownValid = false;
    invalid();
}

void CTextLabel::setFontColour(const Colour& c)
{
    fontColour = c;
    invalid();
}

void CTextLabel::setBackColour(const Colour& c)
{
    backColour = c;
    invalid();
}

void CTextLabel::setFrameColour(const Colour& c)
{
    frameColour = c;
    invalid();
}

void CTextLabel::setHoriAlign(HoriAlign a)
{
    horiAlign = a;
    invalid();
}

void CTextLabel::setStyle(int32_t s)
{
    style = s;
    invalid();
}

void CTextLabel::setTextInset(const CPoint& inset)
{
    textInset = inset;
    shownValid = false;
    invalid();
}

void CTextLabel::setTruncateMode(Truncate mode)
{
    truncateMode = mode;
    shownValid = false;
    invalid();
}

void CTextLabel::setViewSize(const CRect& rect, bool invalidate)
{
    shownValid = false;
    CControl::setViewSize(rect, invalidate);
}

// Drops one whole character at a time from the cut end and retests with the ellipsis attached. For
// example, a too-wide "Hello" in tail mode tries "Hell…", then "Hel…", and so on until one fits.
std::string CTextLabel::truncated(const std::string& text, const Font& font, double width, Truncate mode)
{
    if (text.empty() || font.getStringWidth(text) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty())
    {
        if (mode == Truncate::tail)
            cut.erase(utf8::previous(cut, cut.size()));
        else
            cut.erase(0, utf8::next(cut, 0));
        const std::string candidate = mode == Truncate::tail ? cut + ellipsis : ellipsis + cut;
        if (font.getStringWidth(candidate) <= width)
            return candidate;
    }
    // Reached when no remaining prefix or suffix fits with the ellipsis. The bare ellipsis is
    // returned without measuring it.
    return ellipsis;
}

CRect CTextLabel::textRect() const
{
    CRect r = size;
    r.left += textInset.x;
    r.right -= textInset.x;
    // The y inset trims only the top; the bottom edge stays at the view's bottom.
    r.top += textInset.y;
    return r;
}

void CTextLabel::drawBack(DrawContext& context)
{
    // A bitmap takes precedence over the background colour.
    if (background != nullptr)
    {
        context.drawBitmap(*background, size);
    }
    else if (!backColour.isTransparent())
    {
        context.setFillColour(backColour);
        context.drawRect(size, DrawStyle::filled);
    }
    // kNoFrame is a bit in the style, so other style bits leave it unaffected.
    if ((style & kNoFrame) == 0 && !frameColour.isTransparent())
    {
        context.setDrawMode(DrawMode::aliased);
        context.setLineWidth(1.0);
        context.setFrameColour(frameColour);
        context.drawRect(size, DrawStyle::stroked);
    }
}

void CTextLabel::draw(DrawContext& context)
{
    drawBack(context);
    const CRect r = textRect();
    // The cut text is recomputed only after something that affects the fit has changed.
    if (!shownValid)
    {
        shown = truncated(text, font, r.getWidth(), truncateMode);
        shownValid = true;
    }
    context.setFont(font);
    context.setFontColour(fontColour);
    context.drawString(shown, r, horiAlign, antialias);
    setDirty(false);
}

} // namespace tarvex
