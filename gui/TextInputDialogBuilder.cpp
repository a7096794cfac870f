/*
 * Lays out the text field under the message of a confirm dialog, then lets the base class add the
 * buttons.
 */
#include "gui/TextInputDialogBuilder.h"

#include "gui/kit/CTextEdit.h"

namespace tarvex {

void TextInputDialogBuilder::addButtons(CViewContainer* container)
{
    // Each line is 16 pixels plus an 8-pixel margin: with a lineCount of 3 the field spans y 56 to
    // 72.
    const double top = lineCount * 16 + 8;
    auto* field = new CTextEdit(CRect(16, top, textWidth + 16, top + 16), valueHolder, 0,
                                text.hasText() ? text.toRawUTF8() : "");
    field->setBackColour(Colour(0, 0, 0, 255));
    field->setFrameColour(Colour(255, 0, 0, 255));
    field->setFontColour(Colour(255, 255, 255, 255));
    field->setFont(Font::arial(10));
    field->setHoriAlign(HoriAlign::left);
    field->setTextInset(CPoint(4, 0));
    field->setImmediateTextChange(true);
    field->setWantsFocus(true);
    container->addView(field);
    // The base class adds the buttons after the field has been added to the container.
    ConfirmDialogBuilder::addButtons(container);
}

} // namespace tarvex
