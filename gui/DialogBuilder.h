#pragma once

#include "gui/kit/CViewContainer.h"

namespace tarvex {

// Assembles an in-window dialog: a box, its title and message, its buttons.
// A builder lives on the caller's stack for one sequence (fill fields,
// build, hand the view to the frame as its modal view). The buttons report
// to the caller's listener by tag; the dialog has no result of its own.
class DialogBuilder
{
public:
    // The finished dialog, wanting the keyboard focus; the caller holds its
    // one reference (the frame takes it with setModalView).
    virtual CViewContainer* build();
    virtual CViewContainer* createContainer() = 0;
    virtual void addContent(CViewContainer* container) = 0;
    virtual void addButtons(CViewContainer* container) = 0;

protected:
    DialogBuilder() = default;
    // Builders are stack objects, never deleted through this base.
    ~DialogBuilder() = default;
};

} // namespace tarvex
