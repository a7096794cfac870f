/*
 * Runs a dialog's build steps in order: container, then content, then buttons.
 */
#include "gui/DialogBuilder.h"

namespace tarvex {

CViewContainer* DialogBuilder::build()
{
    CViewContainer* container = createContainer();
    addContent(container);
    addButtons(container);
    container->setWantsFocus(true);
    return container;
}

} // namespace tarvex
