/*
 * Builds the pieces of the window's bars: captions, separators, menus and value pop-ups, all with
 * one look. Each factory returns a new view for the caller to add to a container. followEditing is
 * called on idle ticks to show a pop-up during an edit and fade it out afterwards.
 */
#include "gui/BarViews.h"

#include "gui/OptionMenu.h"
#include "gui/kit/DrawContext.h"
#include "gui/kit/Font.h"

namespace tarvex {

namespace BarViews {

CTextLabel* caption(const CRect& r, const char* text)
{
    // Mouse input is off, so a click falls through to whatever lies under the caption.
    auto* label = new CTextLabel(r, text, nullptr, CTextLabel::kNoFrame);
    label->setFont(Font::arial(10));
    label->setFontColour(colours::white);
    label->setBackColour(colours::transparent);
    label->setFrameColour(colours::transparent);
    label->setHoriAlign(HoriAlign::centre);
    label->setMouseEnabled(false);
    return label;
}

Separator::Separator(const CRect& r) : CTextLabel(r, "|", nullptr, kNoFrame)
{
    setFont(Font::arial(14));
    setFontColour(grey);
    setBackColour(colours::transparent);
    setFrameColour(colours::transparent);
    setMouseEnabled(false);
}

// Draws the glyph centred across the view's full size, without the label's usual truncation, then
// clears the dirty flag so it is not redrawn until something changes.
void Separator::draw(DrawContext& context)
{
    context.setFont(font);
    context.setFontColour(fontColour);
    context.drawString(text, size, HoriAlign::centre, antialias);
    setDirty(false);
}

OptionMenu* menu(const CRect& r, IControlListener* listener, int32_t tag)
{
    auto* m = new OptionMenu(r, listener, tag, nullptr, nullptr, COptionMenu::kCheckStyle);
    m->setBackColour(colours::black);
    m->setFrameColour(grey);
    m->setFont(Font::arial(10));
    return m;
}

CTextLabel* valueDisplay(const CRect& r)
{
    // Starts hidden and fully transparent; followEditing is what shows it.
    auto* display = new CTextLabel(r, "");
    display->setBackColour(colours::black);
    display->setFrameColour(grey);
    display->setFontColour(colours::white);
    display->setFont(Font::arial(10));
    display->setMouseEnabled(false);
    display->setVisible(false);
    display->setAlphaValue(0.0f);
    return display;
}

void followEditing(CTextLabel* display, bool mayShow)
{
    if (display == nullptr)
        return;
    // When no edit is in progress, each call keeps 75% of the alpha. From 1, after 16 calls it is
    // about 0.01002 and still visible; the 17th call brings it to about 0.0075 and hides it.
    if (display->getEditing() <= 0)
    {
        if (display->isVisible() && display->getAlphaValue() > 0.0f)
        {
            const float alpha = display->getAlphaValue() * 0.75f;
            display->setAlphaValue(alpha);
            display->setVisible(alpha > 0.01f);
        }
    }
    else if (mayShow)
    {
        // A pop-up that is already fading comes back at full opacity at once.
        display->setAlphaValue(1.0f);
        display->setVisible(true);
    }
}

} // namespace BarViews

} // namespace tarvex
