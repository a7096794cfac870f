#pragma once

#include "core/String.h"
#include "gui/DialogBuilder.h"
#include "gui/kit/Font.h"
#include "gui/kit/IControlListener.h"

#include <cstdint>

namespace tarvex {

// A dark box with a red upper-case title, white message lines and an OK
// button. Callers set the fields directly before build().
class AlertDialogBuilder : public DialogBuilder
{
public:
    AlertDialogBuilder(IControlListener* listener, int32_t okTag);

    // Splits at "\n": lineCount becomes the number of lines, textWidth the
    // widest line in messageFont (whole pixels; it never shrinks here).
    void setMessage(const String& message);

    CViewContainer* createContainer() override;
    void addContent(CViewContainer* container) override;
    void addButtons(CViewContainer* container) override;

    IControlListener* listener;
    int32_t width = -1; // -1: computed from the text
    int32_t height = -1; // -1: computed from the lines and the buttons
    int32_t x = 0;
    int32_t y = 0;
    bool centred = false; // (x, y) is the box's centre
    int32_t buttonWidth = 48;
    int32_t buttonHeight = 24;
    int32_t okTag;
    String title;
    String message;
    String okLabel;
    IControlListener* buttonListener;
    int32_t textWidth = 0;
    int32_t lineCount = 0;
    Font messageFont = Font::arial(12);
    Font titleFont = Font::arial(12);
    Font buttonFont = Font::arial(10);

protected:
    // The top of the button row.
    int32_t buttonsTop() const { return lineCount * 16 + 40; }
    // A dialog button (kick style) of the standard size with its left edge at `left`.
    void addButton(CViewContainer* container, int32_t left, const String& label, int32_t tag);
};

} // namespace tarvex
