/*
 * Places the confirm dialog's buttons: OK left of the centre, Cancel right of it, and the neutral
 * button centred between them when shown.
 */
#include "gui/ConfirmDialogBuilder.h"

namespace tarvex {

ConfirmDialogBuilder::ConfirmDialogBuilder(IControlListener* listener, int32_t okTag, int32_t cancelTag)
    : AlertDialogBuilder(listener, okTag), cancelTag(cancelTag), cancelLabel("Cancel"), neutralLabel("Neutral")
{
}

void ConfirmDialogBuilder::addButtons(CViewContainer* container)
{
    const int32_t W = static_cast<int32_t>(container->getViewSize().getWidth());
    // With no neutral button, OK ends 4 pixels left of the centre and Cancel starts 4 right of it.
    // With one, both move out by half a button width. For a buttonWidth of 60 and a width of 300:
    // OK at 56, neutral at 120, Cancel at 184.
    const int32_t s = showNeutral ? buttonWidth / 2 : 0;
    addButton(container, W / 2 - s - (buttonWidth + 4), okLabel, okTag);
    addButton(container, W / 2 + s + 4, cancelLabel, cancelTag);
    if (showNeutral)
        addButton(container, W / 2 - buttonWidth / 2, neutralLabel, neutralTag);
}

} // namespace tarvex
