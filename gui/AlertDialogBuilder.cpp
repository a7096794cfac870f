/*
 * Builds an alert box from pixel arithmetic on a 16-pixel line grid. setMessage measures the text
 * into lineCount and textWidth; createContainer sizes the box from them, addContent places the
 * title and one label per message line, and addButtons centres one button under the text.
 * Assigning `message` directly does not update lineCount or textWidth, so the box size and label
 * widths follow the last setMessage.
 */
#include "gui/AlertDialogBuilder.h"

#include "gui/TextButton.h"
#include "gui/kit/CTextLabel.h"

#include <algorithm>
#include <string>

namespace tarvex {

namespace {

CTextLabel* dialogLabel(const CRect& r, const String& text, const Font& font, const Colour& colour, HoriAlign align)
{
    // An empty or null String becomes an empty label rather than passing its raw pointer.
    auto* label = new CTextLabel(r, text.hasText() ? text.toRawUTF8() : "");
    label->setFont(font);
    label->setFontColour(colour);
    label->setBackColour(colours::transparent);
    label->setFrameColour(colours::transparent);
    label->setHoriAlign(align);
    return label;
}

} // namespace

// Without setMessage, lineCount is 0, so a computed box is 56 plus buttonHeight pixels tall (80
// with the default button).
AlertDialogBuilder::AlertDialogBuilder(IControlListener* listener, int32_t okTag)
    : listener(listener), okTag(okTag), title("Alert"), message(""), okLabel("OK"), buttonListener(listener)
{
}

void AlertDialogBuilder::setMessage(const String& newMessage)
{
    message = newMessage;
    const std::string text = message.hasText() ? message.toRawUTF8() : "";
    // Only lineCount is reset; textWidth keeps the widest line ever measured, so a shorter second
    // message keeps the old width.
    lineCount = 0;
    size_t start = 0;
    for (;;)
    {
        // "a\nbc" gives lines "a" and "bc" (lineCount 2); a trailing newline adds an empty last
        // line, and an empty message counts as one empty line.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ++lineCount;
        textWidth = std::max(textWidth, static_cast<int32_t>(messageFont.getStringWidth(line)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

CViewContainer* AlertDialogBuilder::createContainer()
{
    // Example: textWidth 100 and 2 lines with default buttons give w 132 and h 2*16+56+24 = 112.
    int32_t w = width == -1 ? textWidth + 32 : width;
    const int32_t h = height == -1 ? lineCount * 16 + 56 + buttonHeight : height;
    // Also applies to an explicit width, so the button plus 16-pixel margins always fits.
    w = std::max(w, buttonWidth + 32);
    CRect r(x, y, x + w, y + h);
    // Integer halves, so odd sizes sit one pixel up or left of the exact centre.
    if (centred)
        r.offset(-(w / 2), -(h / 2));
    auto* outer = new CViewContainer(r);
    outer->setBackgroundColour(Colour(0, 0, 0, 255));
    outer->setBackgroundDrawStyle(DrawStyle::filled);
    // Covers the whole box at local origin, drawing a grey outline over the black fill.
    auto* inner = new CViewContainer(CRect(0, 0, w, h));
    inner->setBackgroundColour(Colour(127, 127, 127, 255));
    inner->setBackgroundDrawStyle(DrawStyle::stroked);
    outer->addView(inner);
    return outer;
}

void AlertDialogBuilder::addContent(CViewContainer* container)
{
    const double W = container->getViewSize().getWidth();
    container->addView(
        dialogLabel(CRect(0, 4, W, 20), title.toUpperCase(), titleFont, Colour(255, 0, 0, 255), HoriAlign::centre));
    const std::string text = message.hasText() ? message.toRawUTF8() : "";
    // Returns only when setMessage was never called with text; setMessage on an empty message sets
    // lineCount 1, so one empty label is still added.
    if (text.empty() && lineCount == 0)
        return;
    size_t start = 0;
    // `<=` keeps the empty line after a trailing newline: for "a\n" start becomes 2, equal to the
    // size, and substr(2) is empty.
    for (int32_t i = 0; start <= text.size(); ++i)
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Line i spans y 24+16i to 40+16i, with a width of textWidth starting 16 in, matching the
        // 16-pixel margins added in createContainer.
        container->addView(dialogLabel(CRect(16, 24 + 16 * i, 16 + textWidth, 40 + 16 * i), String(line.c_str()),
                                       messageFont, Colour(255, 255, 255, 255), HoriAlign::left));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void AlertDialogBuilder::addButton(CViewContainer* container, int32_t left, const String& label, int32_t tag)
{
    // The button row starts 16 pixels below the last message line; a computed height leaves
    // another 16 below the button.
    const int32_t top = buttonsTop();
    auto* button = new TextButton(CRect(left, top, left + buttonWidth, top + buttonHeight), buttonListener, tag, label,
                                  CTextButton::kKickStyle);
    button->setFont(buttonFont);
    container->addView(button);
}

void AlertDialogBuilder::addButtons(CViewContainer* container)
{
    const int32_t W = static_cast<int32_t>(container->getViewSize().getWidth());
    // Example: a width of 132 and buttonWidth 48 put the button at 42.
    addButton(container, W / 2 - buttonWidth / 2, okLabel, okTag);
}

} // namespace tarvex
