#pragma once

#include "gui/ConfirmDialogBuilder.h"
#include "gui/TextInputDialogValueHolder.h"

namespace tarvex {

// A confirm dialog with a one-line text field below the message. Callers
// add one to lineCount after setMessage so that the field takes the line
// below the message and the buttons move down by a line.
class TextInputDialogBuilder : public ConfirmDialogBuilder
{
public:
    using ConfirmDialogBuilder::ConfirmDialogBuilder;

    void addButtons(CViewContainer* container) override;

    String text {""};
    TextInputDialogValueHolder::Listener* valueHolder = nullptr;
};

} // namespace tarvex
