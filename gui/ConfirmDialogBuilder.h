#pragma once

#include "gui/AlertDialogBuilder.h"

namespace tarvex {

// An alert with OK and Cancel, and optionally a neutral button between
// them; the buttons are 8 pixels apart around the centre.
class ConfirmDialogBuilder : public AlertDialogBuilder
{
public:
    ConfirmDialogBuilder(IControlListener* listener, int32_t okTag, int32_t cancelTag);

    void addButtons(CViewContainer* container) override;

    int32_t cancelTag;
    int32_t neutralTag = -1;
    bool showNeutral = false;
    String cancelLabel;
    String neutralLabel;
};

} // namespace tarvex
